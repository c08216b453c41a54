#pragma once

#include "platform/ToggleService.h"
#include "ui/FlatButton.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace lumadeck {

// Binds one toggle of the Controls page to a system switch: the button is
// enabled while the service is there, shows the service's state and, when
// the service is missing, says why in its tooltip. A press asks the service
// to switch; the button keeps the pressed state until the service answers,
// and goes back to the real state when it refuses.
//
// The service starts following the system on "globalUpdate".
class ServiceToggleController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceToggleController)

public:
    ServiceToggleController(FlatButton *button, std::unique_ptr<ToggleService> service, QObject *parent = nullptr);
    ~ServiceToggleController() override;

    FlatButton *button() const { return m_button; }
    ToggleService *service() const { return m_service.get(); }

    void globalUpdate();
    // The button's action.
    void buttonPress(bool on);
    // Shows the service's availability and state on the button now.
    void updateStatus();

protected:
    // A change of the service; shown at once unless a subclass waits.
    virtual void serviceChanged() { updateStatus(); }
    // A refused change: logged here; the button is put back afterwards.
    virtual void reportFailure(bool wanted, const QString &message);

private:
    QPointer<FlatButton> m_button;
    std::unique_ptr<ToggleService> m_service;
    QString m_name;
    bool m_started = false;
};

} // namespace lumadeck
