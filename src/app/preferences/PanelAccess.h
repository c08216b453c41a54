#pragma once

#include "app/AppDelegate.h"
#include "panel/PanelControlling.h"

namespace lumadeck {

// The live panel and its screen-edge tracker, as the preference panes reach
// them. Either may be missing (before start-up has run, in tests): callers
// skip what they would have done with it.
inline PanelControlling *livePanel()
{
    AppDelegate *app = AppDelegate::shared();
    return app ? app->panelController() : nullptr;
}

inline TrackingControlling *liveTracker()
{
    PanelControlling *panel = livePanel();
    return panel ? panel->trackingController() : nullptr;
}

} // namespace lumadeck
