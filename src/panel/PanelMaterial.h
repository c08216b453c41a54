#pragma once

#include <QColor>

namespace lumadeck::panel {

// Alpha of the material over the desktop while a compositor blends windows.
inline constexpr int kTranslucentAlpha = 217; // 0.85

// The panel's background for a theme material (1 light, 8 medium light,
// 2 dark, 9 ultra dark; any other value draws as light). Translucent only
// where a compositor can blend it; without one an alpha channel would show
// as darkened, premultiplied colour, so the material is opaque there.
QColor materialColor(int material, bool translucent);

} // namespace lumadeck::panel
