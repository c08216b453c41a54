#pragma once

#include "controls/ServiceToggleController.h"

namespace lumadeck {

// The Wi-Fi toggle, over NetworkManager on the system bus. A refused change
// is logged as "Error while enabling WiFi" and the button shows the radio's
// real state again.
class WifiController final : public ServiceToggleController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WifiController)

public:
    explicit WifiController(FlatButton *button, QObject *parent = nullptr);
    WifiController(FlatButton *button, std::unique_ptr<ToggleService> service, QObject *parent = nullptr);

protected:
    void reportFailure(bool wanted, const QString &message) override;
};

} // namespace lumadeck
