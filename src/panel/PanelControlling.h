#pragma once

#include <QtGlobal>

class QScreen;

namespace lumadeck {

// What the screen-edge tracker offers to the preferences: the two
// sensitivities and the activation strip. The tracker implements it.
class TrackingControlling
{
public:
    virtual ~TrackingControlling() = default;

    virtual double showSensitivity() const = 0;
    virtual void setShowSensitivity(double value) = 0;
    virtual double hideSensitivity() const = 0;
    virtual void setHideSensitivity(double value) = 0;
    // Recomputes the keep-open rectangle from the panel frame and the hide
    // sensitivity.
    virtual void updateTrackingRect() = 0;
    // Shows or hides the activation strip (screen-edge activation on/off).
    virtual void enableTracking() = 0;
    virtual void disableTracking() = 0;
};

// What the application shell and the preferences ask of the panel. The
// panel controller implements it; callers hold it without owning it.
class PanelControlling
{
public:
    virtual ~PanelControlling() = default;

    virtual void animatePanel(bool show) = 0;
    // Switches to page index (0 Controls, 1 Stats). A panel without pages
    // (a stand-in in tests) may leave it as it is.
    virtual void showPage(int index) { Q_UNUSED(index); }
    // True after a hide until the next show.
    virtual bool hiding() const = 0;
    // True while the panel is on screen and open (or opening).
    virtual bool isShown() const = 0;
    // Places the closed panel at the configured edge of the configured
    // screen.
    virtual void windowLocationUpdate() = 0;
    virtual double animationDuration() const = 0;
    virtual void setAnimationDuration(double seconds) = 0;
    // The screen the panel is placed on; may be null before placement.
    virtual QScreen *panelScreen() const = 0;
    virtual TrackingControlling *trackingController() const = 0;
};

} // namespace lumadeck
