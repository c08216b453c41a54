#pragma once

#include "platform/DesktopApps.h"
#include "platform/SessionActions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace lumadeck {

class FlatButton;

// The bottom row of the Controls page: shut down, restart, log out, sleep,
// the camera application and the preferences window. Shutting down,
// restarting and sleeping go through logind, logging out through the
// desktop's session manager (SessionActions); the system may ask its own
// questions. The camera button starts the first installed of the camera
// applications in kCameraApps. The preferences window belongs to the
// application, which hands the pane a way to show it.
//
// What fails is logged and told in an alert in plain words.
class ShortcutViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutViewController)

public:
    static constexpr int kHeight = 56;
    static constexpr int kButtonSize = 36;
    static inline const QStringList kCameraApps = {
        QStringLiteral("org.gnome.Snapshot.desktop"), QStringLiteral("org.gnome.Cheese.desktop"),
        QStringLiteral("org.kde.kamoso.desktop"), QStringLiteral("guvcview.desktop")};

    // The session on the system and session buses, applications from the
    // XDG data directories.
    explicit ShortcutViewController(QObject *parent = nullptr);
    ShortcutViewController(std::unique_ptr<SessionActions> session, std::unique_ptr<DesktopApps> apps,
                           QObject *parent = nullptr);
    ~ShortcutViewController() override;

    QWidget *view() const { return m_view; }
    void setPreferencesHandler(std::function<void()> handler) { m_preferencesHandler = std::move(handler); }

    void shutdownPress();
    void rebootPress();
    void logoutPress();
    void sleepPress();
    void cameraPress();
    void settingsPress();
    void themeUpdate();

    QList<FlatButton *> buttons() const { return m_buttons; }
    SessionActions *session() const { return m_session.get(); }

private:
    FlatButton *addButton(const QString &name, const QString &image, void (ShortcutViewController::*press)());
    void sessionFailed(SessionActions::Action action, const QString &message);

    std::unique_ptr<SessionActions> m_session;
    std::unique_ptr<DesktopApps> m_apps;
    std::function<void()> m_preferencesHandler;
    QPointer<QWidget> m_view;
    QList<FlatButton *> m_buttons;
};

} // namespace lumadeck
