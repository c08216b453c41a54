#pragma once

#include "controls/ServiceToggleController.h"

#include <QDBusConnection>
#include <QTimer>

namespace lumadeck {

// The Do Not Disturb toggle, over the notification server that runs
// (NotificationServerDnd). Changes the server reports are shown after
// kDebounceMs, so that a burst of them causes one update.
class DNDController final : public ServiceToggleController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DNDController)

public:
    static constexpr int kDebounceMs = 500;

    // Follows the notification server on the session bus.
    explicit DNDController(FlatButton *button, QObject *parent = nullptr);
    DNDController(FlatButton *button, std::unique_ptr<ToggleService> service, QObject *parent = nullptr);

    const QTimer &timer() const { return m_timer; }

protected:
    void serviceChanged() override;

private:
    QTimer m_timer;
};

} // namespace lumadeck
