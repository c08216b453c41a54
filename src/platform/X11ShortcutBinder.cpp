/*
 * Binds one global shortcut by grabbing its keycodes on the root window, and turns the grabbed
 * presses into activated(). bind resolves the first key of the sequence to every keycode that
 * produces its keysym and builds the lock variants of its modifier mask. It grabs each keycode
 * with each variant and keeps the result only when every grab succeeds. The native event filter
 * consumes matching presses and releases and drops key repeats. After a keyboard mapping change it
 * binds the same shortcut again, because grabs are tied to keycodes.
 */
#include "platform/X11ShortcutBinder.h"

#include "platform/X11KeyMapping.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcShortcut, "lumadeck.shortcut")

namespace lumadeck {

namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;
// The modifiers a shortcut is made of; locks and pointer buttons are not.
constexpr quint16 kShortcutModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

} // namespace

X11ShortcutBinder::X11ShortcutBinder(xcb_connection_t *connection, xcb_window_t root, QObject *parent)
    : GlobalShortcutBinder(parent)
    , m_connection(connection)
    , m_root(root)
    , m_keySymbols(xcb_key_symbols_alloc(connection))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ShortcutBinder::~X11ShortcutBinder()
{
    // At application shutdown the instance may already be gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    ungrab();
    xcb_key_symbols_free(m_keySymbols);
}

bool X11ShortcutBinder::bind(const QKeySequence &shortcut)
{
    // Old grabs and state are dropped first, so a failed bind leaves no shortcut, and an empty
    // sequence simply unbinds and counts as success.
    ungrab();
    m_shortcut = QKeySequence();
    m_error.clear();
    m_pressed = false;
    if (shortcut.isEmpty())
        return true;

    if (xcb_connection_has_error(m_connection)) {
        m_error = tr("The connection to the display has failed.");
        return false;
    }
    // Only the first combination of a multi-key sequence is used.
    const QKeyCombination combination = shortcut[0];
    const xcb_keysym_t keysym = X11KeyMapping::keysym(combination.key());
    m_keycodes = keysym == 0 ? QList<xcb_keycode_t>() : keycodes(keysym);
    if (m_keycodes.isEmpty()) {
        m_error = tr("This key cannot be used for a global shortcut.");
        return false;
    }
    m_modifiers = X11KeyMapping::modifierMask(combination.keyboardModifiers());
    const quint16 numLock = numLockMask();
    // Each lock changes the state the server compares, so each variant is grabbed too. For
    // example, Control (0x04) with Num Lock on Mod2 (0x10) gives 0x04, 0x06, 0x14 and 0x16.
    m_variants = {m_modifiers, quint16(m_modifiers | XCB_MOD_MASK_LOCK)};
    if (numLock != 0)
        m_variants << quint16(m_modifiers | numLock) << quint16(m_modifiers | numLock | XCB_MOD_MASK_LOCK);

    // ungrab releases the variants that did succeed, so the binding is all or nothing.
    if (!grab()) {
        ungrab();
        qCInfo(lcShortcut).noquote() << "Global shortcut"
                                     << QKeySequence(combination).toString(QKeySequence::PortableText)
                                     << "not bound:" << m_error;
        return false;
    }
    m_shortcut = QKeySequence(combination);
    return true;
}

bool X11ShortcutBinder::grab()
{
    // All grabs are queued before the first check, and only the first error code is kept for the
    // message.
    QList<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t keycode : std::as_const(m_keycodes)) {
        for (const quint16 modifiers : std::as_const(m_variants))
            cookies << xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC);
    }
    quint8 failure = 0;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            if (failure == 0)
                failure = error->error_code;
            std::free(error);
        }
    }
    if (failure == 0)
        return true;
    m_error = failure == XCB_ACCESS ? tr("This shortcut is used by another program.")
                                    : tr("The shortcut could not be set (X error %1).").arg(failure);
    return false;
}

void X11ShortcutBinder::ungrab()
{
    // UngrabKey only ever releases this client's own grabs, so releasing a
    // variant that another client holds is harmless.
    for (const xcb_keycode_t keycode : std::as_const(m_keycodes)) {
        for (const quint16 modifiers : std::as_const(m_variants))
            xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
    }
    if (!m_keycodes.isEmpty())
        xcb_flush(m_connection);
    m_keycodes.clear();
    m_variants.clear();
}

QList<xcb_keycode_t> X11ShortcutBinder::keycodes(xcb_keysym_t keysym) const
{
    QList<xcb_keycode_t> result;
    // The returned list ends at XCB_NO_SYMBOL and may be null; duplicate keycodes are dropped.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_keySymbols, keysym);
    for (const xcb_keycode_t *code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
        if (!result.contains(*code))
            result << *code;
    }
    std::free(codes);
    return result;
}

quint16 X11ShortcutBinder::numLockMask() const
{
    const QList<xcb_keycode_t> numLockCodes = keycodes(kNumLockKeysym);
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    // Without the modifier map, Mod2 is assumed.
    if (!reply)
        return XCB_MOD_MASK_2;
    quint16 mask = 0;
    const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    const int length = xcb_get_modifier_mapping_keycodes_length(reply);
    // The map holds keycodes_per_modifier entries for each of the eight modifiers, and zero
    // entries are unused slots. Every row that holds a Num Lock keycode sets its bit. With no Num
    // Lock key the mask is 0, and bind grabs only two variants.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier && modifier * perModifier + i < length; ++i) {
            const xcb_keycode_t code = map[modifier * perModifier + i];
            if (code != 0 && numLockCodes.contains(code))
                mask |= quint16(1u << modifier);
        }
    }
    std::free(reply);
    return mask;
}

bool X11ShortcutBinder::isOurs(const xcb_key_press_event_t *event) const
{
    return event->event == m_root && m_keycodes.contains(event->detail);
}

bool X11ShortcutBinder::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // Masking 0x80 clears the flag that marks events sent by another client.
    switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS: {
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
        // Lock bits are masked off before the comparison, so only the exact combination matches; a
        // press with an extra modifier passes through.
        if (!isOurs(key) || (key->state & kShortcutModifiers) != m_modifiers)
            return false;
        // A held key repeats, either as presses without releases (Qt asks
        // the server for detectable auto-repeat) or as a release and a press
        // with the same time stamp. Only the first press counts.
        const bool repeat = m_pressed || key->time == m_lastRelease;
        m_pressed = true;
        if (!repeat)
            Q_EMIT activated();
        // Returning true consumes the event, repeats included.
        return true;
    }
    case XCB_KEY_RELEASE: {
        auto *key = reinterpret_cast<xcb_key_release_event_t *>(event);
        if (!isOurs(key))
            return false;
        // Releases need no modifier check: any release of a grabbed key ends the press.
        m_pressed = false;
        m_lastRelease = key->time;
        return true;
    }
    case XCB_MAPPING_NOTIFY: {
        // Grabs are made by keycode: after a keymap change the same keys may
        // sit elsewhere. Qt handles the event too, so it is not consumed.
        auto *mapping = reinterpret_cast<xcb_mapping_notify_event_t *>(event);
        xcb_refresh_keyboard_mapping(m_keySymbols, mapping);
        if (mapping->request != XCB_MAPPING_POINTER && !m_shortcut.isEmpty()) {
            // Copied because bind resets m_shortcut before it reads its argument again; passing
            // the member itself would make the sequence look empty.
            const QKeySequence current = m_shortcut;
            if (!bind(current))
                qCWarning(lcShortcut).noquote() << "Global shortcut lost after a keymap change:" << m_error;
        }
        return false;
    }
    default: return false;
    }
}

} // namespace lumadeck
