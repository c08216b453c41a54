#include "app/SessionPlatform.h"

#include <QCoreApplication>

namespace lumadeck {

SessionPlatform SessionPlatform::choose(const QByteArray &waylandDisplay, const QByteArray &display,
                                        const QByteArray &qpaPlatform)
{
    // Qt treats an empty QT_QPA_PLATFORM as unset, and so do we.
    if (waylandDisplay.isEmpty() || !qpaPlatform.isEmpty())
        return {};
    if (display.isEmpty()) {
        // No XWayland to run on: staying on Wayland is the only way to start.
        return {{},
                QCoreApplication::translate(
                    "SessionPlatform", "Lumadeck: Wayland session without XWayland (DISPLAY is not set): the panel "
                                       "cannot place itself at the screen edge; bind a key to lumadeck --toggle.")};
    }
    return {QByteArrayLiteral("xcb"),
            QCoreApplication::translate("SessionPlatform",
                                        "Lumadeck: Wayland session: running on XWayland (xcb), where the panel can "
                                        "place itself at the screen edge; set QT_QPA_PLATFORM to override.")};
}

SessionPlatform SessionPlatform::fromEnvironment()
{
    return choose(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"));
}

} // namespace lumadeck
