/*
 * Carries out session actions over D-Bus. Shut down, restart and sleep go to logind on the system
 * bus. Log out walks a fixed list of desktop session managers on the session bus, one asynchronous
 * call at a time, and falls back to loginctl when none is there. A missing service or a lost
 * connection moves on to the next entry, a timeout is only logged, and any other error is reported
 * through failed().
 */
#include "platform/SessionActions.h"

#include "platform/ChildProcess.h"
#include "platform/DBusCalls.h"

#include <QLoggingCategory>

#include <array>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSession, "lumadeck.session")

namespace lumadeck {

namespace {

// One session manager's log-out method; arguments builds the call's argument list each time an
// entry is used.
struct LogoutCall {
    const char16_t *service;
    const char16_t *path;
    const char16_t *interface;
    const char16_t *method;
    QVariantList (*arguments)();
};

// The session managers, in the order they are tried. Each shows the
// desktop's own log-out confirmation where it has one.
const std::array<LogoutCall, 5> logoutCalls = {{
    // Mode 0: the normal log out, with the confirmation dialog.
    {u"org.gnome.SessionManager", u"/org/gnome/SessionManager", u"org.gnome.SessionManager", u"Logout",
     [] { return QVariantList{uint(0)}; }},
    // Plasma 5.25 and later.
    {u"org.kde.LogoutPrompt", u"/LogoutPrompt", u"org.kde.LogoutPrompt", u"promptLogout",
     [] { return QVariantList(); }},
    // Older Plasma: confirm (1), log out (shutdown type 0, mode 0).
    {u"org.kde.ksmserver", u"/KSMServer", u"org.kde.KSMServerInterface", u"logout",
     [] {
         return QVariantList{1, 0, 0};
     }},
    // Show the dialog, allow saving the session.
    {u"org.xfce.SessionManager", u"/org/xfce/SessionManager", u"org.xfce.Session.Manager", u"Logout",
     [] {
         return QVariantList{true, true};
     }},
    {u"org.lxqt.session", u"/LXQtSession", u"org.lxqt.session", u"logout", [] { return QVariantList(); }},
}};

} // namespace

SystemSession::SystemSession(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, Options options,
                             QObject *parent)
    : SessionActions(parent)
    , m_systemBus(systemBus)
    , m_sessionBus(sessionBus)
    , m_options(std::move(options))
{}

// Uses default Options, so the session to end comes from XDG_SESSION_ID.
SystemSession::SystemSession(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, QObject *parent)
    : SystemSession(systemBus, sessionBus, Options(), parent)
{}

void SystemSession::perform(Action action)
{
    switch (action) {
    case Action::ShutDown: logind(action, u"PowerOff"_s); break;
    case Action::Restart: logind(action, u"Reboot"_s); break;
    case Action::Sleep: logind(action, u"Suspend"_s); break;
    // Log out starts with the first session manager in the list.
    case Action::LogOut: logOut(0); break;
    }
}

void SystemSession::logind(Action action, const QString &method)
{
    // interactive = true: polkit may ask the user to authenticate.
    const QDBusMessage call = dbus::methodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                               u"org.freedesktop.login1.Manager"_s, method, {true});
    // polkit's dialog can stay open for a while; no answer within the time
    // out is not a failure the user has to hear about.
    dbus::callAsync(m_systemBus, call, this, [this, action, method](const QDBusMessage &reply) {
        // A successful reply needs nothing further; only errors are handled.
        if (!dbus::isError(reply))
            return;
        if (reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"_s) {
            qCInfo(lcSession) << "logind did not answer" << method << "in time";
            return;
        }
        qCWarning(lcSession) << method << "failed:" << reply.errorName() << reply.errorMessage();
        // Any other error reaches the user through failed(), with the message dbus::plainError
        // gives.
        Q_EMIT failed(action, dbus::plainError(reply));
    });
}

void SystemSession::logOut(int manager)
{
    // Past the last entry, every manager was missing or disconnected, so the login session is
    // ended directly; with five entries, logOut(5) lands here.
    if (manager >= int(logoutCalls.size())) {
        terminateSession();
        return;
    }
    const LogoutCall &entry = logoutCalls[size_t(manager)];
    const QDBusMessage call =
        dbus::methodCall(QString::fromUtf16(entry.service), QString::fromUtf16(entry.path),
                         QString::fromUtf16(entry.interface), QString::fromUtf16(entry.method), entry.arguments());
    // manager is captured by value so that the reply handler knows which entry to move past.
    dbus::callAsync(m_sessionBus, call, this, [this, manager](const QDBusMessage &reply) {
        if (!dbus::isError(reply))
            return;
        // Only an absent service or a dropped connection counts as no manager. The next entry is
        // tried through a fresh asynchronous call, so the chain never blocks the caller.
        if (dbus::isMissing(reply) || reply.errorName() == u"org.freedesktop.DBus.Error.Disconnected"_s) {
            logOut(manager + 1);
            return;
        }
        if (reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"_s) {
            // The manager is busy with its dialog.
            qCInfo(lcSession) << "session manager did not answer the log out in time";
            return;
        }
        qCWarning(lcSession) << "log out failed:" << reply.errorName() << reply.errorMessage();
        // A manager that answers with an error ends the chain: later managers are not tried.
        Q_EMIT failed(Action::LogOut, dbus::plainError(reply));
    });
}

void SystemSession::terminateSession()
{
    // Without a session id, loginctl would have nothing to end, so the failure is reported at
    // once.
    if (m_options.sessionId.isEmpty()) {
        Q_EMIT failed(Action::LogOut, tr("No session manager answered, and this program does not know its login "
                                         "session."));
        return;
    }
    // loginctl runs asynchronously; an unsuccessful result is logged and reported with the text
    // from result.failure.
    runProcess(m_options.loginctl, {u"terminate-session"_s, m_options.sessionId}, this,
               [this](const ProcessResult &result) {
                   if (result.ok())
                       return;
                   const QString message = result.failure(m_options.loginctl);
                   qCWarning(lcSession) << "loginctl terminate-session failed:" << message;
                   Q_EMIT failed(Action::LogOut, message);
               });
}

} // namespace lumadeck
