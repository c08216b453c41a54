#pragma once

#include <QDBusAbstractAdaptor>
#include <QList>
#include <QRect>

#include <functional>

namespace lumadeck {

// State the end-to-end tests read, as interface org.pelmora.Lumadeck.Testing
// on the application's object. Exported only when the environment asks for
// it (main.cpp), so the public interface stays the small control interface.
//
//     MenuOpen      (b) the tray menu is open (until 0.2 s after it closed)
//     WelcomeVisible (b) the welcome window is on screen
//     PanelShown    (b) the panel is open or opening
//     PanelGeometry (ai) the panel's frame: x, y, width, height
//     Animating     (b) a slide, page switch or height change runs
//     PanelPage     (i) the page on display: 0 Controls, 1 Stats
//     StripVisible  (b) the screen-edge activation strip is mapped
//     StripGeometry (ai) the strip's frame: x, y, width, height
//     PointerTracking (b) the pointer is being polled
//     PointerMoves  (i) movements counted towards the next test of the
//                       keep-open rectangle (0 to 5)
//     PreferencesPane (s) the pane on display in the preferences window,
//                       empty while the window is closed
class TestingAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pelmora.Lumadeck.Testing")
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
    Q_PROPERTY(QString PreferencesPane READ preferencesPane)
    Q_DISABLE_COPY_MOVE(TestingAdaptor)

public:
    static constexpr QLatin1StringView kEnvironmentVariable{"LUMADECK_TEST_INTERFACE"};

    // What the panel reports about itself.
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

    explicit TestingAdaptor(QObject *parent);

    // True when the environment asks for this interface (the variable set
    // to 1).
    static bool requested();

    void setMenuOpenGetter(std::function<bool()> getter) { m_menuOpen = std::move(getter); }
    void setWelcomeVisibleGetter(std::function<bool()> getter) { m_welcomeVisible = std::move(getter); }
    void setPanelStatusGetter(std::function<PanelStatus()> getter) { m_panelStatus = std::move(getter); }
    void setPreferencesPaneGetter(std::function<QString()> getter) { m_preferencesPane = std::move(getter); }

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
    QString preferencesPane() const { return m_preferencesPane ? m_preferencesPane() : QString(); }

private:
    PanelStatus panelStatus() const { return m_panelStatus ? m_panelStatus() : PanelStatus(); }
    static QList<int> rectList(const QRect &r) { return {r.x(), r.y(), r.width(), r.height()}; }

    std::function<bool()> m_menuOpen;
    std::function<bool()> m_welcomeVisible;
    std::function<PanelStatus()> m_panelStatus;
    std::function<QString()> m_preferencesPane;
};

} // namespace lumadeck
