#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QRect>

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
//     PanelShown    (b, read) the panel is open or opening
//     PanelGeometry (ai, read) the panel's frame: x, y, width, height
//     Animating     (b, read) a slide, page switch or height change runs
//     PanelPage     (i, read) the page on display: 0 Controls, 1 Stats
//     StripVisible  (b, read) the screen-edge activation strip is mapped
//     StripGeometry (ai, read) the strip's frame: x, y, width, height
//     PointerTracking (b, read) the pointer is being polled
//     PointerMoves  (i, read) movements counted towards the next test of
//                             the keep-open rectangle (0 to 5)
class ApplicationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pelmora.Lumadeck")
    Q_PROPERTY(bool MenuOpen READ menuOpen)
    Q_PROPERTY(bool WelcomeVisible READ welcomeVisible)
    Q_PROPERTY(bool PanelShown READ panelShown)
    Q_PROPERTY(QList<int> PanelGeometry READ panelGeometry)
    Q_PROPERTY(bool Animating READ animating)
    Q_PROPERTY(int PanelPage READ panelPage)
    Q_PROPERTY(bool StripVisible READ stripVisible)
    Q_PROPERTY(QList<int> StripGeometry READ stripGeometry)
    Q_PROPERTY(bool PointerTracking READ pointerTracking)
    Q_PROPERTY(int PointerMoves READ pointerMoves)
    Q_DISABLE_COPY_MOVE(ApplicationService)

public:
    static constexpr QLatin1StringView kServiceName{"org.pelmora.Lumadeck"};
    static constexpr QLatin1StringView kObjectPath{"/org/pelmora/Lumadeck"};

    enum class Claim {
        Primary,        // we own the name: this is the running instance
        AlreadyRunning, // another process owns it
        NoBus,          // no session bus: run without single-instance checks
    };

    // What the panel reports about itself, for tests and diagnostics.
    struct PanelStatus {
        bool shown = false;
        bool animating = false;
        int page = 0;
        QRect frame;
        bool stripVisible = false;
        QRect strip;
        bool pointerTracking = false;
        int pointerMoves = 0;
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
    void setPanelStatusGetter(std::function<PanelStatus()> getter) { m_panelStatus = std::move(getter); }

    bool menuOpen() const { return m_menuOpen && m_menuOpen(); }
    bool welcomeVisible() const { return m_welcomeVisible && m_welcomeVisible(); }
    bool panelShown() const { return panelStatus().shown; }
    QList<int> panelGeometry() const { return rectList(panelStatus().frame); }
    bool animating() const { return panelStatus().animating; }
    int panelPage() const { return panelStatus().page; }
    bool stripVisible() const { return panelStatus().stripVisible; }
    QList<int> stripGeometry() const { return rectList(panelStatus().strip); }
    bool pointerTracking() const { return panelStatus().pointerTracking; }
    int pointerMoves() const { return panelStatus().pointerMoves; }

public Q_SLOTS:
    void Activate();

private:
    PanelStatus panelStatus() const { return m_panelStatus ? m_panelStatus() : PanelStatus(); }
    static QList<int> rectList(const QRect &r) { return {r.x(), r.y(), r.width(), r.height()}; }

    QDBusConnection m_bus;
    QString m_error;
    bool m_exported = false;
    std::function<void()> m_activate;
    std::function<bool()> m_menuOpen;
    std::function<bool()> m_welcomeVisible;
    std::function<PanelStatus()> m_panelStatus;
};

} // namespace lumadeck
