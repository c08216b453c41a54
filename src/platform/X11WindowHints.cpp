/*
 * Sets EWMH hints and checks for a compositor through the xcb connection of the running Qt
 * application. setDockOnAllDesktops writes the window type and desktop outright, and appends the
 * sticky state only when it is absent, so states set by others survive. compositorRunning asks who
 * owns the compositing manager selection of the default screen. Calls return false when the
 * application has no X11 connection.
 */
#include "platform/X11WindowHints.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Xlib only for the default screen number of Qt's display connection; its
// macros stay inside this file.
#include <X11/Xlib.h>

namespace lumadeck::X11WindowHints {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

QNativeInterface::QX11Application *x11()
{
    // Null without a QGuiApplication, or when it does not run on the xcb platform.
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *c, const QByteArray &name)
{
    // Creates the atom when it is missing; NONE comes back only when the reply fails.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

bool available()
{
    const auto *native = x11();
    return native && native->connection();
}

bool setDockOnAllDesktops(QWindow *window)
{
    auto *native = x11();
    xcb_connection_t *c = native ? native->connection() : nullptr;
    if (!c || !window)
        return false;
    // winId names a real X window only once the native window exists.
    window->create();
    const auto id = xcb_window_t(window->winId());

    const xcb_atom_t type = internAtom(c, QByteArrayLiteral("_NET_WM_WINDOW_TYPE"));
    const xcb_atom_t dock = internAtom(c, QByteArrayLiteral("_NET_WM_WINDOW_TYPE_DOCK"));
    const xcb_atom_t desktop = internAtom(c, QByteArrayLiteral("_NET_WM_DESKTOP"));
    const xcb_atom_t state = internAtom(c, QByteArrayLiteral("_NET_WM_STATE"));
    const xcb_atom_t sticky = internAtom(c, QByteArrayLiteral("_NET_WM_STATE_STICKY"));
    // All five atoms are needed; if any is missing, nothing is written.
    if (type == XCB_ATOM_NONE || dock == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE ||
        sticky == XCB_ATOM_NONE)
        return false;

    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &dock);
    // 0xFFFFFFFF: every desktop (EWMH, _NET_WM_DESKTOP).
    const quint32 allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);

    // Add to the states already there (Qt keeps ours when it adds its own at
    // map time).
    const Reply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    bool hasSticky = false;
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(current.get()));
        const int count = xcb_get_property_value_length(current.get()) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            hasSticky = hasSticky || atoms[i] == sticky;
    }
    if (!hasSticky)
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_flush(c);
    return true;
}

bool compositorRunning()
{
    auto *native = x11();
    xcb_connection_t *c = native ? native->connection() : nullptr;
    if (!c)
        return false;
    Display *display = native->display();
    // Without an Xlib display, screen 0 is used, giving the selection _NET_WM_CM_S0.
    const int screen = display ? DefaultScreen(display) : 0;
    const xcb_atom_t selection = internAtom(c, "_NET_WM_CM_S" + QByteArray::number(screen));
    if (selection == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    // Any owner window means a compositor; NONE or a failed reply counts as none.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace lumadeck::X11WindowHints
