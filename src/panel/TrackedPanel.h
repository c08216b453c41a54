#pragma once

#include <QRect>

class QScreen;

namespace lumadeck {

// What the screen-edge tracker needs of the panel. The panel controller
// implements it; the tracker holds it without owning it.
class TrackedPanel
{
public:
    virtual ~TrackedPanel() = default;

    // The window's frame in global coordinates (width 0 while closed).
    virtual QRect panelFrame() const = 0;
    // The panel window is on screen (open, opening or closing).
    virtual bool isPanelVisible() const = 0;
    // A slide, page switch or height change is running.
    virtual bool isAnimating() const = 0;
    virtual QScreen *panelScreen() const = 0;
    virtual void animatePanel(bool show) = 0;
};

} // namespace lumadeck
