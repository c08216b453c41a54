#include "app/AppDelegate.h"
#include "app/ApplicationService.h"
#include "app/WelcomeController.h"
#include "controls/BrightnessController.h"
#include "controls/ControlsViewController.h"
#include "controls/NightModeController.h"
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
#include <QWidget>

#include <csignal>
#include <cstdio>

using namespace lumadeck;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumadeck"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumadeck"));
    QApplication::setApplicationVersion(QStringLiteral(LUMADECK_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("pelmora.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.pelmora.Lumadeck"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumadeck.svg")));
    // A tray utility: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    ApplicationService service;
    switch (service.claim()) {
    case ApplicationService::Claim::Primary: break;
    case ApplicationService::Claim::AlreadyRunning: {
        service.activateRunningInstance();
        QTextStream(stdout) << "Lumadeck is already running." << Qt::endl;
        return 0;
    }
    case ApplicationService::Claim::NoBus:
        QTextStream(stderr) << "Lumadeck: no session bus (" << service.lastError()
                            << "); running without the single-instance check." << Qt::endl;
        break;
    }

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
        &geoClue, [&lookupCoordinates] { return lookupCoordinates; },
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
    if (!backlight.isAvailable())
        ddc.detect();
    panel.controlsViewController()->setBrightnessController(brightness);

    panel.setUp();

    AppDelegate delegate(settings);
    delegate.setWindow(&window);
    delegate.setWelcomeController(&welcome);
    delegate.setPanelController(&panel);
    delegate.connectTracker(panel.tracker());

    service.setActivateHandler([&delegate] { delegate.activate(); });
    service.setMenuOpenGetter([&delegate] { return delegate.isMenuOpen(); });
    service.setWelcomeVisibleGetter([&welcome] { return welcome.isVisible(); });
    service.setPanelStatusGetter([&panel] {
        const TrackingController *tracker = panel.tracker();
        ApplicationService::PanelStatus status;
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

    delegate.applicationDidFinishLaunching();

    const int rc = QApplication::exec();
    settings->flush();
    return rc;
}
