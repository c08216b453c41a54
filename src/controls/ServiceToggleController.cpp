/*
 * Binds a FlatButton to a ToggleService. User presses go to the service's setOn. Service changes
 * come back through serviceChanged to updateStatus. A failure is reported first, and then the
 * button is redrawn from the service's real state. The service is started once, on the first
 * "globalUpdate" notification. The destructor cuts the service's connections and frees it before
 * the QObject base is torn down.
 */
#include "controls/ServiceToggleController.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "ui/FlatButton.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcToggles, "lumadeck.controls")

namespace lumadeck {

ServiceToggleController::ServiceToggleController(FlatButton *button, std::unique_ptr<ToggleService> service,
                                                 QObject *parent)
    : QObject(parent)
    , m_button(button)
    , m_service(std::move(service))
    , m_name(button ? button->accessibleName() : QString())
{
    // The button may be null: the controller still follows the service, but updateStatus then does
    // nothing and every failure is logged as a failed switch-off.
    if (m_button)
        connect(m_button, &FlatButton::userToggled, this, &ServiceToggleController::buttonPress);
    connect(m_service.get(), &ToggleService::changed, this, [this] { serviceChanged(); });
    connect(m_service.get(), &ToggleService::failed, this, [this](const QString &message) {
        // The button still shows the pressed state at this point, so its state is the value the
        // user asked for.
        const bool wanted = m_button && m_button->state();
        reportFailure(wanted, message);
        // Runs after the report so that the button returns to the service's isOn() value.
        updateStatus();
    });
    // The observer is tied to this, so the centre drops it when the controller is destroyed.
    NotificationCenter::defaultCenter()->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });
}

ServiceToggleController::~ServiceToggleController()
{
    // The service goes first: nothing it says may reach a half-gone
    // controller.
    m_service->disconnect(this);
    m_service.reset();
}

void ServiceToggleController::globalUpdate()
{
    // Repeated "globalUpdate" posts start the service only once.
    if (m_started)
        return;
    m_started = true;
    m_service->start();
}

void ServiceToggleController::buttonPress(bool on)
{
    // An unavailable service is not asked to switch; the button is redrawn from the service
    // instead, so the press does not stay shown.
    if (!m_service->isAvailable()) {
        updateStatus();
        return;
    }
    m_service->setOn(on);
}

void ServiceToggleController::updateStatus()
{
    if (!m_button)
        return;
    const bool available = m_service->isAvailable();
    m_button->setEnabled(available);
    m_button->setState(m_service->isOn());
    // With name "Wi-Fi" and reason "no device", the tooltip reads "Wi-Fi: no device".
    m_button->setToolTip(available ? m_name : tr("%1: %2").arg(m_name, m_service->unavailableReason()));
}

void ServiceToggleController::reportFailure(bool wanted, const QString &message)
{
    qCWarning(lcToggles).noquote() << m_name << (wanted ? "could not be switched on:" : "could not be switched off:")
                                   << message;
}

} // namespace lumadeck
