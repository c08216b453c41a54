/*
 * Checks the controller that switches starting at login by writing a desktop entry into the
 * autostart folder under a given config folder. Each test builds a controller on a temporary
 * folder and a program path, then calls setStartAtLogin. It reads the entry back as text through
 * entryText and compares that with startAtLogin(). The cases cover quoting of the Exec line, the
 * Hidden and X-GNOME-Autostart-enabled keys as desktops write them, and entries that are not
 * regular files. They also cover copying an installed desktop entry and a folder that cannot be
 * created.
 */
#include "platform/StartAtLoginController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // A file that cannot be opened gives an empty string, so the callers' contains() checks
        // fail and the test goes on reporting.
        QFile f(c.entryPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void switchingOnAndOff()
    {
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        c.setInstalledEntry({}); // an entry of its own, whatever this machine has installed
        QCOMPARE(c.entryPath(), dir.filePath(u"autostart/lumadeck.desktop"_s));
        QVERIFY(!c.startAtLogin()); // no entry yet

        QVERIFY(c.setStartAtLogin(true));
        QVERIFY(c.startAtLogin());
        // Keys are matched with a newline on each side, so only a whole line counts and not the
        // same text inside another value.
        QVERIFY(entryText(c).contains(u"\nExec=/usr/bin/lumadeck\n"_s));
        QVERIFY(!entryText(c).contains(u"Hidden"_s));

        // Off keeps the entry but hides it, which overrides a system-wide
        // entry of the same name too.
        QVERIFY(c.setStartAtLogin(false));
        QVERIFY(QFile::exists(c.entryPath()));
        QVERIFY(!c.startAtLogin());
        QVERIFY(entryText(c).contains(u"\nHidden=true\n"_s));

        // This turns the entry on again while the hidden file from the previous step still exists,
        // so startAtLogin() reads true only if Hidden=true no longer applies.
        QVERIFY(c.setStartAtLogin(true));
        QVERIFY(c.startAtLogin());
    }

    void execIsQuotedForTheDesktopEntry_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/opt/lumadeck/bin/lumadeck"_s << u"Exec=/opt/lumadeck/bin/lumadeck"_s;
        // A space forces the whole path into double quotes, so the session does not split the Exec
        // line into two arguments.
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
        c.setInstalledEntry({});
        QVERIFY(c.setStartAtLogin(true));
        // The whole file is the failure message, so a mismatch shows what was written.
        QVERIFY2(entryText(c).contains(u'\n' + exec + u'\n'), qPrintable(entryText(c)));
    }

    void hiddenInAnotherGroupDoesNotCount()
    {
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        QVERIFY(c.setStartAtLogin(true));
        QFile f(c.entryPath());
        QVERIFY(f.open(QIODevice::Append));
        // Hidden=true is appended under a later action group; only a Hidden key in the [Desktop
        // Entry] group may switch the entry off, so startAtLogin() stays true.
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
        // An entry with neither key counts as on.
        QTest::newRow("plain") << QByteArray() << true;
        QTest::newRow("GNOME switch off") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("GNOME switch on") << QByteArray("X-GNOME-Autostart-enabled=true\n") << true;
        QTest::newRow("hidden") << QByteArray("Hidden=true\n") << false;
        // Whitespace around the equals sign and a capitalised value are still read as hidden.
        QTest::newRow("spaces and case") << QByteArray("Hidden = True\n") << false;
        QTest::newRow("not hidden") << QByteArray("Hidden=false\n") << true;
    }

    void readsTheEntryAsDesktopsWriteIt()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, on);
        QTemporaryDir dir;
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        // The autostart folder is made by hand because the entry is written directly, without
        // setStartAtLogin.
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
        // A FIFO in the entry's place: opening it for reading blocks until a writer appears, so
        // the test only passes if the controller does not read it like a plain file.
        QVERIFY(::mkfifo(QFile::encodeName(c.entryPath()).constData(), 0600) == 0);
        QVERIFY(c.hasEntry());
        QVERIFY(!c.startAtLogin()); // would wait for a writer forever

        QVERIFY(QFile::remove(c.entryPath()));
        // /dev/zero never reaches end of file, so the symlink must also read as off rather than
        // being read to the end.
        QVERIFY(QFile::link(u"/dev/zero"_s, c.entryPath()));
        QVERIFY(!c.startAtLogin());
    }

    // An installed desktop entry that runs this program is what the session
    // starts; one that runs something else is not.
    void installedEntryIsCopiedWhenItRunsThisProgram_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<bool>("copied");
        // %1 becomes the test program's path, which is created below as an owner-executable file.
        QTest::newRow("this program") << u"%1"_s << true;
        QTest::newRow("quoted, with a field code") << u"\"%1\" %U"_s << true;
        // program-other also exists and is executable, so only a matching path counts, not any
        // runnable program.
        QTest::newRow("another program") << u"%1-other"_s << false;
        QTest::newRow("missing program") << u"/nonexistent/lumadeck"_s << false;
        // Without an Exec line there is nothing to match, so a generated entry with Exec=program
        // is expected.
        QTest::newRow("no Exec") << QString() << false;
    }

    void installedEntryIsCopiedWhenItRunsThisProgram()
    {
        QFETCH(QString, exec);
        QFETCH(bool, copied);
        QTemporaryDir dir;
        const QString program = dir.filePath(u"bin/lumadeck"_s);
        for (const QString &path : QStringList{program, program + u"-other"_s}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString installed = dir.filePath(u"org.pelmora.Lumadeck.desktop"_s);
        QFile entry(installed);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The installed entry carries a leading comment, a translated name, an action and
        // Hidden=false, so the checks can see which lines survive.
        entry.write("# installed\n[Desktop Entry]\nType=Application\nName=Lumadeck\nName[de]=Lumadeck-Tafel\n"
                    "Icon=org.pelmora.Lumadeck\nActions=Show;\nHidden=false\n");
        if (!exec.isEmpty())
            entry.write((u"Exec="_s + exec.arg(program) + u'\n').toUtf8());
        entry.write("\n[Desktop Action Show]\nName=Show\nExec=lumadeck --show\n");
        entry.close();

        // The config folder does not exist yet; setStartAtLogin has to create config/autostart
        // itself.
        StartAtLoginController c(dir.filePath(u"config"_s), program);
        c.setInstalledEntry(installed);
        // One controller is switched on then off, so the second pass rewrites an entry that
        // already exists.
        for (bool enabled : {true, false}) {
            QVERIFY(c.setStartAtLogin(enabled));
            QCOMPARE(c.startAtLogin(), enabled);
            const QString text = entryText(c);
            // The written entry begins at the group header; the comment line before it is not
            // kept.
            QVERIFY2(text.startsWith(u"[Desktop Entry]\n"_s), qPrintable(text));
            // Name[de] exists only in the installed file, so its presence tells a copy from a
            // generated entry.
            QCOMPARE(text.contains(u"\nName[de]=Lumadeck-Tafel\n"_s), copied);
            if (copied)
                QVERIFY2(text.contains(u"\nExec="_s + exec.arg(program) + u'\n'), qPrintable(text));
            else
                QVERIFY2(text.contains(u"\nExec="_s + program + u'\n'), qPrintable(text));
            // Autostart runs the main Exec line only, and says itself
            // whether it is hidden.
            QVERIFY(!text.contains(u"Desktop Action"_s));
            QVERIFY(!text.contains(u"Actions="_s));
            // The installed Hidden=false is dropped; Hidden=true appears exactly when the switch
            // is off.
            QVERIFY(!text.contains(u"Hidden=false"_s));
            QCOMPARE(text.contains(u"\nHidden=true\n"_s), !enabled);
        }
    }

    void unwritableFolderFails()
    {
        QTemporaryDir dir;
        // A plain file named autostart makes creating the folder fail.
        QFile blocker(dir.filePath(u"autostart"_s)); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StartAtLoginController c(dir.path(), u"/usr/bin/lumadeck"_s);
        // ignoreMessage silences the expected warning and also fails the test if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot change start at login"_s));
        QVERIFY(!c.setStartAtLogin(true));
        QVERIFY(!c.errorString().isEmpty());
        // Nothing could be written under a file, so the state still reads as off.
        QVERIFY(!c.startAtLogin());
    }
};

QTEST_GUILESS_MAIN(TestStartAtLogin)
#include "tst_startatlogin.moc"
