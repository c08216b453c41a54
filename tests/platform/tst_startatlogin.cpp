#include "platform/StartAtLoginController.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
