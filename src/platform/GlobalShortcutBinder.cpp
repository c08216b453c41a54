#include "platform/GlobalShortcutBinder.h"

#include "platform/NullShortcutBinder.h"
#include "platform/X11ShortcutBinder.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace lumadeck {

std::unique_ptr<GlobalShortcutBinder> GlobalShortcutBinder::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr) {
        // The grab goes on the root of the first screen: Qt runs one X
        // screen spanning all monitors, as every current desktop does.
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        if (roots.rem > 0)
            return std::make_unique<X11ShortcutBinder>(connection, roots.data->root);
    }
    return std::make_unique<NullShortcutBinder>();
}

} // namespace lumadeck
