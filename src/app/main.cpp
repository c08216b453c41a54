#include "app/AppDelegate.h"
#include "app/ApplicationService.h"
#include "app/CommandLine.h"
#include "app/ControlNames.h"
#include "app/SessionPlatform.h"
#include "app/TestingAdaptor.h"
#include "app/WelcomeController.h"
#include "app/preferences/PreferencePane.h"
#include "app/preferences/PreferencesWindowController.h"
#include "controls/BrightnessController.h"
#include "controls/ControlsViewController.h"
#include "controls/NightModeController.h"
#include "controls/ShortcutViewController.h"
#include "core/Alerts.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/ActivationStrip.h"
#include "panel/PanelController.h"
#include "panel/TrackingController.h"
#include "platform/Brightness.h"
#include "platform/DdcBrightness.h"
#include "platform/GammaController.h"
#include "platform/GammaOwners.h"
#include "platform/GeoClueLocation.h"
#include "platform/LocationChain.h"
#include "platform/ScreenIdentity.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/XRandrGamma.h"
#include "stats/NetworkViewController.h"
#include "stats/PublicIPLookup.h"
#include "stats/StatsViewController.h"
#include "themes/ThemeManager.h"
#include "ui/AlertPresenter.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>

using namespace lumadeck;

namespace {

using Action = CommandLineRequest::Action;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help, the version and usage errors need no display and no bus.
int answerWithoutApplication(int argc, char *argv[], const CommandLineRequest &request)
{
    // Only for the program name in the usage line.
    QCoreApplication app(argc, argv);
    switch (request.action) {
    case Action::Help: QTextStream(stdout) << CommandLine::helpText(); return 0;
    case Action::Version:
        QTextStream(stdout) << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
                            << Qt::endl;
        return 0;
    default:
        QTextStream(stderr) << "lumadeck: " << request.error << "\n\n" << CommandLine::helpText();
        return kExitUsage;
    }
}

// Sends the command to the running instance; prints what went wrong.
int sendToRunningInstance(ApplicationService &service, const CommandLineRequest &request)
{
    if (!service.callRunningInstance(request.method(), request.arguments())) {
        QTextStream(stderr) << "lumadeck: the running Lumadeck did not take the command: " << service.lastError()
                            << Qt::endl;
        return kExitFailure;
    }
    if (request.action == Action::Start)
        QTextStream(stdout) << "Lumadeck is already running." << Qt::endl;
    return 0;
}

// --hide never starts Lumadeck, so it needs no display: a plain core
// application talks to the running instance, if any.
int hideRunningInstance(int argc, char *argv[], const CommandLineRequest &request)
{
    QCoreApplication app(argc, argv);
    ApplicationService service;
    if (!service.isInstanceRunning()) {
        // The panel is closed either way.
        if (service.lastError().isEmpty())
            QTextStream(stdout) << "Lumadeck is not running; there is no panel to hide." << Qt::endl;
        else
            QTextStream(stderr) << "lumadeck: no session bus (" << service.lastError() << ")." << Qt::endl;
        return service.lastError().isEmpty() ? 0 : kExitFailure;
    }
    return sendToRunningInstance(service, request);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumadeck"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMADECK_VERSION));
    QCoreApplication::setOrganizationDomain(QStringLiteral("pelmora.org"));

    const CommandLineRequest request = CommandLine::parse(argumentList(argc, argv));
    if (request.action == Action::Help || request.action == Action::Version || request.action == Action::Invalid)
        return answerWithoutApplication(argc, argv, request);
    if (request.action == Action::Hide)
        return hideRunningInstance(argc, argv, request);

    const SessionPlatform platform = SessionPlatform::fromEnvironment();
    if (!platform.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.platform);

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumadeck"));
    QApplication::setDesktopFileName(QStringLiteral("org.pelmora.Lumadeck"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumadeck.svg")));
    // A tray utility: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    ApplicationService service;
    TestingAdaptor *testing = TestingAdaptor::requested() ? service.exportTestingInterface() : nullptr;
    switch (service.claim()) {
    case ApplicationService::Claim::Primary: break;
    case ApplicationService::Claim::AlreadyRunning: return sendToRunningInstance(service, request);
    case ApplicationService::Claim::NoBus:
        QTextStream(stderr) << "Lumadeck: no session bus (" << service.lastError()
                            << "); running without the single-instance check." << Qt::endl;
        break;
    }
    // Said once, by the instance that stays.
    if (!platform.notice.isEmpty())
        QTextStream(stderr) << platform.notice << Qt::endl;

    SettingsStore *settings = SettingsStore::instance();
    installWidgetAlertPresenter();
    QObject::connect(settings, &SettingsStore::writeFailed, &app, [](const QString &message) {
        Alerts::showWithTitle(QObject::tr("Settings are not saved"), message, AlertStyle::Critical);
    });
    if (!settings->lastError().isEmpty())
        Alerts::showWithTitle(QObject::tr("Settings are not saved"), settings->lastError(), AlertStyle::Critical);

    // Settings reach the disk on every way out: quit from the menu, logout
    // (SIGTERM), Ctrl+C in a terminal and a closed terminal (SIGHUP).
    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, [] { QCoreApplication::quit(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, settings, [settings] { settings->flush(); });

    // The theme store loads the stored themes and the selection now, so the
    // first "themeUpdate" of start-up finds the selected theme in place.
    ThemeManager::shared();

    // The panel screen's colours. A tint an earlier run left behind when it
    // died is given back now; whatever is changed later is given back on
    // every way out (the signals above end in aboutToQuit).
    const QScreen *panelScreen = ScreenIdentity::selectedScreen(settings);
    GammaController gamma(std::make_unique<XRandrGamma>(XRandrGamma::applicationConnection(),
                                                        panelScreen ? panelScreen->name() : QString()),
                          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                              QStringLiteral("/lumadeck"));
    gamma.start();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &gamma, [&gamma] { gamma.restore(); });
    // The tint follows the panel to another screen.
    const auto followPanelScreen = [settings, &gamma] {
        const QScreen *screen = ScreenIdentity::selectedScreen(settings);
        gamma.setDevice(
            std::make_unique<XRandrGamma>(XRandrGamma::applicationConnection(), screen ? screen->name() : QString()));
    };
    QObject::connect(settings, &SettingsStore::valueChanged, &gamma, [followPanelScreen](const QString &key) {
        if (key == keys::Screen.name)
            followPanelScreen();
    });
    QObject::connect(&app, &QGuiApplication::screenAdded, &gamma, followPanelScreen);
    QObject::connect(&app, &QGuiApplication::screenRemoved, &gamma, followPanelScreen);
    QObject::connect(&app, &QGuiApplication::primaryScreenChanged, &gamma, followPanelScreen);

    // The objects the delegate is wired to before start-up.
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    WelcomeController welcome(settings);
    PanelController panel(settings);

    // Night mode warms the panel screen where the sun is: the system's
    // location service, else the address lookup's coordinates, else the
    // position typed into the Display pane.
    GeoClueLocation geoClue;
    std::optional<Coordinates> lookupCoordinates;
    QObject::connect(panel.statsViewController()->networkController()->lookup(), &PublicIPLookup::resolved, &app,
                     [&lookupCoordinates](const PublicIPInfo &info) {
                         if (info.latitude && info.longitude)
                             lookupCoordinates = Coordinates{*info.latitude, *info.longitude};
                     });
    LocationChain location(
        &geoClue,
        // Only while the lookup is on: switching it off also withdraws what
        // it found.
        [&lookupCoordinates, settings]() -> std::optional<Coordinates> {
            if (!settings->read(keys::IpLookupEnabled))
                return std::nullopt;
            return lookupCoordinates;
        },
        [settings]() -> std::optional<Coordinates> {
            const auto latitude = settings->read(keys::Latitude);
            const auto longitude = settings->read(keys::Longitude);
            if (!latitude || !longitude)
                return std::nullopt;
            return Coordinates{*latitude, *longitude};
        });
    GammaOwners gammaOwners;
    panel.controlsViewController()->setNightModeController(
        new NightModeController(&gamma, &location, &gammaOwners, settings));

    // Brightness: the backlight, else monitors that answer DDC/CI (found on
    // a thread of their own, so they may turn up later), else dimming the
    // picture.
    SysfsBacklight backlight;
    DdcBrightness ddc;
    GammaDimming dimming(&gamma);
    auto *brightness = new BrightnessController({&backlight, &ddc, &dimming});
    QObject::connect(&ddc, &DdcBrightness::detected, brightness, &BrightnessController::chooseBackend);
    panel.controlsViewController()->setBrightnessController(brightness);

    panel.setUp();

    AppDelegate delegate(settings);
    delegate.setWindow(&window);
    delegate.setWelcomeController(&welcome);
    delegate.setPanelController(&panel);
    delegate.connectTracker(panel.tracker());
    // The Controls page's shortcuts open the preferences window the
    // application owns.
    panel.controlsViewController()->shortcutController()->setPreferencesHandler(
        [&delegate] { delegate.showSettings(); });

    ApplicationCommands commands;
    commands.toggle = [&delegate] { delegate.togglePanel(); };
    commands.show = [&delegate] { delegate.showPanel(); };
    commands.hide = [&delegate] { delegate.hidePanel(); };
    commands.showPage = [&delegate](int index) { delegate.showPage(index); };
    commands.showPreferences = [&delegate](const QString &pane) { delegate.showPreferences(pane); };

    if (testing) {
        testing->setMenuOpenGetter([&delegate] { return delegate.isMenuOpen(); });
        testing->setWelcomeVisibleGetter([&welcome] { return welcome.isVisible(); });
        testing->setPanelStatusGetter([&panel] {
            const TrackingController *tracker = panel.tracker();
            TestingAdaptor::PanelStatus status;
            status.shown = panel.isShown();
            status.animating = panel.isAnimating();
            status.page = panel.currentIndex();
            status.frame = panel.panelFrame();
            status.stripVisible = tracker->activationStrip()->isVisible();
            status.strip = tracker->activationStrip()->geometry();
            status.pointerTracking = tracker->mouseHook()->isEnabled();
            status.pointerMoves = tracker->updateCount();
            return status;
        });
        testing->setPreferencesPaneGetter([&delegate] {
            const PreferencesWindowController *preferences = delegate.settingsController();
            const PreferencePane *pane =
                preferences && preferences->isVisible() ? preferences->selectedViewController() : nullptr;
            return pane ? pane->identifier() : QString();
        });
    }

    delegate.applicationDidFinishLaunching();
    service.setCommands(commands);

    // A command that started this instance runs once start-up is done; the
    // plain start has nothing more to do.
    if (request.action != Action::Start) {
        QTimer::singleShot(0, &delegate, [&commands, request] {
            switch (request.action) {
            case Action::Toggle: commands.toggle(); break;
            case Action::Show: commands.show(); break;
            case Action::Page: commands.showPage(int(control::pageNames().indexOf(request.name))); break;
            case Action::Preferences: commands.showPreferences(request.name); break;
            default: break;
            }
        });
    }

    const int rc = QApplication::exec();
    settings->flush();
    return rc;
}
