/*
 * A frameless, always-on-top tool window taking strong focus; showActivated shows, raises and then
 * activates it.
 */
#include "panel/KeyWindow.h"

namespace lumadeck {

KeyWindow::KeyWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setFocusPolicy(Qt::StrongFocus);
}

KeyWindow::~KeyWindow() = default;

void KeyWindow::showActivated()
{
    show();
    raise();
    activateWindow();
}

} // namespace lumadeck
