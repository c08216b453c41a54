#pragma once

class QWindow;

namespace lumadeck {

// Stacking of the windows that cover the desktop's icons: above the
// desktop window (_NET_WM_WINDOW_TYPE_DESKTOP, such as pcmanfm --desktop's)
// and below every normal window, on every virtual desktop, out of task bars
// and pagers. Off X11 every call does nothing and reports false.
namespace X11DesktopCover {

// Sets the hints the window manager reads when the window is mapped:
// _NET_WM_DESKTOP 0xFFFFFFFF and the states sticky, skip taskbar and skip
// pager (Qt adds below for Qt::WindowStaysOnBottomHint). Creates the native
// window when there is none yet; call it before every show.
bool prepare(QWindow *window);

// Without a window manager nobody keeps the layers: puts the window right
// above the topmost desktop window, or at the bottom when there is none.
// With a window manager it does nothing (the below state does the work) and
// reports true.
bool keepAboveDesktop(QWindow *window);

} // namespace X11DesktopCover
} // namespace lumadeck
