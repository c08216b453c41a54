/*
 * Builds the Bluetooth toggle on a BlueZ service over the system D-Bus, or on a given service, and
 * adds a critical alert to the base failure report.
 */
#include "controls/BTController.h"

#include "core/Alerts.h"
#include "platform/BluezBluetooth.h"

#include <QDBusConnection>

namespace lumadeck {

BTController::BTController(FlatButton *button, QObject *parent)
    : BTController(button, std::make_unique<BluezBluetooth>(QDBusConnection::systemBus()), parent)
{}

BTController::BTController(FlatButton *button, std::unique_ptr<ToggleService> service, QObject *parent)
    : ServiceToggleController(button, std::move(service), parent)
{}

void BTController::reportFailure(bool wanted, const QString &message)
{
    // The base handling runs first; the alert title then says which direction of the switch
    // failed.
    ServiceToggleController::reportFailure(wanted, message);
    Alerts::showWithTitle(wanted ? tr("Bluetooth could not be switched on") : tr("Bluetooth could not be switched off"),
                          message, AlertStyle::Critical);
}

} // namespace lumadeck
