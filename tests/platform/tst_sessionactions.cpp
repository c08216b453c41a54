/*
 * Tests SystemSession. It sends power actions through logind on the system bus, and logs out
 * through a desktop session manager on the session bus, with a loginctl command as fallback. Two
 * MockSystemBus instances play the two buses. Logind comes from a dbusmock template, and the
 * session managers are bare mocks given methods with AddMethod. The calls helper reads a mock's
 * GetCalls log to check which method was called and with what arguments. fakeLoginctl writes a
 * shell script that records its arguments in a file, so the file's existence shows whether the
 * forced fallback ran. Failures arrive through the failed signal, carrying the action and a
 * message.
 */
#include "platform/SessionActions.h"

#include "MockSystemBus.h"

#include <QDBusArgument>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// QTRY_* stops polling as soon as its condition holds, so this bound only matters for a failing
// run.
constexpr int kWaitMs = 10000;

const QString login1 = u"org.freedesktop.login1"_s;
const QString login1Path = u"/org/freedesktop/login1"_s;
const QString mockInterface = u"org.freedesktop.DBus.Mock"_s;

// One logged method call, with GetCalls' timestamp left out.
struct Call {
    QString method;
    QVariantList arguments;
};

QDBusMessage call(const MockSystemBus &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.connection().call(message);
}

// The calls a python3-dbusmock object received, oldest first.
QList<Call> calls(const MockSystemBus &bus, const QString &service, const QString &path)
{
    QList<Call> list;
    // GetCalls answers with an array of (timestamp, method, arguments) structures. The
    // QDBusArgument is read in that fixed order.
    const QDBusMessage reply = call(bus, service, path, mockInterface, u"GetCalls"_s);
    const auto argument = reply.arguments().value(0).value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        // The timestamp is read only to move the stream past it.
        quint64 time = 0;
        Call entry;
        argument.beginStructure();
        argument >> time >> entry.method >> entry.arguments;
        argument.endStructure();
        list << entry;
    }
    argument.endArray();
    return list;
}

QStringList methods(const QList<Call> &list)
{
    QStringList names;
    for (const Call &entry : list)
        names << entry.method;
    return names;
}

} // namespace

class TestSessionActions final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    bool startLogind(MockSystemBus &bus)
    {
        return bus.startScript(u"-m"_s, {u"dbusmock"_s, u"--system"_s, u"--template"_s, u"logind"_s}, login1);
    }

    // A loginctl stand-in that writes its arguments to a file.
    QString fakeLoginctl(const QString &record)
    {
        // The script always lands at the same path in m_dir and is overwritten each time. Callers
        // give separate record files so tests do not see each other's results.
        const QString path = m_dir.filePath(u"loginctl"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The record path sits inside single quotes in the script, and echo "$*" overwrites the
        // file with the arguments joined by spaces. An empty QString is returned if the script
        // cannot be created.
        file.write(u"#!/bin/sh\necho \"$*\" > '%1'\n"_s.arg(record).toUtf8());
        file.close();
        // Without the owner's execute bit, SystemSession could not run the script.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void powerThroughLogind_data()
    {
        QTest::addColumn<SessionActions::Action>("action");
        QTest::addColumn<QString>("method");
        QTest::newRow("shut down") << SessionActions::Action::ShutDown << u"PowerOff"_s;
        QTest::newRow("restart") << SessionActions::Action::Restart << u"Reboot"_s;
        QTest::newRow("sleep") << SessionActions::Action::Sleep << u"Suspend"_s;
    }

    // One call each, interactive so that polkit may ask; a refusal is
    // reported in plain words.
    void powerThroughLogind()
    {
        QFETCH(SessionActions::Action, action);
        QFETCH(QString, method);
        MockSystemBus system;
        MockSystemBus session;
        QVERIFY(system.start());
        QVERIFY(session.start());
        QVERIFY(startLogind(system));
        SystemSession actions(system.connection(), session.connection());
        QSignalSpy failed(&actions, &SessionActions::failed);

        actions.perform(action);
        // Polling continues until the log holds exactly the one expected method. Its single
        // boolean argument must be true.
        QTRY_COMPARE_WITH_TIMEOUT(methods(calls(system, login1, login1Path)), QStringList{method}, kWaitMs);
        QCOMPARE(calls(system, login1, login1Path).constFirst().arguments, QVariantList{true});

        // AddMethod replaces the template's method with one that takes "b" and raises
        // AccessDenied. The second perform() must then report failure.
        QVERIFY(call(system, login1, login1Path, mockInterface, u"AddMethod"_s,
                     {u"org.freedesktop.login1.Manager"_s, method, u"b"_s, u""_s,
                      u"raise dbus.exceptions.DBusException('denied by the test', "
                      "name='org.freedesktop.DBus.Error.AccessDenied')"_s})
                    .type() == QDBusMessage::ReplyMessage);
        actions.perform(action);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        // failed carries the action first and the message second.
        QCOMPARE(failed.at(0).at(0).value<SessionActions::Action>(), action);
        QVERIFY(failed.at(0).at(1).toString().contains(u"not allowed"_s));
    }

    void withoutLogindPowerActionsFail()
    {
        MockSystemBus system;
        MockSystemBus session;
        QVERIFY(system.start());
        QVERIFY(session.start());
        // logind is never started, so the system bus has no owner for org.freedesktop.login1.
        SystemSession actions(system.connection(), session.connection());
        QSignalSpy failed(&actions, &SessionActions::failed);
        actions.perform(SessionActions::Action::Restart);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QVERIFY(failed.at(0).at(1).toString().contains(u"not running"_s));
    }

    void logOutThroughSessionManager_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QVariantList>("arguments");
        // Each row puts one session manager on the session bus with its expected call: GNOME
        // Logout(0), Plasma promptLogout(), older Plasma logout(1, 0, 0), XFCE Logout(true, true)
        // and LXQt logout().
        QTest::newRow("GNOME") << u"org.gnome.SessionManager"_s << u"/org/gnome/SessionManager"_s
                               << u"org.gnome.SessionManager"_s << u"Logout"_s << u"u"_s << QVariantList{0u};
        QTest::newRow("Plasma") << u"org.kde.LogoutPrompt"_s << u"/LogoutPrompt"_s << u"org.kde.LogoutPrompt"_s
                                << u"promptLogout"_s << u""_s << QVariantList();
        QTest::newRow("older Plasma") << u"org.kde.ksmserver"_s << u"/KSMServer"_s << u"org.kde.KSMServerInterface"_s
                                      << u"logout"_s << u"iii"_s << QVariantList{1, 0, 0};
        QTest::newRow("XFCE") << u"org.xfce.SessionManager"_s << u"/org/xfce/SessionManager"_s
                              << u"org.xfce.Session.Manager"_s << u"Logout"_s << u"bb"_s << QVariantList{true, true};
        QTest::newRow("LXQt") << u"org.lxqt.session"_s << u"/LXQtSession"_s << u"org.lxqt.session"_s << u"logout"_s
                              << u""_s << QVariantList();
    }

    void logOutThroughSessionManager()
    {
        QFETCH(QString, service);
        QFETCH(QString, path);
        QFETCH(QString, interface);
        QFETCH(QString, method);
        QFETCH(QString, signature);
        QFETCH(QVariantList, arguments);
        MockSystemBus system;
        MockSystemBus session;
        QVERIFY(system.start());
        QVERIFY(session.start());
        session.spawn(u"/usr/bin/python3"_s, {u"-m"_s, u"dbusmock"_s, service, path, interface});
        // Waiting for the name keeps perform() from running before the mock owns it.
        QVERIFY(session.waitForName(service));
        // Empty output signature and empty code make a method that accepts the call and returns
        // nothing.
        QVERIFY(
            call(session, service, path, mockInterface, u"AddMethod"_s, {interface, method, signature, u""_s, u""_s})
                .type() == QDBusMessage::ReplyMessage);
        const QString record = m_dir.filePath(u"loginctl-" + service);
        SystemSession::Options options;
        // The session id is what the fallback hands to loginctl, as in "terminate-session c7"
        // below.
        options.sessionId = u"c7"_s;
        options.loginctl = fakeLoginctl(record);
        SystemSession actions(system.connection(), session.connection(), options);

        actions.perform(SessionActions::Action::LogOut);
        QTRY_COMPARE_WITH_TIMEOUT(methods(calls(session, service, path)), QStringList{method}, kWaitMs);
        QCOMPARE(calls(session, service, path).constFirst().arguments, arguments);
        // The session manager took it: the session is not ended by force.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(record));
    }

    void logOutFallsBackToLoginctl()
    {
        // No session manager is spawned on the session bus, so logging out has to fall back to
        // loginctl.
        MockSystemBus system;
        MockSystemBus session;
        QVERIFY(system.start());
        QVERIFY(session.start());
        const QString record = m_dir.filePath(u"loginctl-fallback"_s);
        SystemSession::Options options;
        options.sessionId = u"c7"_s;
        options.loginctl = fakeLoginctl(record);
        SystemSession actions(system.connection(), session.connection(), options);
        actions.perform(SessionActions::Action::LogOut);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), kWaitMs);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // trimmed() removes the newline that echo appends.
        QCOMPARE(file.readAll().trimmed(), QByteArray("terminate-session c7"));

        // Without a session to end, the user hears that nothing happened.
        options.sessionId.clear();
        // With the session id cleared, the fallback has no session to end, so perform() must emit
        // failed instead.
        SystemSession noSession(system.connection(), session.connection(), options);
        QSignalSpy failed(&noSession, &SessionActions::failed);
        noSession.perform(SessionActions::Action::LogOut);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
    }

    void refusedLogOutIsReportedNotForced()
    {
        MockSystemBus system;
        MockSystemBus session;
        QVERIFY(system.start());
        QVERIFY(session.start());
        const QString service = u"org.gnome.SessionManager"_s;
        const QString path = u"/org/gnome/SessionManager"_s;
        session.spawn(u"/usr/bin/python3"_s, {u"-m"_s, u"dbusmock"_s, service, path, service});
        QVERIFY(session.waitForName(service));
        // The refusal comes as an Inhibited error. Its text must reach the failed message, and
        // loginctl must not run.
        QVERIFY(call(session, service, path, mockInterface, u"AddMethod"_s,
                     {service, u"Logout"_s, u"u"_s, u""_s,
                      u"raise dbus.exceptions.DBusException('an inhibitor is active', "
                      "name='org.gnome.SessionManager.Inhibited')"_s})
                    .type() == QDBusMessage::ReplyMessage);
        const QString record = m_dir.filePath(u"loginctl-refused"_s);
        SystemSession::Options options;
        options.sessionId = u"c7"_s;
        options.loginctl = fakeLoginctl(record);
        SystemSession actions(system.connection(), session.connection(), options);
        QSignalSpy failed(&actions, &SessionActions::failed);
        actions.perform(SessionActions::Action::LogOut);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QVERIFY(failed.at(0).at(1).toString().contains(u"inhibitor"_s));
        QVERIFY(!QFile::exists(record));
    }
};

QTEST_GUILESS_MAIN(TestSessionActions)
#include "tst_sessionactions.moc"
