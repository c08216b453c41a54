#pragma once

// The inline setters assign QPointers, which need the complete types.
#include "app/WelcomeController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace lumadeck {

class DisplayViewController;
class PanelControlling;
class PreferencePane;
class PreferencesWindowController;
class SettingsStore;
class ThemeManager;
class ThemeViewController;
class TrackingController;
class WelcomeController;

// The root of the object graph: owns the tray item and its menu and the
// preferences window, runs the start-up sequence and answers the menu
// commands. The composition root (main) creates it and hands it what it
// wires together.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    static constexpr int kMenuCloseDelayMs = 200;
    static constexpr int kWelcomeDelayMs = 1000;

    explicit AppDelegate(SettingsStore *settings, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Objects the application creates before start-up; none is owned here.
    // The panel also reaches the preference panes once they exist.
    void setPanelController(PanelControlling *panel);
    void setWelcomeController(WelcomeController *welcome) { m_welcomeController = welcome; }
    void setWindow(QWidget *window) { m_window = window; }
    // The theme store the Theme pane edits; ThemeManager::shared() when none
    // is given.
    void setThemeManager(ThemeManager *themes) { m_themeManager = themes; }

    // The pointer rule leaves the panel open while the tray menu or the
    // preferences window is; the first opening by the pointer moves the
    // welcome window on.
    void connectTracker(TrackingController *tracker);

    PanelControlling *panelController() const { return m_panelController; }
    WelcomeController *welcomeController() const { return m_welcomeController; }
    QWidget *window() const { return m_window; }
    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    QMenu *statusMenu() const { return m_menu; }
    PreferencesWindowController *settingsController() const { return m_settingsController; }
    DisplayViewController *displayViewController() const { return m_displayViewController; }
    ThemeViewController *themeViewController() const { return m_themeViewController; }
    bool isMenuOpen() const { return m_isMenuOpen; }

    // The start-up sequence, in its fixed order.
    void applicationDidFinishLaunching();
    // Names of the start-up steps in the order they ran.
    QStringList startupSteps() const { return m_startupSteps; }

    void leaveCrashReportsToSystem();
    void keepInstallLocation();
    void setupStatusItem();
    void skipNewsletterPrompt();
    void setupSettings();

    void showAbout();
    void showSettings();
    void checkUpdates();
    void menuWillOpen();
    void menuDidClose();
    // Commands from the command line and key bindings (over the bus).
    void togglePanel();
    void showPanel();
    void hidePanel();
    // Opens the panel on page index (0 Controls, 1 Stats).
    void showPage(int index);
    // Shows the preferences window on the pane with that identifier, or on
    // the pane last shown when it is empty.
    void showPreferences(const QString &pane);

Q_SIGNALS:
    void menuOpenChanged(bool open);
    void welcomeShown();

private:
    void prepareWindow();
    void setMenuOpen(bool open);
    void finishMenuClose();
    void showWelcomeIfFirstRun();

    SettingsStore *m_settings;
    QPointer<QWidget> m_window;
    PanelControlling *m_panelController = nullptr;
    QPointer<WelcomeController> m_welcomeController;
    QSystemTrayIcon *m_statusItem = nullptr;
    QMenu *m_menu = nullptr;
    PreferencesWindowController *m_settingsController = nullptr;
    DisplayViewController *m_displayViewController = nullptr;
    ThemeViewController *m_themeViewController = nullptr;
    ThemeManager *m_themeManager = nullptr;
    QList<PreferencePane *> m_panes;
    bool m_isMenuOpen = false;
    QTimer m_menuCloseTimer;
    QStringList m_startupSteps;
};

} // namespace lumadeck
