#pragma once

class QWindow;

namespace lumadeck {

// Window-manager hints that Qt has no API for, set on X11 through the
// extended window manager hints (EWMH). Off X11 every call does nothing and
// reports false.
namespace X11WindowHints {

// True when the application is connected to an X server.
bool available();

// Asks the window manager to treat window as a dock that shows on every
// desktop: _NET_WM_WINDOW_TYPE_DOCK, _NET_WM_DESKTOP 0xFFFFFFFF and
// _NET_WM_STATE_STICKY. The window manager reads these when the window is
// mapped, so call it before every show; it creates the native window when
// there is none yet.
bool setDockOnAllDesktops(QWindow *window);

// True when a compositing manager owns the _NET_WM_CM_S<n> selection of the
// default screen, so windows with an alpha channel are blended.
bool compositorRunning();

} // namespace X11WindowHints
} // namespace lumadeck
