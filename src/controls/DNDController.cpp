/*
 * Drives the Do Not Disturb toggle through ServiceToggleController, using the notification server
 * on the session bus by default. Every change report restarts a single-shot timer, so updateStatus
 * runs once, kDebounceMs after the last report in a burst.
 */
#include "controls/DNDController.h"

#include "platform/NotificationServerDnd.h"

namespace lumadeck {

DNDController::DNDController(FlatButton *button, QObject *parent)
    : DNDController(button, std::make_unique<NotificationServerDnd>(QDBusConnection::sessionBus()), parent)
{}

DNDController::DNDController(FlatButton *button, std::unique_ptr<ToggleService> service, QObject *parent)
    : ServiceToggleController(button, std::move(service), parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDebounceMs);
    connect(&m_timer, &QTimer::timeout, this, &DNDController::updateStatus);
}

void DNDController::serviceChanged()
{
    // start() on a running single-shot timer restarts its interval, which is what merges a burst
    // of reports into one update.
    m_timer.start();
}

} // namespace lumadeck
