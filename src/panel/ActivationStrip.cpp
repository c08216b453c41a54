#include "panel/ActivationStrip.h"

#include <QEvent>
#include <QVariant>

namespace lumadeck {

ActivationStrip::ActivationStrip(QScreen *screen)
    : QWindow(screen)
{
    setObjectName(QStringLiteral("activationStrip"));
    setTitle(QStringLiteral("Lumadeck activation strip"));
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
             Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    // Qt's X11 backend reads this before mapping: no user time, no
    // activation.
    setProperty("_q_showWithoutActivating", QVariant(true));
    setOpacity(0.0);
    setMinimumSize(QSize(1, 1));
}

ActivationStrip::~ActivationStrip() = default;

void ActivationStrip::showOnTop()
{
    setVisible(true);
    raise();
}

bool ActivationStrip::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter: Q_EMIT mouseEntered(); break;
    case QEvent::Leave: Q_EMIT mouseExited(); break;
    // While another program drags (files for the shelf, say) it holds the
    // pointer, and X reports no crossings to other windows; the
    // drag-and-drop protocol still says where the pointer is. The strip
    // takes no drop itself.
    case QEvent::DragEnter:
        event->ignore();
        Q_EMIT mouseEntered();
        return true;
    case QEvent::DragLeave: Q_EMIT mouseExited(); return true;
    default: break;
    }
    return QWindow::event(event);
}

} // namespace lumadeck
