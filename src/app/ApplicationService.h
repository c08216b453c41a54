#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace lumadeck {

// Lumadeck's presence on the session bus: the well-known name that keeps to
// one instance per session, and the object a second start talks to.
//
//   name       org.pelmora.Lumadeck
//   object     /org/pelmora/Lumadeck
//   interface  org.pelmora.Lumadeck
//     Activate()              a second start asks the running one to show itself
//     MenuOpen      (b, read) the tray menu is open (until 0.2 s after it closed)
//     WelcomeVisible (b, read) the welcome window is on screen
class ApplicationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pelmora.Lumadeck")
    Q_PROPERTY(bool MenuOpen READ menuOpen)
    Q_PROPERTY(bool WelcomeVisible READ welcomeVisible)
    Q_DISABLE_COPY_MOVE(ApplicationService)

public:
    static constexpr QLatin1StringView kServiceName{"org.pelmora.Lumadeck"};
    static constexpr QLatin1StringView kObjectPath{"/org/pelmora/Lumadeck"};

    enum class Claim {
        Primary,        // we own the name: this is the running instance
        AlreadyRunning, // another process owns it
        NoBus,          // no session bus: run without single-instance checks
    };

    explicit ApplicationService(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ApplicationService() override;

    // Exports the object, then asks for the name without queueing.
    Claim claim();
    // Asks the instance that owns the name to show itself. Returns false when
    // it could not be reached.
    bool activateRunningInstance();

    QString lastError() const { return m_error; }

    void setActivateHandler(std::function<void()> handler) { m_activate = std::move(handler); }
    void setMenuOpenGetter(std::function<bool()> getter) { m_menuOpen = std::move(getter); }
    void setWelcomeVisibleGetter(std::function<bool()> getter) { m_welcomeVisible = std::move(getter); }

    bool menuOpen() const { return m_menuOpen && m_menuOpen(); }
    bool welcomeVisible() const { return m_welcomeVisible && m_welcomeVisible(); }

public Q_SLOTS:
    void Activate();

private:
    QDBusConnection m_bus;
    QString m_error;
    bool m_exported = false;
    std::function<void()> m_activate;
    std::function<bool()> m_menuOpen;
    std::function<bool()> m_welcomeVisible;
};

} // namespace lumadeck
