#pragma once

#include "platform/GlobalShortcutBinder.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace lumadeck {

// Global shortcut on X11: a passive key grab on the root window.
//
// The grab is made once for the combination itself and once more for each
// variant with Caps Lock and Num Lock on, as the server compares the whole
// modifier state and those locks would otherwise disable the shortcut. Every
// grab is checked: BadAccess means another client already holds that
// combination. Presses arrive through the application's native event filter,
// so the connection must be the one Qt reads events from.
// https://www.x.org/releases/current/doc/xproto/x11protocol.html#requests:GrabKey
class X11ShortcutBinder final : public GlobalShortcutBinder, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11ShortcutBinder)

public:
    // connection is not owned and must outlive the binder.
    X11ShortcutBinder(xcb_connection_t *connection, xcb_window_t root, QObject *parent = nullptr);
    ~X11ShortcutBinder() override;

    bool bind(const QKeySequence &shortcut) override;
    QKeySequence shortcut() const override { return m_shortcut; }
    QString errorString() const override { return m_error; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool grab();
    void ungrab();
    QList<xcb_keycode_t> keycodes(xcb_keysym_t keysym) const;
    // The modifier bit that Num Lock sets; it differs between keymaps.
    quint16 numLockMask() const;
    bool isOurs(const xcb_key_press_event_t *event) const;

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_key_symbols_t *m_keySymbols;
    QKeySequence m_shortcut;
    QList<xcb_keycode_t> m_keycodes;
    // The combination's modifiers and the lock variants grabbed with it.
    quint16 m_modifiers = 0;
    QList<quint16> m_variants;
    QString m_error;
    bool m_pressed = false;
    xcb_timestamp_t m_lastRelease = 0;
};

} // namespace lumadeck
