/*
 * Checks DesktopApps on desktop entries written into temporary data folders. Exec lines are split
 * into arguments with field codes dropped and quoting undone. firstInstalled walks a list of ids
 * in order and skips hidden entries, entries whose TryExec program is missing and entries that are
 * absent. Folders listed earlier override later ones. Launching is observed through a recorder
 * script that leaves its arguments in a file. D-Bus activatable entries are activated over a
 * dbusmock service, and without a bus their Exec line runs instead.
 */
#include "platform/DesktopApps.h"

#include "MockSystemBus.h"
#include "TestFiles.h"

#include <QDBusArgument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// Upper bound for process start-up and bus round trips.
constexpr int kWaitMs = 10000;

using lumadeck::test::writeFile;

// Ids in order of preference; firstInstalled returns the first one that passes.
const QStringList cameras = {u"org.gnome.Snapshot.desktop"_s, u"org.gnome.Cheese.desktop"_s,
                             u"org.kde.kamoso.desktop"_s, u"guvcview.desktop"_s};

} // namespace

class TestDesktopApps final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A program that leaves its arguments in a file when it runs.
    QString recorder(const QString &name)
    {
        // Writes an executable shell script (the true flag) that saves its arguments in
        // <path>.ran. The file's existence shows the program ran, and its contents show what it
        // was given.
        const QString path = m_dir.filePath(name);
        writeFile(path, u"#!/bin/sh\necho \"$@\" > '%1.ran'\n"_s.arg(path).toUtf8(), true);
        return path;
    }

private Q_SLOTS:
    void execArguments_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("program alone") << u"cheese"_s << QStringList{u"cheese"_s};
        // %U and %f are removed entirely rather than left as empty arguments.
        QTest::newRow("file placeholders dropped")
            << u"guvcview %U --gui=gtk3 %f"_s << QStringList{u"guvcview"_s, u"--gui=gtk3"_s};
        // Inside double quotes, \" and \$ become " and $, and the whole quoted part stays one
        // argument.
        QTest::newRow("quoted with escapes") << u"sh -c \"echo \\\"hi\\\" \\$HOME > /tmp/x\" %F"_s
                                             << QStringList{u"sh"_s, u"-c"_s, u"echo \"hi\" $HOME > /tmp/x"_s};
        // %c inside a word removes only itself, leaving "--name=", and %% becomes a single %.
        QTest::newRow("placeholder inside a word, percent sign")
            << u"app --name=%c --level 100%%"_s << QStringList{u"app"_s, u"--name="_s, u"--level"_s, u"100%"_s};
        QTest::newRow("empty quoted argument kept") << u"app \"\" x"_s << QStringList{u"app"_s, u""_s, u"x"_s};
        // An unterminated quote makes the whole line unusable: an empty list.
        QTest::newRow("broken quoting") << u"app \"unterminated"_s << QStringList();
    }

    void execArguments()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        QCOMPARE(DesktopApps::execArguments(exec), arguments);
    }

    // A camera application hidden by the user, one whose program is gone,
    // one not installed: the first that is really there is chosen.
    void firstInstalledCamera()
    {
        const QString home = m_dir.filePath(u"pick/home"_s);
        const QString system = m_dir.filePath(u"pick/system"_s);
        writeFile(system + u"/applications/org.gnome.Snapshot.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Camera\nExec=snapshot\nDBusActivatable=true\n");
        // The home folder comes first in the list passed below, so this Hidden=true copy overrides
        // the system's Snapshot entry.
        writeFile(home + u"/applications/org.gnome.Snapshot.desktop"_s, "[Desktop Entry]\nHidden=true\n");
        writeFile(system + u"/applications/org.gnome.Cheese.desktop"_s,
                  "[Desktop Entry]\nName=Cheese\nTryExec=/nonexistent/cheese\nExec=cheese\n");
        writeFile(system + u"/applications/guvcview.desktop"_s,
                  "[Desktop Entry]\nName=guvcview\nName[de]=Kamera\nExec=guvcview\n[Desktop Action x]\nExec=other\n");

        // A connection named "none" that was never opened stands for having no session bus.
        DesktopApps apps(QDBusConnection(u"none"_s), {home, system});
        const std::optional<DesktopApps::Entry> found = apps.firstInstalled(cameras);
        QVERIFY(found);
        QCOMPARE(found->id, u"guvcview.desktop"_s);
        QCOMPARE(found->name, u"guvcview"_s);
        QCOMPARE(found->exec, u"guvcview"_s);

        DesktopApps none(QDBusConnection(u"none"_s), {m_dir.filePath(u"pick/empty"_s)});
        // No matching entry gives an empty optional.
        QVERIFY(!none.firstInstalled(cameras));
    }

    void launchesExecLine()
    {
        const QString data = m_dir.filePath(u"exec"_s);
        const QString program = recorder(u"camera-program"_s);
        writeFile(data + u"/applications/guvcview.desktop"_s,
                  u"[Desktop Entry]\nName=guvcview\nExec=%1 --gui %U\n"_s.arg(program).toUtf8());
        DesktopApps apps(QDBusConnection(u"none"_s), {data});
        QSignalSpy launched(&apps, &DesktopApps::launched);
        apps.launch(*apps.firstInstalled(cameras));
        // launched is checked at once, so it is emitted during launch; the script itself runs
        // later.
        QCOMPARE(launched.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + u".ran"_s), kWaitMs);
        QFile ran(program + u".ran"_s);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // %U was dropped, so only --gui reaches the program.
        QCOMPARE(ran.readAll().trimmed(), QByteArray("--gui"));

        writeFile(data + u"/applications/broken.desktop"_s, "[Desktop Entry]\nName=Broken\nExec=/nonexistent/x\n");
        QSignalSpy failed(&apps, &DesktopApps::failed);
        apps.launch(*apps.entry(u"broken.desktop"_s));
        // A program that cannot be started fails during launch; the second argument carries a
        // message naming the entry.
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(1).toString().contains(u"Broken"_s));
    }

    // D-Bus activatable applications are activated over the session bus;
    // when that fails, their Exec line still starts them.
    void activatesOverTheBus()
    {
        // This private bus's connection is handed to DesktopApps as the bus it activates
        // applications on.
        MockSystemBus bus;
        QVERIFY(bus.start());
        const QString data = m_dir.filePath(u"dbus"_s);
        const QString program = recorder(u"snapshot-program"_s);
        writeFile(data + u"/applications/org.gnome.Snapshot.desktop"_s,
                  u"[Desktop Entry]\nName=Camera\nExec=%1 --fallback\nDBusActivatable=true\n"_s.arg(program).toUtf8());
        DesktopApps apps(bus.connection(), {data});
        QSignalSpy launched(&apps, &DesktopApps::launched);

        // dbusmock takes the well-known name and serves the object path with the
        // org.freedesktop.Application interface.
        bus.spawn(u"/usr/bin/python3"_s, {u"-m"_s, u"dbusmock"_s, u"org.gnome.Snapshot"_s, u"/org/gnome/Snapshot"_s,
                                          u"org.freedesktop.Application"_s});
        QVERIFY(bus.waitForName(u"org.gnome.Snapshot"_s));
        QDBusMessage add = QDBusMessage::createMethodCall(u"org.gnome.Snapshot"_s, u"/org/gnome/Snapshot"_s,
                                                          u"org.freedesktop.DBus.Mock"_s, u"AddMethod"_s);
        // Activate takes the platform-data dictionary (a{sv}), returns nothing and runs no code.
        add.setArguments({u""_s, u"Activate"_s, u"a{sv}"_s, u""_s, u""_s});
        QCOMPARE(bus.connection().call(add).type(), QDBusMessage::ReplyMessage);

        apps.launch(*apps.firstInstalled(cameras));
        QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, kWaitMs);
        QDBusMessage getCalls = QDBusMessage::createMethodCall(u"org.gnome.Snapshot"_s, u"/org/gnome/Snapshot"_s,
                                                               u"org.freedesktop.DBus.Mock"_s, u"GetCalls"_s);
        // GetCalls returns an array of structures, each holding a timestamp, a method name and its
        // arguments, read in place with QDBusArgument.
        const auto calls = bus.connection().call(getCalls).arguments().value(0).value<QDBusArgument>();
        QStringList methods;
        calls.beginArray();
        while (!calls.atEnd()) {
            quint64 time = 0;
            QString method;
            QVariantList arguments;
            calls.beginStructure();
            calls >> time >> method >> arguments;
            calls.endStructure();
            methods << method;
        }
        calls.endArray();
        QCOMPARE(methods, QStringList{u"Activate"_s});
        // The Exec line did not run as well, so activation alone started the application.
        QVERIFY(!QFile::exists(program + u".ran"_s));

        // No bus to activate it on: the Exec line.
        DesktopApps noService(QDBusConnection(u"none"_s), {data});
        QSignalSpy fallback(&noService, &DesktopApps::launched);
        // The same entry, with no bus to activate it on, falls back to the Exec line and still
        // reports launched.
        noService.launch(*noService.firstInstalled(cameras));
        QTRY_COMPARE_WITH_TIMEOUT(fallback.size(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + u".ran"_s), kWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestDesktopApps)
#include "tst_desktopapps.moc"
