/*
 * Specialises ServiceToggleController for Wi-Fi. One constructor supplies a NetworkManagerWifi on
 * the system bus, the other takes any ToggleService. A failure is logged under its own category
 * with one fixed text, whichever way the switch went.
 */
#include "controls/WifiController.h"

#include "platform/NetworkManagerWifi.h"

#include <QDBusConnection>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWifiToggle, "lumadeck.controls.wifi")

namespace lumadeck {

WifiController::WifiController(FlatButton *button, QObject *parent)
    : WifiController(button, std::make_unique<NetworkManagerWifi>(QDBusConnection::systemBus()), parent)
{}

WifiController::WifiController(FlatButton *button, std::unique_ptr<ToggleService> service, QObject *parent)
    : ServiceToggleController(button, std::move(service), parent)
{}

void WifiController::reportFailure(bool, const QString &message)
{
    qCWarning(lcWifiToggle).noquote() << "Error while enabling WiFi:" << message;
}

} // namespace lumadeck
