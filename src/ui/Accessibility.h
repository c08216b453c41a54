#pragma once

namespace lumadeck {

// Screen-reader access to the panel's own controls. The sliders
// (VibrantSlider, TrackSlider) read as sliders whose value a screen reader
// reads and sets; a value set that way counts as the user's choice (the
// slider's setUserValue), so the pane acts on it as on a drag. Labels that
// draw their own text (ScrollingTextField) read as static text. Installing
// more than once does nothing.
void installAccessibility();

} // namespace lumadeck
