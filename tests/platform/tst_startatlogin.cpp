#include "platform/StartAtLoginController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestStartAtLogin final : public QObject
{
    Q_OBJECT

    static QString entryText(const StartAtLoginController &c)
    {
        QFile f(c.entryPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void switchingOnAndOff()
    {
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        QCOMPARE(c.entryPath(), dir.filePath(u"autostart/lumadeck.desktop"_s));
        QVERIFY(!c.startAtLogin()); // no entry yet

        QVERIFY(c.setStartAtLogin(true));
        QVERIFY(c.startAtLogin());
        QVERIFY(entryText(c).contains(u"\nExec=/usr/bin/lumadeck\n"_s));
        QVERIFY(!entryText(c).contains(u"Hidden"_s));

        // Off keeps the entry but hides it, which overrides a system-wide
        // entry of the same name too.
        QVERIFY(c.setStartAtLogin(false));
        QVERIFY(QFile::exists(c.entryPath()));
        QVERIFY(!c.startAtLogin());
        QVERIFY(entryText(c).contains(u"\nHidden=true\n"_s));

        QVERIFY(c.setStartAtLogin(true));
        QVERIFY(c.startAtLogin());
    }

    void execIsQuotedForTheDesktopEntry_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/opt/lumadeck/bin/lumadeck"_s << u"Exec=/opt/lumadeck/bin/lumadeck"_s;
        QTest::newRow("space") << u"/home/me/My Apps/lumadeck"_s << u"Exec=\"/home/me/My Apps/lumadeck\""_s;
        // Inside quotes $ is escaped with a backslash, and the backslash is
        // itself escaped as a desktop-file string.
        QTest::newRow("dollar") << u"/tmp/a$b/lumadeck"_s << u"Exec=\"/tmp/a\\\\$b/lumadeck\""_s;
    }

    void execIsQuotedForTheDesktopEntry()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), program);
        QVERIFY(c.setStartAtLogin(true));
        QVERIFY2(entryText(c).contains(u'\n' + exec + u'\n'), qPrintable(entryText(c)));
    }

    void hiddenInAnotherGroupDoesNotCount()
    {
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        QVERIFY(c.setStartAtLogin(true));
        QFile f(c.entryPath());
        QVERIFY(f.open(QIODevice::Append));
        f.write("\n[Desktop Action Quit]\nHidden=true\n");
        f.close();
        QVERIFY(c.startAtLogin());
    }

    // The desktop's own start-up settings edit the same entry: GNOME's
    // switch writes X-GNOME-Autostart-enabled=false, others Hidden=true.
    void readsTheEntryAsDesktopsWriteIt_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("on");
        QTest::newRow("plain") << QByteArray() << true;
        QTest::newRow("GNOME switch off") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("GNOME switch on") << QByteArray("X-GNOME-Autostart-enabled=true\n") << true;
        QTest::newRow("hidden") << QByteArray("Hidden=true\n") << false;
        QTest::newRow("spaces and case") << QByteArray("Hidden = True\n") << false;
        QTest::newRow("not hidden") << QByteArray("Hidden=false\n") << true;
    }

    void readsTheEntryAsDesktopsWriteIt()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, on);
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"autostart"_s)));
        QFile f(c.entryPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nExec=lumadeck\n" + lines);
        f.close();
        QVERIFY(c.hasEntry());
        QCOMPARE(c.startAtLogin(), on);
    }

    // Whatever is found in the entry's place is read without waiting.
    void entryThatIsNoFileReadsAsOff()
    {
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"autostart"_s)));
        QVERIFY(::mkfifo(QFile::encodeName(c.entryPath()).constData(), 0600) == 0);
        QVERIFY(c.hasEntry());
        QVERIFY(!c.startAtLogin()); // would wait for a writer forever

        QVERIFY(QFile::remove(c.entryPath()));
        QVERIFY(QFile::link(u"/dev/zero"_s, c.entryPath()));
        QVERIFY(!c.startAtLogin());
    }

    void unwritableFolderFails()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"autostart"_s)); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot change start at login"_s));
        QVERIFY(!c.setStartAtLogin(true));
        QVERIFY(!c.errorString().isEmpty());
        QVERIFY(!c.startAtLogin());
    }
};

QTEST_GUILESS_MAIN(TestStartAtLogin)
#include "tst_startatlogin.moc"
