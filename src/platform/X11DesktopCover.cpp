/*
 * Stacks a window between the desktop window and normal windows on X11, using Qt's xcb connection.
 * prepare writes EWMH hints that a window manager reads at map time: all desktops, plus the
 * sticky, skip-taskbar, skip-pager and below states merged into the states the window already has.
 * keepAboveDesktop does nothing when a window manager announces itself on the root window.
 * Otherwise it restacks the window directly against the topmost top-level window of desktop type.
 * Calls return false when there is no X11 connection, or when a needed atom or reply is missing.
 */
#include "platform/X11DesktopCover.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace lumadeck::X11DesktopCover {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    // Null when there is no application or it does not run on X11, which makes every public call
    // return false.
    auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    // only_if_exists is 0, so the server creates a missing atom; NONE comes back only when the
    // reply fails.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_atom_t> atoms(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    QList<xcb_atom_t> list;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            list << values[i];
    }
    return list;
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

bool prepare(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    // Creates the native window if needed, so that winId names a real X window.
    window->create();
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t desktop = atom(c, QByteArrayLiteral("_NET_WM_DESKTOP"));
    const xcb_atom_t state = atom(c, QByteArrayLiteral("_NET_WM_STATE"));
    if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE)
        return false;
    // 0xFFFFFFFF: every desktop.
    const quint32 allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Existing states are kept, missing ones are appended, and the merged list replaces the
    // property. For example, a window that already has sticky gains three more states, not a
    // second sticky.
    QList<xcb_atom_t> states = atoms(c, id, state);
    for (const char *name :
         {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_BELOW"}) {
        const xcb_atom_t wanted = atom(c, QByteArray(name));
        if (wanted != XCB_ATOM_NONE && !states.contains(wanted))
            states << wanted;
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.constData());
    xcb_flush(c);
    return true;
}

bool keepAboveDesktop(QWindow *window)
{
    xcb_connection_t *c = connection();
    // Unlike prepare, this does not create the native window; without one it returns false.
    if (!c || !window || !window->handle())
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(c, id);
    if (root == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t check = atom(c, QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK"));
    const Reply<xcb_get_property_reply_t> manager(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A non-empty _NET_SUPPORTING_WM_CHECK on the root means a window manager is running.
    if (manager && xcb_get_property_value_length(manager.get()) > 0)
        return true;

    // No window manager: the top-level windows are the root's children,
    // bottom first.
    const xcb_atom_t type = atom(c, QByteArrayLiteral("_NET_WM_WINDOW_TYPE"));
    const xcb_atom_t desktopType = atom(c, QByteArrayLiteral("_NET_WM_WINDOW_TYPE_DESKTOP"));
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    xcb_window_t sibling = XCB_WINDOW_NONE;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        // Each later match overwrites sibling, so the topmost desktop window wins.
        for (int i = 0; i < count; ++i) {
            if (children[i] != id && atoms(c, children[i], type).contains(desktopType))
                sibling = children[i];
        }
    }
    if (sibling != XCB_WINDOW_NONE) {
        const quint32 values[] = {sibling, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        // Below with no sibling puts the window at the bottom of the whole stack.
        const quint32 values[] = {XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(c);
    return true;
}

} // namespace lumadeck::X11DesktopCover
