#pragma once

#include <QByteArray>
#include <QString>

namespace lumadeck {

// The Qt platform Lumadeck asks for in the session it starts in.
//
// A Wayland client cannot place its own window at a screen edge without the
// layer-shell protocol, which Qt 6.4 does not offer. On a Wayland session
// Lumadeck therefore runs on XWayland (xcb), where the panel places itself
// and screen-edge activation works as on X11, unless the user chose a
// platform with QT_QPA_PLATFORM.
struct SessionPlatform {
    // The value for QT_QPA_PLATFORM; empty: leave Qt's choice alone.
    QByteArray platform;
    // One line for the console about the choice; empty: nothing to say.
    QString notice;

    // From the session's WAYLAND_DISPLAY, DISPLAY and QT_QPA_PLATFORM.
    static SessionPlatform choose(const QByteArray &waylandDisplay, const QByteArray &display,
                                  const QByteArray &qpaPlatform);
    // From this process's environment.
    static SessionPlatform fromEnvironment();
};

} // namespace lumadeck
