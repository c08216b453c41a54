/*
 * Drives screen-edge activation: the activation strip's enter and exit signals arm and cancel a
 * single-shot timer whose timeout opens the panel and starts the mouse hook. The hook's movement
 * reports are sampled, and the panel closes once a sample falls outside the keep-open rectangle
 * and nothing holds it open. Sensitivities come from the settings store and are read again on
 * globalUpdate and on setting changes. The panel is reached through a TrackedPanel that is not
 * owned; most steps do nothing until one is set.
 */
#include "panel/TrackingController.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/ActivationStrip.h"
#include "panel/TrackedPanel.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumadeck {

// The hook is parented to this object, but it only reports movements once globalUpdate has made
// this object its delegate.
TrackingController::TrackingController(SettingsStore *settings, std::unique_ptr<PointerSource> pointer, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_strip(std::make_unique<ActivationStrip>())
    , m_mouseHook(new MouseHook(std::move(pointer), this))
{
    // The start-up broadcast is what turns tracking on or off; until it arrives the strip and hook
    // stay idle.
    NotificationCenter::defaultCenter()->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });

    m_triggerTimer.setSingleShot(true);
    connect(&m_triggerTimer, &QTimer::timeout, this, &TrackingController::trigger);
    connect(m_strip.get(), &ActivationStrip::mouseEntered, this, &TrackingController::mouseEntered);
    connect(m_strip.get(), &ActivationStrip::mouseExited, this, &TrackingController::mouseExited);

    readSensitivities();
    // Edits made in the settings file while Lumadeck runs take effect too.
    connect(m_settings, &SettingsStore::valueChanged, this, &TrackingController::settingChanged);
}

TrackingController::~TrackingController() = default;

void TrackingController::settingChanged(const QString &key)
{
    // A new hide sensitivity changes the rectangle margins, so the rectangle is rebuilt at once; a
    // new show sensitivity is only used at the next mouseEntered.
    if (key == keys::MouseShowSensitivity.name || key == keys::MouseHideSensitivity.name) {
        readSensitivities();
        updateTrackingRect();
    } else if (key == keys::MouseActivation.name && m_started) {
        if (m_settings->read(keys::MouseActivation))
            enableTracking();
        else
            disableTracking();
    }
}

void TrackingController::readSensitivities()
{
    setShowSensitivity(m_settings->read(keys::MouseShowSensitivity));
    setHideSensitivity(m_settings->read(keys::MouseHideSensitivity));
}

void TrackingController::setShowSensitivity(double value)
{
    // Setters and readSensitivities share panel::clampSensitivity, with the key's default passed
    // in.
    m_showSensitivity = panel::clampSensitivity(value, keys::MouseShowSensitivity.defaultValue);
}

void TrackingController::setHideSensitivity(double value)
{
    m_hideSensitivity = panel::clampSensitivity(value, keys::MouseHideSensitivity.defaultValue);
}

panel::Side TrackingController::side() const
{
    // Read from the Location setting on each call, so a changed location applies the next time the
    // strip is placed.
    return panel::sideFromSetting(m_settings->read(keys::Location));
}

void TrackingController::globalUpdate()
{
    // On a first start the preferences write the default sensitivities
    // after the tracker was made; read what is stored now.
    readSensitivities();
    // The hook reports to the tracker only once start-up has settled.
    QTimer::singleShot(kDelegateDelayMs, this, [this] { m_mouseHook->setDelegate(this); });
    // Set before enabling, so later MouseActivation edits in settingChanged are followed from here
    // on.
    m_started = true;
    if (m_settings->read(keys::MouseActivation))
        enableTracking();
    else
        disableTracking();
}

void TrackingController::enableTracking()
{
    m_trackingEnabled = true;
    // A visible panel gets the hook and keeps the strip hidden; a closed panel gets the strip and
    // no hook.
    const bool panelVisible = m_panel && m_panel->isPanelVisible();
    if (panelVisible)
        startHook();
    updateTrackingWindow();
    updateTrackingRect();
    if (!panelVisible)
        m_strip->showOnTop();
}

void TrackingController::disableTracking()
{
    m_trackingEnabled = false;
    // The hook is only stopped when the panel is on screen, the only time it runs.
    if (m_panel && m_panel->isPanelVisible())
        m_mouseHook->stop();
    // With the strip gone a pending show has nothing left to confirm it.
    m_triggerTimer.stop();
    m_strip->hide();
}

void TrackingController::windowDidResize()
{
    updateTrackingWindow();
    updateTrackingRect();
}

void TrackingController::updateTrackingWindow()
{
    if (!m_panel)
        return;
    // Falls back to the primary screen; with neither, the strip keeps its old screen and geometry.
    QScreen *screen = m_panel->panelScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The screen is only moved when it differs, leaving an unchanged strip alone.
    if (m_strip->screen() != screen)
        m_strip->setScreen(screen);
    m_strip->setGeometry(panel::stripFrame(side(), m_panel->panelFrame(), screen->geometry()));
}

void TrackingController::updateTrackingRect()
{
    if (!m_panel)
        return;
    // Built from the current panel frame, so it must be rebuilt after each resize and
    // hide-sensitivity change.
    m_mouseTrackingRect = panel::keepOpenRect(m_panel->panelFrame(), m_hideSensitivity);
}

void TrackingController::mouseEntered()
{
    // Entering during a slide or while the panel is shown starts nothing; the pointer has to leave
    // and enter again.
    if (!m_panel || m_panel->isPanelVisible() || m_panel->isAnimating())
        return;
    m_triggerTimer.start(panel::showDelayMs(m_showSensitivity));
}

void TrackingController::mouseExited()
{
    // Leaving the strip before the timeout cancels the pending show.
    m_triggerTimer.stop();
}

void TrackingController::trigger()
{
    if (!m_panel)
        return;
    // The show may be refused, so visibility is checked again afterwards, before the hook starts.
    m_panel->animatePanel(true);
    // Only a panel on screen is worth watching; a refused show leaves the
    // hook off.
    if (m_panel->isPanelVisible())
        startHook();
    // m_listenForChange starts true and is cleared here, so the handler runs at most once: on the
    // first timeout with a panel set, whether or not the show took.
    if (m_listenForChange) {
        m_listenForChange = false;
        if (m_firstTrigger)
            m_firstTrigger();
    }
}

void TrackingController::startHook()
{
    // Resets the sample counter so each session's first check comes after kMovesPerCheck moves.
    m_updateCount = 0;
    m_mouseHook->start();
}

void TrackingController::onMouseMove(const QPointF &point)
{
    // Example: moves one to five return here; the sixth is evaluated and the count restarts at
    // zero.
    if (++m_updateCount < kMovesPerCheck)
        return;
    m_updateCount = 0;

    // Hold-open queries come first; any one answering true keeps the panel open for this sample.
    if (m_holdOpen && m_holdOpen())
        return;
    for (const std::function<bool()> &holdsOpen : m_paneHoldOpen) {
        if (holdsOpen())
            return;
    }
    if (panel::keepOpenContains(m_mouseTrackingRect, point))
        return;
    // No hide is started while the panel is closed or already sliding.
    if (!m_panel || !m_panel->isPanelVisible() || m_panel->isAnimating())
        return;

    // Stops any pending show, slides out, then stops the hook so it stays off while the panel is
    // closed.
    m_triggerTimer.stop();
    m_panel->animatePanel(false);
    m_mouseHook->stop();
}

void TrackingController::panelWillShow()
{
    // The strip leaves as the show starts, so the open panel never sits over it.
    m_strip->hide();
}

void TrackingController::panelWillHide()
{
    // Stopping as the hide begins keeps movements during the slide-out from being evaluated.
    m_mouseHook->stop();
}

void TrackingController::panelDidHide()
{
    // The strip returns only when tracking is enabled, and it is placed again first from the
    // panel's current frame.
    m_mouseHook->stop();
    if (!m_trackingEnabled)
        return;
    updateTrackingWindow();
    m_strip->showOnTop();
}

} // namespace lumadeck
