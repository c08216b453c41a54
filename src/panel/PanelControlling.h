#pragma once

namespace lumadeck {

// What the application shell asks of the panel: slide it in or out, and
// whether it is (or is going) closed. The panel controller implements it;
// the shell holds it without owning it.
class PanelControlling
{
public:
    virtual ~PanelControlling() = default;

    virtual void animatePanel(bool show) = 0;
    // True after a hide until the next show.
    virtual bool hiding() const = 0;
};

} // namespace lumadeck
