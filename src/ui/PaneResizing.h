#pragma once

#include <functional>

class QWidget;

namespace lumadeck {

// What a page asks of the panel when one of its panes changes height. The
// panel controller implements it; pages hold it without owning it.
class PaneResizing
{
public:
    virtual ~PaneResizing() = default;

    // Gives the pane a new height and grows or shrinks the panel by the same
    // amount, animated while the panel is on screen. done runs once the pane
    // has its new height: at once when nothing is animated, at the end of
    // the animation, or when a later resize takes over from this one.
    virtual void resizeView(QWidget *view, int height, std::function<void()> done) = 0;
};

} // namespace lumadeck
