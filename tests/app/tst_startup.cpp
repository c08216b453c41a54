#include "app/AppDelegate.h"
#include "app/WelcomeController.h"
#include "app/preferences/PreferencePane.h"
#include "app/preferences/PreferencesWindowController.h"
#include "app/preferences/ThemeBrowserController.h"
#include "app/preferences/ThemeViewController.h"
#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/PanelControlling.h"
#include "platform/StartAtLoginController.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// Records what the shell asks of the panel.
class RecordingPanel final : public PanelControlling
{
public:
    // Logs each show or hide request in order. After a hide request, hiding() reports true.
    void animatePanel(bool show) override
    {
        calls << show;
        m_hiding = !show;
    }
    void showPage(int index) override { pages << index; }
    bool hiding() const override { return m_hiding; }
    // Open means at least one request was made and the latest one was a show. With no requests at
    // all it reports closed.
    bool isShown() const override { return !calls.isEmpty() && calls.last(); }
    void windowLocationUpdate() override {}
    double animationDuration() const override { return 0.2; }
    void setAnimationDuration(double) override {}
    QScreen *panelScreen() const override { return nullptr; }
    TrackingControlling *trackingController() const override { return nullptr; }
    // Every animatePanel argument in call order: true for show, false for hide.
    QList<bool> calls;
    QList<int> pages;

private:
    bool m_hiding = false;
};

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

private:
    // Recreated in each init(), so every test starts from an empty home with no settings or
    // autostart entry.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<SettingsStore> m_settings;
    // The theme store keeps its themes in a file of its own here, so the
    // preferences' defaults are seen alone.
    std::unique_ptr<SettingsStore> m_themeSettings;
    std::unique_ptr<ThemeManager> m_themes;
    std::unique_ptr<WelcomeController> m_welcome;
    std::unique_ptr<AppDelegate> m_delegate;
    RecordingPanel m_panel;

    QString autostartPath() const { return m_home->filePath(u"config/autostart/lumadeck.desktop"_s); }

    // The stored values are written before the delegate launches, as if left by an earlier run.
    // The setters must come before applicationDidFinishLaunching, which uses these parts.
    void start(const QJsonObject &stored = {})
    {
        m_settings = std::make_unique<SettingsStore>(m_home->filePath(u"config/lumadeck/defaults.json"_s));
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_settings->setValue(QLatin1StringView(it.key().toLatin1()), it.value());
        m_welcome = std::make_unique<WelcomeController>(m_settings.get());
        m_themeSettings = std::make_unique<SettingsStore>(m_home->filePath(u"themes.json"_s));
        m_themes = std::make_unique<ThemeManager>(m_themeSettings.get(), NotificationCenter::defaultCenter());
        m_delegate = std::make_unique<AppDelegate>(m_settings.get());
        m_delegate->setThemeManager(m_themes.get());
        m_delegate->setWelcomeController(m_welcome.get());
        m_delegate->setPanelController(&m_panel);
        m_delegate->applicationDidFinishLaunching();
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        // The autostart entry goes under $XDG_CONFIG_HOME.
        qputenv("XDG_CONFIG_HOME", m_home->filePath(u"config"_s).toUtf8());
        // The test object, and so this panel, lives across all tests; assigning a fresh one clears
        // calls, pages and the hiding flag.
        m_panel = RecordingPanel();
    }

    void cleanup()
    {
        // The delegate holds raw pointers to the theme store, welcome controller and settings, so
        // it is destroyed first.
        m_delegate.reset();
        m_themes.reset();
        m_themeSettings.reset();
        m_welcome.reset();
        m_settings.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void firstStartWritesExactlyTheDefaults()
    {
        start();
        const QJsonObject expected{
            {u"mouseActivation"_s, true},
            {u"activationPoint"_s, u"Screen side"_s},
            {u"mouseShowSensitivity"_s, 0.25},
            {u"mouseHideSensitivity"_s, 0.8},
            {u"location"_s, u"left"_s},
            {u"animationDuration"_s, 0.2},
            // Start at login was switched on, once.
            {u"bootOverride"_s, true},
        };
        // Comparing the whole object proves that no key beyond these seven was written. The file
        // check after flush() proves the same for what lands on disk.
        QCOMPARE(m_settings->toObject(), expected);
        QVERIFY(m_settings->flush());
        QFile file(m_settings->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), expected);

        // No "bootOverride" before: start at login is switched on.
        QVERIFY(StartAtLoginController(m_home->filePath(u"config"_s)).startAtLogin());
    }

    void storedValuesAreNeverOverwritten_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        // Zero is a stored value and must not be replaced by a default: mouseShowSensitivity 0
        // must stay 0, not become 0.25.
        QTest::newRow("zero sensitivities")
            << QJsonObject{{u"mouseShowSensitivity"_s, 0}, {u"mouseHideSensitivity"_s, 0}};
        QTest::newRow("activation off") << QJsonObject{{u"mouseActivation"_s, false}};
        QTest::newRow("right side, slow") << QJsonObject{{u"location"_s, u"right"_s}, {u"animationDuration"_s, 1.5}};
        QTest::newRow("other activation point") << QJsonObject{{u"activationPoint"_s, u"Corner"_s}};
    }

    void storedValuesAreNeverOverwritten()
    {
        QFETCH(QJsonObject, stored);
        start(stored);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QCOMPARE(m_settings->value(QLatin1StringView(it.key().toLatin1())), it.value());
    }

    void userChoiceOfStartAtLoginIsRespected()
    {
        // The user switched start at login off once: "bootOverride" is true
        // and the entry is hidden. A new start must not switch it on again.
        StartAtLoginController(m_home->filePath(u"config"_s)).setStartAtLogin(false);
        // "bootOverride" is already stored, so startup must not turn start at login on again.
        start({{u"bootOverride"_s, true}});
        QVERIFY(!StartAtLoginController(m_home->filePath(u"config"_s)).startAtLogin());
        QFile entry(autostartPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("Hidden=true"));
    }

    void startupRunsInOrderAndObserversSeeTheDefaults()
    {
        QStringList seen;
        QObject observer;
        auto *center = NotificationCenter::defaultCenter();
        // globalUpdate observers (the panel placing itself) read "location".
        center->addObserver(notifications::ThemeUpdate, &observer, [&] { seen << u"themeUpdate"_s; });
        center->addObserver(notifications::GlobalUpdate, &observer, [&] {
            seen << u"globalUpdate:"_s + m_settings->value(keys::Location).toString(u"<missing>"_s);
        });
        start();
        QCOMPARE(m_delegate->startupSteps(),
                 (QStringList{u"window"_s, u"crashReporting"_s, u"moveToApplications"_s, u"statusItem"_s,
                              u"newsletter"_s, u"settings"_s, u"themeUpdate"_s, u"globalUpdate"_s, u"welcomeTimer"_s}));
        // "globalUpdate:left" shows that the default location was already written when global
        // observers ran. Without it, "<missing>" would be recorded.
        QCOMPARE(seen, (QStringList{u"themeUpdate"_s, u"globalUpdate:left"_s}));

        // The preferences window holds its panes in order and starts hidden.
        PreferencesWindowController *prefs = m_delegate->settingsController();
        QVERIFY(prefs);
        QVERIFY(!prefs->isVisible());
        QCOMPARE(prefs->windowTitle(), u"Preferences"_s);
        QStringList ids;
        for (auto *pane : prefs->viewControllers())
            ids << pane->identifier();
        QCOMPARE(ids, (QStringList{u"general"_s, u"display"_s, u"theme"_s, u"about"_s}));
        QVERIFY(m_delegate->displayViewController());
    }

    void commandsDriveThePanel()
    {
        // "launched" is stored so the welcome window stays away from these commands.
        start({{u"launched"_s, true}});
        m_delegate->togglePanel();
        m_delegate->showPanel(); // already open: no second slide
        m_delegate->togglePanel();
        m_delegate->hidePanel(); // already closed
        // Toggle shows, showPanel is ignored because the panel is open, toggle hides, and
        // hidePanel is ignored because it is closed, leaving {true, false}.
        QCOMPARE(m_panel.calls, (QList<bool>{true, false}));

        // A page opens the panel first; the switch runs alongside the slide.
        m_delegate->showPage(1);
        m_delegate->showPage(0);
        QCOMPARE(m_panel.calls, (QList<bool>{true, false, true}));
        QCOMPARE(m_panel.pages, (QList<int>{1, 0}));
    }

    void preferencesOpenOnTheAskedPane_data()
    {
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("display") << QStringList{u"display"_s} << u"display"_s;
        QTest::newRow("about") << QStringList{u"about"_s} << u"about"_s;
        // Empty: the pane last shown.
        QTest::newRow("last shown") << QStringList{u"about"_s, QString()} << u"about"_s;
        QTest::newRow("general after another") << QStringList{u"display"_s, u"general"_s} << u"general"_s;
    }

    void preferencesOpenOnTheAskedPane()
    {
        QFETCH(QStringList, asked);
        QFETCH(QString, shown);
        start({{u"launched"_s, true}});
        for (const QString &pane : asked)
            m_delegate->showPreferences(pane);
        PreferencesWindowController *prefs = m_delegate->settingsController();
        QVERIFY(prefs->isVisible());
        QCOMPARE(prefs->selectedViewController()->identifier(), shown);
        // As from the tray menu, the panel opens beside the window.
        QCOMPARE(m_panel.calls.value(0), true);
        prefs->hide();
    }

    void preferencesOpenOnTheThemePane()
    {
        start({{u"launched"_s, true}});
        m_delegate->showPreferences(u"theme"_s);
        PreferencesWindowController *prefs = m_delegate->settingsController();
        QVERIFY(prefs->isVisible());
        QCOMPARE(prefs->selectedViewController()->identifier(), u"theme"_s);
        // The theme pane in the window must be the same object the delegate hands out as its theme
        // view controller.
        QCOMPARE(prefs->selectedViewController(), static_cast<PreferencePane *>(m_delegate->themeViewController()));
        prefs->hide();
    }

    void themeBrowserShowsTheDesktopPicture()
    {
        // A desktop whose picture pcmanfm keeps, and no theme server to ask.
        const QString picture = m_home->filePath(u"picture.png"_s);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        QVERIFY(QDir().mkpath(m_home->filePath(u"config/pcmanfm/default"_s)));
        QFile conf(m_home->filePath(u"config/pcmanfm/default/desktop-items-0.conf"_s));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // pcmanfm's desktop config under XDG_CONFIG_HOME names the picture. Together with the LXDE
        // desktop setting, this is what the browser's desktop picture lookup reads here.
        conf.write("[*]\nwallpaper_mode=crop\nwallpaper=" + picture.toUtf8() + "\n");
        conf.close();
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", "LXDE");
        // The desktop variable is put back when the test returns, including on an early return
        // from a failed check.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CURRENT_DESKTOP", desktop); });
        start({{u"launched"_s, true}});
        // The URL is set on the theme store's own settings, the ones it reads its server address
        // from.
        m_themeSettings->setValue(keys::ThemeServerURL, u"http://127.0.0.1:9"_s);

        ThemeBrowserController *browser = m_delegate->themeViewController()->browserController();
        browser->show();
        QTRY_COMPARE_WITH_TIMEOUT(browser->wallpaperPath(), picture, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!browser->image().isNull(), 10000);
        browser->hide();
    }

    void statusMenuHasItsEntriesInOrder()
    {
        start();
        QStringList entries;
        for (QAction *action : m_delegate->statusMenu()->actions())
            entries << (action->isSeparator() ? u"---"_s : action->text());
        QCOMPARE(entries,
                 (QStringList{u"---"_s, u"About Lumadeck"_s, u"Preferences..."_s, u"Check for updates"_s, u"Quit"_s}));
    }

    void welcomeShowsOnlyOnFirstRun_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first run") << QJsonObject{} << true;
        QTest::newRow("launched") << QJsonObject{{u"launched"_s, true}} << false;
        // Any stored value counts, as it did on the platform this came from.
        QTest::newRow("launched false") << QJsonObject{{u"launched"_s, false}} << false;
    }

    void welcomeShowsOnlyOnFirstRun()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(bool, shown);
        start(stored);
        QSignalSpy spy(m_delegate.get(), &AppDelegate::welcomeShown);
        // The welcome window appears only after a delay, so it must not be visible right after
        // start().
        QVERIFY(!m_welcome->isVisible()); // not before its second
        // The delay plus a 500 ms margin. The title is checked after this whether or not the
        // window was shown.
        QTest::qWait(AppDelegate::kWelcomeDelayMs + 500);
        QCOMPARE(m_welcome->isVisible(), shown);
        QCOMPARE(spy.size(), shown ? 1 : 0);
        QCOMPARE(m_welcome->windowTitle(), u"Welcome to Lumadeck"_s);
    }

    void welcomeStepsAndDone()
    {
        start();
        QVERIFY(m_welcome->showsFirstStep());
        QSignalSpy advanced(m_welcome.get(), &WelcomeController::stepAdvanced);
        m_welcome->panelTrigger(); // first mouse activation moves on
        // The step change is signalled asynchronously, so the test waits up to 2 s for it.
        QVERIFY(advanced.wait(2000));
        QVERIFY(!m_welcome->showsFirstStep());
        QVERIFY(m_welcome->menubarView());
        QCOMPARE(m_welcome->menubarView()->pos(), QPoint(0, 0));

        m_welcome->panelTrigger(); // later activations leave it alone
        // No signal within 600 ms: only the first activation moves the step on.
        QVERIFY(!advanced.wait(600));

        // "launched" is written only when the user presses Done, not at start or on a step change.
        QVERIFY(!m_settings->contains(keys::Launched));
        m_welcome->show();
        m_welcome->donePress();
        QVERIFY(!m_welcome->isVisible());
        QCOMPARE(m_settings->read(keys::Launched), std::optional<bool>(true));
    }

    void checkForUpdatesPointsToThePackageManager()
    {
        start();
        struct Shown {
            QString title, message;
            AlertStyle style;
        };
        QList<Shown> shown;
        const Alerts::Presenter previous =
            Alerts::setPresenter([&](const QString &title, const QString &message, AlertStyle style) {
                shown.append({title, message, style});
            });
        m_delegate->checkUpdates();
        // Restored right after the call, because the capturing lambda refers to the local list,
        // which is gone once this function returns.
        Alerts::setPresenter(previous);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).title, u"Check for updates"_s);
        QVERIFY(shown.at(0).message.contains(u"package manager"_s));
        QCOMPARE(shown.at(0).style, AlertStyle::Informational);
    }

    void menuShowsThePanelAndHidesItAfterClosing()
    {
        start();
        QSignalSpy openChanged(m_delegate.get(), &AppDelegate::menuOpenChanged);
        m_delegate->menuWillOpen();
        QVERIFY(m_delegate->isMenuOpen());
        // Opening the menu shows the panel at once.
        QCOMPARE(m_panel.calls, QList<bool>{true});

        m_delegate->menuDidClose();
        // Still open until the delayed close runs.
        QVERIFY(m_delegate->isMenuOpen());
        // Closing the menu only schedules the close, so no hide is sent yet.
        QCOMPARE(m_panel.calls, QList<bool>{true});
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->isMenuOpen(), 2000);
        QCOMPARE(m_panel.calls, (QList<bool>{true, false}));
        // Two changes: open on menuWillOpen and closed once the delayed close runs.
        QCOMPARE(openChanged.size(), 2);
    }

    void menuReopenedBeforeTheDelayedCloseStaysOpen()
    {
        start();
        m_delegate->menuWillOpen();
        m_delegate->menuDidClose();
        m_delegate->menuWillOpen(); // within the 0.2 s
        // Three times the close delay leaves the first scheduled close ample time to have run.
        QTest::qWait(AppDelegate::kMenuCloseDelayMs * 3);
        QVERIFY(m_delegate->isMenuOpen());
        // The second open sends another show, and the pending close must not hide the panel or
        // clear the open flag.
        QCOMPARE(m_panel.calls, (QList<bool>{true, true})); // not hidden under the open menu
    }

    void preferencesKeepThePanelOpenAfterTheMenuCloses()
    {
        start();
        m_delegate->menuWillOpen();
        m_delegate->showSettings(); // "Preferences..." chosen from the menu
        m_delegate->menuDidClose();
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->isMenuOpen(), 2000);
        QVERIFY(m_delegate->settingsController()->isVisible());
        // showSettings sends its own show, and the delayed close that follows the menu must not
        // hide the panel while the preferences window is open.
        QCOMPARE(m_panel.calls, (QList<bool>{true, true})); // never hidden
        m_delegate->settingsController()->hide();
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
