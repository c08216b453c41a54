#include "app/AppDelegate.h"

#include "app/WelcomeController.h"
#include "app/preferences/AboutViewController.h"
#include "app/preferences/DisplayViewController.h"
#include "app/preferences/GeneralViewController.h"
#include "app/preferences/PreferencesWindowController.h"
#include "app/preferences/ThemeBrowserController.h"
#include "app/preferences/ThemeViewController.h"
#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/PanelControlling.h"
#include "panel/TrackingController.h"
#include "platform/DesktopPictureLookup.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcApp, "lumadeck.app")

namespace lumadeck {

namespace {
// How old the theme browser's desktop picture may get while it is shown.
constexpr qint64 kDesktopPictureRefreshMs = 5000;

// Puts the primary screen's desktop picture behind the theme browser's
// list. The browser asks every second while it is shown and takes what is
// known at once; the desktop is asked again in the background when its last
// answer is older than kDesktopPictureRefreshMs, so an open browser follows
// a new picture and a closed one costs nothing.
void showDesktopPictureIn(ThemeBrowserController *browser)
{
    auto *lookup = new DesktopPictureLookup(browser);
    struct Known {
        QString path;
        QElapsedTimer asked;
    };
    auto known = std::make_shared<Known>();
    QObject::connect(lookup, &DesktopPictureLookup::found, browser, [known](const QList<DesktopPicture> &pictures) {
        const qsizetype primary = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
        known->path = pictures.value(std::max<qsizetype>(primary, 0)).path;
    });
    browser->setDesktopPictureLookup([lookup, known] {
        if (!known->asked.isValid() || known->asked.hasExpired(kDesktopPictureRefreshMs)) {
            known->asked.start();
            QStringList screens;
            for (const QScreen *screen : QGuiApplication::screens())
                screens << screen->name();
            lookup->lookUp(screens);
        }
        return known->path;
    });
}

} // namespace

AppDelegate::AppDelegate(SettingsStore *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    m_menuCloseTimer.setSingleShot(true);
    m_menuCloseTimer.setInterval(kMenuCloseDelayMs);
    connect(&m_menuCloseTimer, &QTimer::timeout, this, &AppDelegate::finishMenuClose);
}

AppDelegate::~AppDelegate()
{
    delete m_settingsController;
    delete m_menu;
}

void AppDelegate::setPanelController(PanelControlling *panel)
{
    m_panelController = panel;
    for (PreferencePane *pane : std::as_const(m_panes))
        pane->setPanel(panel);
}

void AppDelegate::connectTracker(TrackingController *tracker)
{
    tracker->setHoldOpenQuery([this] {
        const QWidget *preferences = m_settingsController;
        return m_isMenuOpen || (preferences && preferences->isVisible());
    });
    tracker->setFirstTriggerHandler([this] {
        if (m_welcomeController)
            m_welcomeController->panelTrigger();
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    prepareWindow();
    m_startupSteps << QStringLiteral("window");

    leaveCrashReportsToSystem();
    m_startupSteps << QStringLiteral("crashReporting");

    keepInstallLocation();
    m_startupSteps << QStringLiteral("moveToApplications");

    setupStatusItem();
    m_startupSteps << QStringLiteral("statusItem");

    skipNewsletterPrompt();
    m_startupSteps << QStringLiteral("newsletter");

    setupSettings();
    m_startupSteps << QStringLiteral("settings");

    NotificationCenter::defaultCenter()->post(notifications::ThemeUpdate);
    m_startupSteps << QString(notifications::ThemeUpdate);
    NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);
    m_startupSteps << QString(notifications::GlobalUpdate);

    QTimer::singleShot(kWelcomeDelayMs, this, &AppDelegate::showWelcomeIfFirstRun);
    m_startupSteps << QStringLiteral("welcomeTimer");
}

void AppDelegate::prepareWindow()
{
    // The helper window of the application: clipped content on a fully
    // transparent background.
    if (!m_window)
        return;
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setAutoFillBackground(false);
}

void AppDelegate::leaveCrashReportsToSystem()
{
    // Crash reports are collected by the system on Linux (systemd-coredump,
    // apport or abrt, whichever the distribution runs), so there is nothing
    // to configure here.
}

void AppDelegate::keepInstallLocation()
{
    // Lumadeck is installed by the package manager into the system's own
    // prefix; there is no Applications folder to move it into.
}

void AppDelegate::setupStatusItem()
{
    m_statusItem = new QSystemTrayIcon(this);
    // Follow the icon theme when it has a symbolic icon for us; otherwise
    // our own monochrome artwork.
    const QIcon fallback(QStringLiteral(":/icons/menubar.svg"));
    m_statusItem->setIcon(QIcon::fromTheme(QStringLiteral("org.pelmora.Lumadeck-symbolic"), fallback));
    m_statusItem->setToolTip(QStringLiteral("Lumadeck"));

    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    m_menu->setAccessibleName(QStringLiteral("Lumadeck"));
    m_menu->addSeparator();
    m_menu->addAction(tr("About Lumadeck"), this, &AppDelegate::showAbout);
    m_menu->addAction(tr("Preferences..."), this, &AppDelegate::showSettings);
    m_menu->addAction(tr("Check for updates"), this, &AppDelegate::checkUpdates);
    m_menu->addAction(tr("Quit"), qApp, &QCoreApplication::quit);
    connect(m_menu, &QMenu::aboutToShow, this, &AppDelegate::menuWillOpen);
    connect(m_menu, &QMenu::aboutToHide, this, &AppDelegate::menuDidClose);
    m_statusItem->setContextMenu(m_menu);

    // A click on the icon opens the menu too, as the menu is the icon's only
    // purpose; opening it shows the panel.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
    m_statusItem->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcApp) << "No system tray found yet; the icon appears when one starts";
}

void AppDelegate::skipNewsletterPrompt()
{
    // Lumadeck has no mailing list to subscribe to; the step keeps its place
    // in the start-up order and does nothing.
}

void AppDelegate::setupSettings()
{
    auto *general = new GeneralViewController(m_settings);
    m_displayViewController = new DisplayViewController(m_settings);
    m_themeViewController = new ThemeViewController(m_themeManager ? m_themeManager : ThemeManager::shared(),
                                                    m_settings, NotificationCenter::defaultCenter());
    auto *about = new AboutViewController;
    connect(about, &AboutViewController::checkForUpdatesRequested, this, &AppDelegate::checkUpdates);
    showDesktopPictureIn(m_themeViewController->browserController());
    m_panes = {general, m_displayViewController, m_themeViewController, about};
    for (PreferencePane *pane : std::as_const(m_panes))
        pane->setPanel(m_panelController);
    m_settingsController = new PreferencesWindowController(m_panes, tr("Preferences"));
}

void AppDelegate::showAbout()
{
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("About Lumadeck"));
    box->setIconPixmap(QIcon(QStringLiteral(":/icons/lumadeck.svg")).pixmap(96, 96));
    box->setText(QStringLiteral("<b>Lumadeck</b>"));
    box->setInformativeText(tr("Version %1\n\nQuick controls and system statistics in a panel at the screen edge.")
                                .arg(QCoreApplication::applicationVersion()));
    box->setAccessibleName(tr("About Lumadeck"));
    box->setStandardButtons(QMessageBox::Ok);
    box->show();
}

void AppDelegate::showSettings()
{
    if (m_settingsController)
        m_settingsController->showWindow();
    if (m_panelController)
        m_panelController->animatePanel(true);
}

void AppDelegate::checkUpdates()
{
    Alerts::showWithTitle(tr("Check for updates"),
                          tr("Lumadeck is updated by your system's package manager. "
                             "Use it to check for a newer version."),
                          AlertStyle::Informational);
}

void AppDelegate::setMenuOpen(bool open)
{
    if (m_isMenuOpen == open)
        return;
    m_isMenuOpen = open;
    Q_EMIT menuOpenChanged(open);
}

void AppDelegate::menuWillOpen()
{
    // A menu opened again before the delayed close ran stays open: the
    // pending close belongs to the previous opening.
    m_menuCloseTimer.stop();
    if (m_panelController)
        m_panelController->animatePanel(true);
    setMenuOpen(true);
}

void AppDelegate::menuDidClose()
{
    // Delayed so that a command chosen from the menu (Preferences...) has
    // already shown its window when we decide whether to hide the panel.
    m_menuCloseTimer.start();
}

void AppDelegate::finishMenuClose()
{
    setMenuOpen(false);
    const bool preferencesVisible = m_settingsController && m_settingsController->isVisible();
    if (!preferencesVisible && m_panelController)
        m_panelController->animatePanel(false);
}

void AppDelegate::togglePanel()
{
    if (m_panelController)
        m_panelController->animatePanel(!m_panelController->isShown());
}

void AppDelegate::showPanel()
{
    if (m_panelController && !m_panelController->isShown())
        m_panelController->animatePanel(true);
}

void AppDelegate::hidePanel()
{
    if (m_panelController && m_panelController->isShown())
        m_panelController->animatePanel(false);
}

void AppDelegate::showPage(int index)
{
    // The slide first: a slide asked for while a page switch runs is
    // dropped, while a page switch runs alongside a slide.
    showPanel();
    if (m_panelController)
        m_panelController->showPage(index);
}

void AppDelegate::showPreferences(const QString &pane)
{
    if (m_settingsController && !pane.isEmpty())
        m_settingsController->selectPane(pane);
    showSettings();
}

void AppDelegate::showWelcomeIfFirstRun()
{
    if (m_settings->read(keys::Launched) || !m_welcomeController)
        return;
    m_welcomeController->show();
    m_welcomeController->raise();
    m_welcomeController->activateWindow();
    Q_EMIT welcomeShown();
}

} // namespace lumadeck
