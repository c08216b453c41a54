#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace lumadeck {

// Ending or pausing the user's session: shut down, restart, sleep, log out.
// perform() returns at once; the system may ask its own questions (polkit,
// the desktop's log-out dialog). What could not be done is reported through
// failed() in plain words.
class SessionActions : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionActions)

public:
    enum class Action { ShutDown, Restart, Sleep, LogOut };
    Q_ENUM(Action)

    using QObject::QObject;

    virtual void perform(Action action) = 0;

Q_SIGNALS:
    void failed(lumadeck::SessionActions::Action action, const QString &message);
};

// Shut down, restart and sleep through logind (PowerOff, Reboot, Suspend,
// interactive so that polkit may ask for a password). Log out through the
// desktop's session manager on the session bus, the first of GNOME, KDE
// Plasma, XFCE and LXQt that answers; without any, "loginctl
// terminate-session" ends the login session.
class SystemSession final : public SessionActions
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemSession)

public:
    struct Options {
        // The login session to end when no session manager answers.
        QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
        QString loginctl = QStringLiteral("loginctl");
    };

    SystemSession(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, Options options,
                  QObject *parent = nullptr);
    SystemSession(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, QObject *parent = nullptr);

    void perform(Action action) override;

private:
    void logind(Action action, const QString &method);
    void logOut(int manager);
    void terminateSession();

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    Options m_options;
};

} // namespace lumadeck
