/*
 * Drives NotificationServerDnd against a private D-Bus bus on which notification servers run as
 * processes: a Python script started with arguments such as {"Plasma", "--kde"}, the real dunst on
 * the Xvfb display, and dconf for the GNOME case. Each test starts the bus and a server, builds
 * the switch on the bus connection and calls start(), then waits with QTRY for the asynchronous
 * detection before calling setOn and checking isOn, isAvailable, unavailableReason or the failed
 * signal. OtherProgram, a second connection, changes the state from outside so the tests can check
 * that outside changes are followed. The temporary directory and the X display started in
 * initTestCase are shared by all tests.
 */
#include "platform/NotificationServerDnd.h"

#include "MockSystemBus.h"
#include "XvfbServer.h"

#include <QDBusVariant>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// Upper bound in milliseconds for each QTRY wait, because server detection and property changes
// reach the switch asynchronously over the bus.
constexpr int kWaitMs = 10000;

// Bus name and object path of the notification service; every server started here claims this
// name, and OtherProgram addresses it directly.
const QString notifications = u"org.freedesktop.Notifications"_s;
const QString notificationsPath = u"/org/freedesktop/Notifications"_s;

// Resolves a helper script from LUMADECK_TEST_DATA when that is set and non-empty, else from the
// test's source directory, e.g. "notification_server.py" becomes "<dir>/notification_server.py".
QString script(const QString &name)
{
    const QByteArray data = qgetenv("LUMADECK_TEST_DATA");
    return (data.isEmpty() ? QStringLiteral(QT_TESTCASE_SOURCEDIR) : QString::fromLocal8Bit(data)) + u'/' + name;
}

// Variables set for the length of a test and put back after it, also when
// a check fails on the way.
class ScopedEnvironment final
{
public:
    ScopedEnvironment() = default;
    // Puts each touched variable back to its state before the first set: a recorded value is
    // written again, a variable that was absent is removed. Because this runs in the destructor,
    // it also happens when a QVERIFY returns early from the test.
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    Q_DISABLE_COPY_MOVE(ScopedEnvironment)

    void set(const QString &name, const QString &value)
    {
        const QByteArray key = name.toLocal8Bit();
        // Only the first change of a name records the prior state, so setting one variable twice
        // still restores the value from before the test, not the intermediate one.
        if (!m_saved.contains(key))
            m_saved.insert(key, qEnvironmentVariableIsSet(key.constData()) ? std::optional(qgetenv(key.constData()))
                                                                           : std::nullopt);
        qputenv(key.constData(), value.toLocal8Bit());
    }
    void unset(const QString &name)
    {
        set(name, {});
        qunsetenv(name.toLocal8Bit().constData());
    }

private:
    // Value of each variable before its first change; nullopt means it was absent and must be
    // unset again on restore.
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// A program on the bus that is not Lumadeck.
struct OtherProgram {
    // A separate named connection, so calls come from a different sender than the connection
    // handed to NotificationServerDnd. The destructor closes it by that same name, so a second
    // OtherProgram alive at once would share and close the one connection.
    explicit OtherProgram(const MockSystemBus &bus)
        : connection(QDBusConnection::connectToBus(bus.address(), u"other-program"_s))
    {}
    ~OtherProgram() { QDBusConnection::disconnectFromBus(u"other-program"_s); }
    Q_DISABLE_COPY_MOVE(OtherProgram)

    QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // Blocking call; the reply or error message is returned so tests can read property values
        // or the Inhibit cookie from its arguments.
        return connection.call(message);
    }

    QDBusConnection connection;
};

} // namespace

class TestDoNotDisturb final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One X server for the whole case; m_display stays -1 until initTestCase has started it.
    test::XvfbServer m_xvfb;
    int m_display = -1;

    // Builds a private home under the temporary directory with config and runtime directories; the
    // runtime directory is made owner-only, as XDG_RUNTIME_DIR requires. The same name always
    // gives the same directories.
    QProcessEnvironment home(const QString &name) const
    {
        QProcessEnvironment env;
        const QString base = m_dir.filePath(name);
        QDir().mkpath(base + u"/config"_s);
        QDir().mkpath(base + u"/runtime"_s);
        QFile::setPermissions(base + u"/runtime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(u"HOME"_s, base);
        env.insert(u"XDG_CONFIG_HOME"_s, base + u"/config"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, base + u"/runtime"_s);
        return env;
    }

    // Returns the process only once something owns the notifications name, else nullptr, so
    // callers can QVERIFY the result.
    QProcess *startServer(MockSystemBus &bus, const QStringList &arguments)
    {
        QProcess *server =
            bus.spawn(u"/usr/bin/python3"_s, QStringList{script(u"notification_server.py"_s)} + arguments);
        return bus.waitForName(notifications) ? server : nullptr;
    }

    // dunst gets its own home and is pointed at the Xvfb display; like startServer it returns
    // nullptr when the notifications name is not claimed in time.
    QProcess *startDunst(MockSystemBus &bus)
    {
        QProcessEnvironment env = home(u"dunst"_s);
        env.insert(u"DISPLAY"_s, u":"_s + QString::number(m_display));
        QProcess *dunst = bus.spawn(u"dunst"_s, {}, env);
        return bus.waitForName(notifications) ? dunst : nullptr;
    }

private Q_SLOTS:
    // Fails the run up front if the temporary directory or the X server is missing; a display
    // number below 0 means Xvfb did not start.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_display = m_xvfb.start();
        QVERIFY2(m_display >= 0, "Xvfb did not start");
    }

    // Known server names select their own switch, any other non-empty name gives Unknown and an
    // empty name gives None; "Plasma" is matched with its capital letter as the server reports it.
    void serverNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<NotificationServerDnd::Server>("server");
        QTest::newRow("GNOME Shell") << u"gnome-shell"_s << NotificationServerDnd::Server::Gnome;
        QTest::newRow("Plasma") << u"Plasma"_s << NotificationServerDnd::Server::Kde;
        QTest::newRow("dunst") << u"dunst"_s << NotificationServerDnd::Server::Dunst;
        QTest::newRow("swaync") << u"SwayNotificationCenter"_s << NotificationServerDnd::Server::Swaync;
        QTest::newRow("mako") << u"mako"_s << NotificationServerDnd::Server::Mako;
        QTest::newRow("another server") << u"xfce4-notifyd"_s << NotificationServerDnd::Server::Unknown;
        QTest::newRow("no name") << u""_s << NotificationServerDnd::Server::None;
    }

    void serverNames()
    {
        QFETCH(QString, name);
        QFETCH(NotificationServerDnd::Server, server);
        QCOMPARE(NotificationServerDnd::serverFor(name), server);
    }

    // With nothing on the bus the switch is unavailable and says why; a server whose name is not
    // recognised turns it into Unknown, still unavailable, with that name in the reason.
    void withoutKnownServerUnavailableAndSaysWhy()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        NotificationServerDnd dnd(bus.connection());
        QSignalSpy failed(&dnd, &ToggleService::failed);
        dnd.start();
        // Detection after start() is asynchronous, so the reason is polled rather than read once.
        QTRY_VERIFY(dnd.unavailableReason().contains(u"No notification server"_s));
        QVERIFY(!dnd.isAvailable());
        // A switch that is not there refuses instead of pretending.
        dnd.setOn(true);
        // Checked without waiting: the failed signal must come from within setOn itself.
        QCOMPARE(failed.size(), 1);

        QVERIFY(startServer(bus, {u"xfce4-notifyd"_s}));
        // The switch notices a server appearing later on its own, without start() being called
        // again.
        QTRY_COMPARE_WITH_TIMEOUT(dnd.server(), NotificationServerDnd::Server::Unknown, kWaitMs);
        QVERIFY(!dnd.isAvailable());
        QVERIFY(dnd.unavailableReason().contains(u"xfce4-notifyd"_s));
    }

    // The real dunst: its paused property is the state, both ways; dunst
    // quitting and coming back makes the switch go and return.
    void dunstPausedFollowedAndSwitched()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        // dunst owns the name before the switch starts, so the first detection already finds it.
        QProcess *dunst = startDunst(bus);
        QVERIFY(dunst);
        NotificationServerDnd dnd(bus.connection());
        dnd.start();
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isAvailable(), kWaitMs);
        QCOMPARE(dnd.server(), NotificationServerDnd::Server::Dunst);
        QVERIFY(!dnd.isOn());

        OtherProgram other(bus);
        // Reads dunst's paused property over Properties.Get from the other connection; the first
        // reply argument is a QDBusVariant, unwrapped to a bool.
        auto paused = [&other] {
            const QDBusMessage reply =
                other.call(notifications, notificationsPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                           {u"org.dunstproject.cmd0"_s, u"paused"_s});
            return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        };
        dnd.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), kWaitMs);
        QVERIFY(paused());

        // Resumed by someone else (dunstctl, a key binding).
        other.call(notifications, notificationsPath, u"org.freedesktop.DBus.Properties"_s, u"Set"_s,
                   {u"org.dunstproject.cmd0"_s, u"paused"_s, QVariant::fromValue(QDBusVariant(false))});
        // Set by another connection, the change must reach isOn with no call on the switch.
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), kWaitMs);
        QVERIFY(dnd.isAvailable());

        // Stopping dunst releases the name, so the switch must drop to unavailable; a new dunst
        // brings it back, and since that dunst starts unpaused the switch reads off.
        QVERIFY(MockSystemBus::stop(dunst));
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isAvailable(), kWaitMs);
        QVERIFY(dnd.unavailableReason().contains(u"No notification server"_s));
        QVERIFY(startDunst(bus));
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isAvailable(), kWaitMs);
        QVERIFY(!dnd.isOn());
    }

    // GNOME Shell's banners through gsettings and the real dconf service.
    void gnomeBannersThroughDconf()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        const QProcessEnvironment env = home(u"gnome"_s);
        // dconf-service runs with the gnome home so its settings go under the temporary directory;
        // the script then claims the notifications name as gnome-shell.
        bus.spawn(u"/usr/libexec/dconf-service"_s, {}, env);
        QVERIFY(bus.waitForName(u"ca.desrt.dconf"_s));
        QVERIFY(startServer(bus, {u"gnome-shell"_s}));
        // gsettings runs as a child of this test and finds dconf from these.
        ScopedEnvironment scoped;
        for (const QString &key : env.keys())
            scoped.set(key, env.value(key));
        // gsettings must reach the dconf on this bus rather than the outer session bus, and
        // GSETTINGS_BACKEND is removed so an outer setting cannot make gsettings skip dconf.
        scoped.set(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
        scoped.unset(u"GSETTINGS_BACKEND"_s);
        // Runs gsettings get, waits at most 10 s, and returns the trimmed output, e.g. "false".
        auto banners = [] {
            QProcess get;
            get.start(u"gsettings"_s, {u"get"_s, u"org.gnome.desktop.notifications"_s, u"show-banners"_s});
            get.waitForFinished(10000);
            return get.readAllStandardOutput().trimmed();
        };
        // Runs gsettings set and reports success as exit code 0.
        auto setBanners = [](const QString &value) {
            QProcess set;
            set.start(u"gsettings"_s, {u"set"_s, u"org.gnome.desktop.notifications"_s, u"show-banners"_s, value});
            set.waitForFinished(10000);
            return set.exitCode() == 0;
        };

        NotificationServerDnd dnd(bus.connection());
        dnd.start();
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isAvailable(), kWaitMs);
        QCOMPARE(dnd.server(), NotificationServerDnd::Server::Gnome);
        QVERIFY(!dnd.isOn());

        dnd.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), kWaitMs);
        // On for GNOME means banners are hidden, so show-banners reads false.
        QCOMPARE(banners(), QByteArray("false"));

        // Switched back in GNOME's own settings.
        QVERIFY(setBanners(u"true"_s));
        // Both directions must be followed: show-banners true means off, false means on.
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), kWaitMs);
        QVERIFY(setBanners(u"false"_s));
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), kWaitMs);
    }

    // Plasma holds notifications back while anyone inhibits them; only our
    // own inhibition can be released here.
    void plasmaInhibitions()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QProcess *plasma = startServer(bus, {u"Plasma"_s, u"--kde"_s});
        QVERIFY(plasma);
        NotificationServerDnd dnd(bus.connection());
        QSignalSpy failed(&dnd, &ToggleService::failed);
        dnd.start();
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isAvailable(), kWaitMs);
        QCOMPARE(dnd.server(), NotificationServerDnd::Server::Kde);
        QVERIFY(!dnd.isOn());

        // The switch's own inhibition can be set and lifted.
        dnd.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), kWaitMs);
        dnd.setOn(false);
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), kWaitMs);

        // Another program's inhibition shows as on and cannot be lifted here.
        OtherProgram other(bus);
        // Another connection inhibits with "presenter", "Presenting" and empty hints; the reply's
        // first argument is the cookie later handed to UnInhibit.
        const QDBusMessage cookie = other.call(notifications, notificationsPath, notifications, u"Inhibit"_s,
                                               {u"presenter"_s, u"Presenting"_s, QVariantMap()});
        QCOMPARE(cookie.type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), kWaitMs);
        // Switching off must fail with a reason naming another program while isOn stays true;
        // unlike the unavailable case this failure may arrive later, hence the QTRY.
        dnd.setOn(false);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QVERIFY(failed.at(0).at(0).toString().contains(u"Another program"_s));
        QVERIFY(dnd.isOn());
        // Releasing the foreign cookie lets the state fall back to off.
        other.call(notifications, notificationsPath, notifications, u"UnInhibit"_s, {cookie.arguments().value(0)});
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), kWaitMs);

        // Plasma gives way to SwayNotificationCenter: the server is told
        // apart again and its own switch is used.
        QVERIFY(MockSystemBus::stop(plasma));
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isAvailable(), kWaitMs);
        // The same switch object must detect the new server, not stay tied to the Kde kind.
        QVERIFY(startServer(bus, {u"SwayNotificationCenter"_s, u"--swaync"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isAvailable(), kWaitMs);
        QCOMPARE(dnd.server(), NotificationServerDnd::Server::Swaync);
        dnd.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), kWaitMs);
        // Switched off in its own panel: the signal brings the change.
        other.call(u"org.erikreider.swaync.cc"_s, u"/org/erikreider/swaync/cc"_s, u"org.erikreider.swaync.cc"_s,
                   u"SetDnd"_s, {false});
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), kWaitMs);
    }

    // mako's mode "do-not-disturb", through makoctl (a stand-in here: mako
    // itself needs a Wayland compositor).
    void makoModeThroughMakoctl()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(startServer(bus, {u"mako"_s}));
        // State file of the script below: one active mode per line, created as "default" on first
        // run.
        const QString modes = m_dir.filePath(u"mako-modes"_s);
        const QString makoctl = m_dir.filePath(u"makoctl"_s);
        QFile file(makoctl);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script accepts only "mode" followed by any number of -a NAME (append that line
        // unless it is already there) and -r NAME (drop that line), exits 2 on anything else, and
        // then prints the resulting list, so a plain "mode" call reads the state.
        file.write(uR"(#!/bin/sh
state='%1'
[ -f "$state" ] || echo default > "$state"
[ "$1" = mode ] || exit 2
shift
while [ $# -gt 0 ]; do
  case "$1" in
    -a) grep -qx "$2" "$state" || echo "$2" >> "$state"; shift 2;;
    -r) grep -vx "$2" "$state" > "$state.new"; mv "$state.new" "$state"; shift 2;;
    *) echo "unknown option $1" >&2; exit 2;;
  esac
done
cat "$state"
)"_s.arg(modes)
                       .toUtf8());
        file.close();
        // Owner-only permissions with execute, so the switch can run the file as a program.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // Programs overrides which makoctl the switch runs; here it is the script just written.
        NotificationServerDnd::Programs programs;
        programs.makoctl = makoctl;
        NotificationServerDnd dnd(bus.connection(), programs);
        dnd.start();
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isAvailable(), kWaitMs);
        QCOMPARE(dnd.server(), NotificationServerDnd::Server::Mako);
        QVERIFY(!dnd.isOn());

        dnd.setOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), kWaitMs);
        QFile state(modes);
        QVERIFY(state.open(QIODevice::ReadOnly));
        // Compared byte for byte: exactly one do-not-disturb line was added and default kept.
        QCOMPARE(state.readAll(), QByteArray("default\ndo-not-disturb\n"));
        state.close();

        // Left by "makoctl mode -r do-not-disturb" elsewhere: seen at the
        // next reading.
        QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write("default\n");
        state.close();
        // Nothing signals this change, so only a later poll can see it; three poll periods leave
        // room for at least one reading after the write.
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), MakoDnd::kPollMs * 3);
    }

    // A makoctl path with no file behind it makes the mako switch unavailable with makoctl named
    // in the reason, even though the server itself is found.
    void missingMakoctlMakesSwitchUnavailable()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(startServer(bus, {u"mako"_s}));
        NotificationServerDnd::Programs programs;
        programs.makoctl = m_dir.filePath(u"no-such-makoctl"_s);
        NotificationServerDnd dnd(bus.connection(), programs);
        dnd.start();
        QTRY_VERIFY_WITH_TIMEOUT(dnd.unavailableReason().contains(u"makoctl"_s), kWaitMs);
        QVERIFY(!dnd.isAvailable());
    }
};

// No GUI application object is created; the .moc include supplies the meta-object code for the
// class defined in this .cpp.
QTEST_GUILESS_MAIN(TestDoNotDisturb)
#include "tst_donotdisturb.moc"
