#pragma once

#include "controls/ServiceToggleController.h"

namespace lumadeck {

// The Bluetooth toggle, over the first BlueZ adapter on the system bus. A
// refused change (an adapter blocked by rfkill) is logged and shown in an
// alert that says what to do; the button shows the real state again.
class BTController final : public ServiceToggleController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BTController)

public:
    explicit BTController(FlatButton *button, QObject *parent = nullptr);
    BTController(FlatButton *button, std::unique_ptr<ToggleService> service, QObject *parent = nullptr);

protected:
    void reportFailure(bool wanted, const QString &message) override;
};

} // namespace lumadeck
