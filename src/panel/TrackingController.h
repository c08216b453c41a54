#pragma once

#include "core/SettingsKeys.h"
#include "panel/MouseHook.h"
#include "panel/PanelControlling.h"
#include "panel/PanelGeometry.h"

#include <QObject>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace lumadeck {

class ActivationStrip;
class SettingsStore;
class TrackedPanel;

// Opens the panel when the pointer rests at the screen edge and closes it
// when the pointer moves away.
//
// An invisible one-pixel strip along the middle 80 % of the edge reports the
// pointer entering it; after (1 - showSensitivity) x 0.8 s still inside, the
// panel slides in and the mouse hook starts. Every sixth movement the hook
// reports is tested against a keep-open rectangle around the panel (margins
// grow as hideSensitivity falls); outside it, and unless something holds
// the panel open (the preferences window, the tray menu, a drag on the
// shelf), the panel slides
// out and the hook stops. The hook never runs while the panel is closed.
//
// Main thread only.
class TrackingController final : public QObject, public TrackingControlling, public MouseHookDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrackingController)

public:
    // Every this many movements one is evaluated.
    static constexpr int kMovesPerCheck = 6;
    static constexpr int kDelegateDelayMs = 1000;

    explicit TrackingController(SettingsStore *settings,
                                std::unique_ptr<PointerSource> pointer = std::make_unique<CursorPointerSource>(),
                                QObject *parent = nullptr);
    ~TrackingController() override;

    void setPanelController(TrackedPanel *panel) { m_panel = panel; }
    // True while something other than the pointer keeps the panel open: the
    // preferences window is visible or the tray menu is open.
    void setHoldOpenQuery(std::function<bool()> query) { m_holdOpen = std::move(query); }
    // Something on the panel itself that keeps it open while it says so (a
    // drag on the file shelf). Adds to the query above.
    void addPaneHoldOpenQuery(std::function<bool()> query) { m_paneHoldOpen.push_back(std::move(query)); }
    // Called once, at the first opening by the pointer (the welcome window
    // moves on to its second step).
    void setFirstTriggerHandler(std::function<void()> handler) { m_firstTrigger = std::move(handler); }

    // TrackingControlling
    double showSensitivity() const override { return m_showSensitivity; }
    void setShowSensitivity(double value) override;
    double hideSensitivity() const override { return m_hideSensitivity; }
    void setHideSensitivity(double value) override;
    void updateTrackingRect() override;
    void enableTracking() override;
    void disableTracking() override;

    void globalUpdate();
    // The panel window moved or changed size.
    void windowDidResize();
    void updateTrackingWindow();
    void mouseEntered();
    void mouseExited();
    void onMouseMove(const QPointF &point) override;

    // The panel's own comings and goings: the strip is out of the way while
    // the panel is on screen, and the hook stops as soon as a hide starts.
    void panelWillShow();
    void panelWillHide();
    void panelDidHide();

    ActivationStrip *activationStrip() const { return m_strip.get(); }
    MouseHook *mouseHook() const { return m_mouseHook; }
    QRectF mouseTrackingRect() const { return m_mouseTrackingRect; }
    int updateCount() const { return m_updateCount; }
    bool isTriggerPending() const { return m_triggerTimer.isActive(); }
    int triggerDelayMs() const { return m_triggerTimer.interval(); }
    bool isTrackingEnabled() const { return m_trackingEnabled; }

private:
    void readSensitivities();
    void settingChanged(const QString &key);
    void trigger();
    void startHook();
    panel::Side side() const;

    SettingsStore *m_settings;
    std::unique_ptr<ActivationStrip> m_strip;
    int m_updateCount = 0;
    QTimer m_triggerTimer;
    QRectF m_mouseTrackingRect;
    TrackedPanel *m_panel = nullptr;
    MouseHook *m_mouseHook;
    bool m_listenForChange = true;
    // The strip is wanted (screen-edge activation on); it is only on screen
    // while the panel is not.
    bool m_trackingEnabled = false;
    // Start-up's globalUpdate has run: the activation setting is followed.
    bool m_started = false;
    double m_showSensitivity = keys::MouseShowSensitivity.defaultValue;
    double m_hideSensitivity = keys::MouseHideSensitivity.defaultValue;
    std::function<bool()> m_holdOpen;
    std::vector<std::function<bool()>> m_paneHoldOpen;
    std::function<void()> m_firstTrigger;
};

} // namespace lumadeck
