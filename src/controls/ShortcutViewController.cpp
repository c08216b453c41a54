/*
 * Builds a fixed-size row of six FlatButtons inside a widget it creates, each wired to a press
 * method through addButton. Four presses hand a SessionActions::Action to the session object. The
 * camera press launches the first installed entry of kCameraApps, and the preferences press calls
 * a handler set from outside. Failures from the session or the application launcher arrive as
 * signals, and each one is logged and shown through Alerts. Button colours come from the current
 * theme and are reapplied on every "themeUpdate".
 */
#include "controls/ShortcutViewController.h"

#include "controls/MusicViewController.h"
#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "themes/ThemeManager.h"
#include "ui/FlatButton.h"
#include "ui/TemplateImage.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShortcuts, "lumadeck.controls.shortcuts")

namespace lumadeck {

// Delegates to the injecting constructor with a session over the system and session buses and
// applications over the session bus.
ShortcutViewController::ShortcutViewController(QObject *parent)
    : ShortcutViewController(
          std::make_unique<SystemSession>(QDBusConnection::systemBus(), QDBusConnection::sessionBus()),
          std::make_unique<DesktopApps>(QDBusConnection::sessionBus()), parent)
{}

ShortcutViewController::ShortcutViewController(std::unique_ptr<SessionActions> session,
                                               std::unique_ptr<DesktopApps> apps, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_apps(std::move(apps))
    , m_view(new QWidget)
{
    m_view->setObjectName(QStringLiteral("ShortcutViewController"));
    m_view->setAccessibleName(tr("Shortcuts"));
    // The row takes the music pane's width.
    m_view->setFixedSize(MusicViewController::kPaneWidth, kHeight);
    auto *row = new QHBoxLayout(m_view);
    // These margins centre the buttons vertically: (56 − 36) / 2 = 10 px above and below.
    row->setContentsMargins(16, (kHeight - kButtonSize) / 2, 16, (kHeight - kButtonSize) / 2);
    row->setSpacing(0);
    addButton(tr("Shut down"), QStringLiteral("shut-down"), &ShortcutViewController::shutdownPress);
    addButton(tr("Restart"), QStringLiteral("restart"), &ShortcutViewController::rebootPress);
    addButton(tr("Log out"), QStringLiteral("log-out"), &ShortcutViewController::logoutPress);
    addButton(tr("Sleep"), QStringLiteral("sleep"), &ShortcutViewController::sleepPress);
    addButton(tr("Camera"), QStringLiteral("camera"), &ShortcutViewController::cameraPress);
    addButton(tr("Preferences"), QStringLiteral("preferences"), &ShortcutViewController::settingsPress);

    connect(m_session.get(), &SessionActions::failed, this, &ShortcutViewController::sessionFailed);
    // The alert title speaks of the camera because cameraPress is the only place this class
    // launches an application.
    connect(m_apps.get(), &DesktopApps::failed, this, [](const QString &id, const QString &message) {
        qCWarning(lcShortcuts).noquote() << "starting" << id << "failed:" << message;
        Alerts::showWithTitle(tr("The camera application could not be opened"), message, AlertStyle::Critical);
    });
    // Applies the current theme now, since the observer only fires on later posts.
    themeUpdate();
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

ShortcutViewController::~ShortcutViewController()
{
    // Signals are cut before the members go, so a late failure cannot reach a half-destroyed
    // controller.
    m_session->disconnect(this);
    m_apps->disconnect(this);
    // m_view is a QPointer, so it is null if the widget was already destroyed. Once something has
    // reparented the view, that parent owns and deletes it.
    if (m_view && !m_view->parent())
        delete m_view;
}

FlatButton *ShortcutViewController::addButton(const QString &name, const QString &image,
                                              void (ShortcutViewController::*press)())
{
    // The constructor installed a QHBoxLayout on m_view, so this cast holds only for buttons added
    // after that point.
    auto *row = static_cast<QHBoxLayout *>(m_view->layout());
    // A stretch goes between buttons but not before the first, so the six buttons spread evenly
    // between the 16 px margins.
    if (row->count() > 0)
        row->addStretch(1);
    auto *button = new FlatButton(m_view);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFixedSize(kButtonSize, kButtonSize);
    // Without an application instance, the image is made at pixel ratio 1.0.
    button->setImage(templateImage(image, QSize(20, 20), qApp ? qApp->devicePixelRatio() : 1.0));
    // clicked's bool argument is dropped because the press methods take none.
    connect(button, &QAbstractButton::clicked, this, press);
    row->addWidget(button);
    m_buttons << button;
    return button;
}

void ShortcutViewController::shutdownPress()
{
    m_session->perform(SessionActions::Action::ShutDown);
}

void ShortcutViewController::rebootPress()
{
    m_session->perform(SessionActions::Action::Restart);
}

void ShortcutViewController::logoutPress()
{
    m_session->perform(SessionActions::Action::LogOut);
}

void ShortcutViewController::sleepPress()
{
    m_session->perform(SessionActions::Action::Sleep);
}

void ShortcutViewController::cameraPress()
{
    const std::optional<DesktopApps::Entry> camera = m_apps->firstInstalled(kCameraApps);
    // With none installed, an informational alert is shown and nothing is launched.
    if (!camera) {
        qCWarning(lcShortcuts) << "no camera application installed";
        Alerts::showWithTitle(tr("No camera application is installed"),
                              tr("Install GNOME Snapshot, Cheese, Kamoso or guvcview to take pictures with the "
                                 "camera."),
                              AlertStyle::Informational);
        return;
    }
    m_apps->launch(*camera);
}

void ShortcutViewController::settingsPress()
{
    // Until setPreferencesHandler is called, this press does nothing.
    if (m_preferencesHandler)
        m_preferencesHandler();
}

void ShortcutViewController::sessionFailed(SessionActions::Action action, const QString &message)
{
    QString title;
    // Covers all four actions; for any other value the title stays empty.
    switch (action) {
    case SessionActions::Action::ShutDown: title = tr("The computer could not be shut down"); break;
    case SessionActions::Action::Restart: title = tr("The computer could not be restarted"); break;
    case SessionActions::Action::Sleep: title = tr("The computer could not be put to sleep"); break;
    case SessionActions::Action::LogOut: title = tr("You could not be logged out"); break;
    }
    qCWarning(lcShortcuts).noquote() << title << "-" << message;
    Alerts::showWithTitle(title, message, AlertStyle::Critical);
}

void ShortcutViewController::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    // Only buttons made by addButton are recoloured; std::as_const keeps the QList from detaching.
    for (FlatButton *button : std::as_const(m_buttons)) {
        button->setColor(theme->buttonColor());
        button->setActiveColor(theme->activeColor());
        button->setDetailColor(theme->buttonDetailColor());
        button->setActiveDetailColor(theme->activeButtonDetailColor());
        button->setTintColor(theme->tintColor());
    }
}

} // namespace lumadeck
