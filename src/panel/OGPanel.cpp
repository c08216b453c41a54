/*
 * Keeps the panel's frame in m_frame and lays it out through the PanelGeometry helpers against the
 * chosen screen. setFrame, setSlideFrame and setOpenFrame all end in applyFrame, the one place
 * that sets geometry and emits frameChanged.
 */
#include "panel/OGPanel.h"

#include "panel/PanelGeometry.h"
#include "platform/ScreenIdentity.h"
#include "platform/X11WindowHints.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace lumadeck {

// m_panelScreen is a QPointer, so it reads null once its screen is removed.
OGPanel::OGPanel(QWidget *parent)
    : KeyWindow(parent)
    , m_panelScreen(QGuiApplication::primaryScreen())
{
    setObjectName(QStringLiteral("panel"));
    setWindowTitle(QStringLiteral("Lumadeck panel"));
    setAccessibleName(QStringLiteral("Lumadeck panel"));
    setMinimumSize(0, 0);
}

OGPanel::~OGPanel() = default;

void OGPanel::setPanelScreen(QScreen *screen)
{
    m_panelScreen = screen;
}

int OGPanel::menuBarHeight() const
{
    return ScreenIdentity::menuBarHeight(m_panelScreen);
}

// Falls back to the primary screen, and to an empty rect when there is none.
QRect OGPanel::screenGeometry() const
{
    if (m_panelScreen)
        return m_panelScreen->geometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

QRect OGPanel::centerFrame(const QRect &rect) const
{
    return panel::centerFrame(rect, m_frame.height(), screenGeometry(), menuBarHeight());
}

void OGPanel::setFrame(const QRect &rect)
{
    // When no frame comes back, the request changes nothing.
    if (const auto frame = panel::frameForRequest(m_frame, rect, screenGeometry(), menuBarHeight()))
        applyFrame(*frame);
}

void OGPanel::setSlideFrame(const QRect &rect)
{
    // Only x and width come from the animated value; y and height are the current frame's before
    // centring.
    applyFrame(centerFrame(QRect(rect.x(), m_frame.y(), rect.width(), m_frame.height())));
}

void OGPanel::setOpenFrame(int x, int height)
{
    applyFrame(centerFrame(QRect(x, 0, panel::kOpenWidth, height)));
}

void OGPanel::applyFrame(const QRect &rect)
{
    // An unchanged frame neither touches the window nor emits frameChanged.
    if (rect == m_frame)
        return;
    m_frame = rect;
    setGeometry(rect);
    Q_EMIT frameChanged();
}

void OGPanel::showEvent(QShowEvent *event)
{
    // Sent before the window is mapped: the window manager reads the hints
    // at map time, and it drops the desktop hint when a window is withdrawn,
    // so they are set again for every show.
    if (QWindow *handle = windowHandle())
        X11WindowHints::setDockOnAllDesktops(handle);
    KeyWindow::showEvent(event);
    Q_EMIT shownChanged(true);
}

void OGPanel::hideEvent(QHideEvent *event)
{
    KeyWindow::hideEvent(event);
    Q_EMIT shownChanged(false);
}

} // namespace lumadeck
