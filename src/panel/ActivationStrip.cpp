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

void ActivationStrip::orderFront()
{
    setVisible(true);
    raise();
}

void ActivationStrip::orderOut()
{
    setVisible(false);
}

bool ActivationStrip::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter: Q_EMIT mouseEntered(); break;
    case QEvent::Leave: Q_EMIT mouseExited(); break;
    default: break;
    }
    return QWindow::event(event);
}

} // namespace lumadeck
