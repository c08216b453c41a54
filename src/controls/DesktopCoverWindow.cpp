/*
 * A frameless top-level window fixed to one screen's geometry. It paints the background colour and
 * then the pre-scaled picture over its whole area. It starts fully transparent. present() maps it
 * with the X11 desktop-cover hints, and reasserts its stacking above the desktop on every call.
 */
#include "controls/DesktopCoverWindow.h"

#include "platform/X11DesktopCover.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace lumadeck {

DesktopCoverWindow::DesktopCoverWindow(QScreen *screen, const QImage &picture, const QColor &color)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_screen(screen)
    , m_geometry(screen ? screen->geometry() : QRect())
    , m_picture(picture)
    , m_color(color)
{
    setObjectName(QStringLiteral("DesktopCoverWindow"));
    setWindowTitle(tr("Lumadeck desktop cover"));
    setAccessibleName(tr("Desktop cover"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Starts invisible, so the controller's fade-in begins at opacity 0.
    setWindowOpacity(0);
    if (screen) {
        // The native window is made on the right screen from the start.
        setScreen(screen);
        setGeometry(m_geometry);
    }
}

void DesktopCoverWindow::present()
{
    // prepare() runs only while the window is unmapped, on the first present or after a fade-out
    // hid it. The stacking call below runs every time.
    if (!isVisible()) {
        // The hints go on the native window before it is mapped.
        winId();
        X11DesktopCover::prepare(windowHandle());
        show();
    }
    X11DesktopCover::keepAboveDesktop(windowHandle());
}

void DesktopCoverWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The colour shows through only where there is no picture. The picture is drawn into rect(),
    // so it is stretched if the widget's size differs from the image's.
    painter.fillRect(event->rect(), m_color);
    if (!m_picture.isNull())
        painter.drawImage(rect(), m_picture);
}

} // namespace lumadeck
