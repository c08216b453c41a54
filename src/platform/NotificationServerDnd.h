#pragma once

#include "platform/DndBackends.h"
#include "platform/ToggleService.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

#include <memory>

namespace lumadeck {

// Do Not Disturb of whichever notification server runs on the session bus.
// The server is told apart by the name GetServerInformation gives, and the
// backend that knows it is started: GNOME Shell, KDE Plasma, dunst,
// SwayNotificationCenter or mako. When the owner of
// org.freedesktop.Notifications changes (a server quits, another starts,
// one restarts) the server is identified again and the backend replaced.
// With no server, or one none of the backends knows, the switch is
// unavailable and says why.
class NotificationServerDnd final : public ToggleService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationServerDnd)

public:
    enum class Server { None, Unknown, Gnome, Kde, Dunst, Swaync, Mako };
    Q_ENUM(Server)

    // The helper programs the GNOME and mako backends run.
    struct Programs {
        QString gsettings = QStringLiteral("gsettings");
        QString makoctl = QStringLiteral("makoctl");
    };

    explicit NotificationServerDnd(const QDBusConnection &sessionBus, Programs programs, QObject *parent = nullptr);
    explicit NotificationServerDnd(const QDBusConnection &sessionBus, QObject *parent = nullptr);
    ~NotificationServerDnd() override;

    // The backend for the name a server gives.
    static Server serverFor(const QString &name);

    void start() override;
    bool isAvailable() const override { return m_backend && m_known; }
    QString unavailableReason() const override { return isAvailable() ? QString() : m_reason; }
    bool isOn() const override { return isAvailable() && m_on; }
    void setOn(bool on) override;

    Server server() const { return m_server; }
    // The name the running server gave; empty when none runs.
    QString serverName() const { return m_serverName; }

private:
    void identify();
    void choose(const QString &name);
    void drop(const QString &reason);
    std::unique_ptr<DndBackend> makeBackend(Server server);

    QDBusConnection m_bus;
    Programs m_programs;
    QDBusServiceWatcher m_watcher;
    std::unique_ptr<DndBackend> m_backend;
    Server m_server = Server::None;
    QString m_serverName;
    QString m_reason;
    bool m_on = false;
    bool m_known = false;
    bool m_started = false;
    quint64 m_generation = 0;
};

} // namespace lumadeck
