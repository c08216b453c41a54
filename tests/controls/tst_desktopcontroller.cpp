/*
 * Tests the controller that covers each screen with a window showing that screen's desktop
 * picture, read from pcmanfm's per-monitor settings files under a temporary config home. main()
 * points the offscreen platform at screens.json, and the tests expect two screens from it. Each
 * test writes settings with writeDesktop() and builds a Fixture, whose controller reads them and
 * which then posts GlobalUpdate; the test then presses the button and waits for windowsRebuilt
 * before looking at the covers. Covers fade in and out over kFadeInMs and kFadeOutMs, and the
 * pictures are checked again every kCheckMs while the covers are on.
 */
#include "controls/DesktopController.h"
#include "controls/DesktopCoverWindow.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "ui/FlatButton.h"

#include "ControlsTestSupport.h"
#include "ThemeFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace Qt::StringLiterals;

namespace {

// Writes a 40x30 picture in one colour and returns its path, so the call can go straight into
// writeDesktop(); the middle pixel then tells which picture a cover shows.
QString solidPicture(const QString &path, const QColor &color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

// pcmanfm's settings: one picture a monitor.
void writeDesktop(const QString &configHome, const QStringList &pictures)
{
    // File i holds monitor i's settings. Each file is written to .new and then renamed, so a
    // periodic check never reads a half-written file; the old file is removed first because
    // QFile::rename does not overwrite.
    QDir().mkpath(configHome + u"/pcmanfm/default"_s);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString file = configHome + u"/pcmanfm/default/desktop-items-%1.conf"_s.arg(i);
        QFile(file).remove();
        QFile out(file + u".new"_s);
        out.open(QIODevice::WriteOnly);
        // desktop_bg is the colour a cover takes, which the tests expect as QColor(0x20, 0x30,
        // 0x40).
        out.write(u"[*]\nwallpaper_mode=crop\nwallpaper=%1\ndesktop_bg=#203040\n"_s.arg(pictures.at(i)).toUtf8());
        out.close();
        QFile::rename(file + u".new"_s, file);
    }
}

QColor middle(const DesktopCoverWindow *window)
{
    // Cover pictures are sized to their screen, so for a one-colour file the centre pixel gives
    // the source colour.
    const QImage picture = window->picture();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

} // namespace

class TestDesktopController final : public QObject
{
    Q_OBJECT

    ThemeFixture m_themes;
    // Each test uses its own subfolder as config home, so one test's files never reach another.
    QTemporaryDir m_dir;

    struct Fixture {
        explicit Fixture(const QString &configHome, bool supported = true)
        {
            button.setAccessibleName(u"Hide desktop icons"_s);
            button.setCheckable(true);
            DesktopPictureLookup::Options options;
            options.configHome = configHome;
            options.currentDesktop.clear();
            // supported is false only in withoutX11TheButtonSaysWhy, where the button must stay
            // disabled.
            controller = std::make_unique<DesktopController>(&button, std::make_unique<DesktopPictureLookup>(options),
                                                             supported);
            NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);
        }
        FlatButton button;
        std::unique_ptr<DesktopController> controller;
    };

private Q_SLOTS:
    // One cover a screen, with that screen's picture, faded in; a new
    // picture shows within the 3 s check; off fades them out and keeps
    // them; on again brings the same covers back.
    void coversFollowPictures()
    {
        const QString home = m_dir.filePath(u"covers"_s);
        writeDesktop(home, {solidPicture(m_dir.filePath(u"red.png"_s), Qt::red),
                            solidPicture(m_dir.filePath(u"blue.png"_s), Qt::blue)});
        Fixture fixture(home);
        QVERIFY(fixture.button.isEnabled());
        QSignalSpy rebuilt(fixture.controller.get(), &DesktopController::windowsRebuilt);

        // Covers are built after the click rather than during it; windowsRebuilt tells when.
        fixture.button.click();
        QTRY_COMPARE(rebuilt.size(), 1);
        const QList<QScreen *> screens = QGuiApplication::screens();
        const QList<DesktopCoverWindow *> windows = fixture.controller->windows();
        QCOMPARE(windows.size(), 2);
        // Cover i belongs to screen i: it fills that screen and stays below other windows without
        // taking focus.
        for (qsizetype i = 0; i < screens.size(); ++i) {
            QCOMPARE(windows.at(i)->coverScreen(), screens.at(i));
            QCOMPARE(windows.at(i)->geometry(), screens.at(i)->geometry());
            QCOMPARE(windows.at(i)->picture().size(), screens.at(i)->geometry().size());
            QCOMPARE(windows.at(i)->color(), QColor(0x20, 0x30, 0x40));
            QVERIFY(windows.at(i)->isVisible());
            QVERIFY(windows.at(i)->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
            QVERIFY(windows.at(i)->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        }
        QCOMPARE(middle(windows.at(0)), QColor(Qt::red));
        QCOMPARE(middle(windows.at(1)), QColor(Qt::blue));
        // The fade to full opacity is given four times its length to finish.
        QTRY_COMPARE_WITH_TIMEOUT(windows.at(0)->windowOpacity(), 1.0, DesktopController::kFadeInMs * 4);

        QElapsedTimer clock;
        clock.start();
        // Monitor 1 changes to green; monitor 0 stays red.
        writeDesktop(home, {m_dir.filePath(u"red.png"_s), solidPicture(m_dir.filePath(u"green.png"_s), Qt::green)});
        // The periodic check must notice the change within one interval.
        QTRY_COMPARE_WITH_TIMEOUT(rebuilt.size(), 2, DesktopController::kCheckMs);
        QVERIFY(clock.elapsed() <= DesktopController::kCheckMs);
        const QList<DesktopCoverWindow *> rebuiltWindows = fixture.controller->windows();
        QCOMPARE(middle(rebuiltWindows.at(1)), QColor(Qt::green));
        // The old covers go once the new ones are in.
        QPointer<DesktopCoverWindow> old = windows.at(0);
        QTRY_VERIFY(old.isNull());

        // Off stops the check timer, fades the covers to opacity 0 and hides them, but keeps them.
        fixture.button.click();
        QVERIFY(!fixture.controller->isOn());
        QVERIFY(!fixture.controller->timer().isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!rebuiltWindows.at(0)->isVisible(), DesktopController::kFadeOutMs * 4);
        QCOMPARE(rebuiltWindows.at(0)->windowOpacity(), 0.0);

        fixture.button.click();
        QVERIFY(rebuiltWindows.at(0)->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(rebuiltWindows.at(1)->windowOpacity(), 1.0, DesktopController::kFadeInMs * 4);
        // The wait shows that turning on again brings back the same windows with no rebuild.
        QTest::qWait(300);
        QCOMPARE(rebuilt.size(), 2);
        QCOMPARE(fixture.controller->windows(), rebuiltWindows);
    }

    // A screen that is gone takes its cover with it at the next look.
    void coversFollowScreens()
    {
        const QString home = m_dir.filePath(u"screens"_s);
        writeDesktop(home, {solidPicture(m_dir.filePath(u"one.png"_s), Qt::yellow)});
        Fixture fixture(home);
        QSignalSpy rebuilt(fixture.controller.get(), &DesktopController::windowsRebuilt);
        fixture.button.click();
        QTRY_COMPARE(rebuilt.size(), 1);
        QCOMPARE(fixture.controller->windows().size(), QGuiApplication::screens().size());
        QCOMPARE(middle(fixture.controller->windows().at(0)), QColor(Qt::yellow));
        // The second monitor has no settings of its own: a plain colour.
        QVERIFY(fixture.controller->windows().at(1)->picture().isNull());
        QCOMPARE(fixture.controller->windows().at(1)->color(), QColor(Qt::black));
        // The current wallpaper list matches the covers; dropping its first entry, as when a
        // screen goes away, must call for an update.
        QVERIFY(!fixture.controller->windowsNeedUpdate(fixture.controller->wallpapers()));
        QVERIFY(fixture.controller->windowsNeedUpdate(fixture.controller->wallpapers().mid(1)));
    }

    void withoutX11TheButtonSaysWhy()
    {
        Fixture fixture(m_dir.filePath(u"none"_s), false);
        QVERIFY(!fixture.button.isEnabled());
        QVERIFY(fixture.button.toolTip().contains(u"X11"_s));
        // Even a direct press is ignored: no covers are made and the state stays off.
        fixture.controller->buttonPress(true);
        QVERIFY(!fixture.controller->isOn());
        QVERIFY(fixture.controller->windows().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // The data folder comes from LUMADECK_TEST_DATA when it is set, otherwise from the sources;
    // the platform must be chosen before QApplication is built.
    const QByteArray data = qgetenv("LUMADECK_TEST_DATA");
    const QByteArray dir = data.isEmpty() ? QByteArray(QT_TESTCASE_SOURCEDIR) : data;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + dir + "/screens.json");
    QApplication app(argc, argv);
    TestDesktopController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopcontroller.moc"
