/*
 * Translates a Qt key and modifiers into the X keysym and core modifier mask that a passive grab
 * needs. Function keys are computed from F1, letters and Latin-1 characters from the codes they
 * share with their keysyms, and the remaining keys are looked up in a fixed table. Any other key
 * maps to 0.
 */
#include "platform/X11KeyMapping.h"

#include <xcb/xproto.h>

#include <array>
#include <utility>

namespace lumadeck::X11KeyMapping {

namespace {

// Keysym values from X11/keysymdef.h and X11/XF86keysym.h.
constexpr std::array<std::pair<Qt::Key, quint32>, 34> kSpecialKeys{{
    {Qt::Key_Escape, 0xff1b},
    {Qt::Key_Tab, 0xff09},
    {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Return, 0xff0d},
    {Qt::Key_Enter, 0xff8d},
    {Qt::Key_Insert, 0xff63},
    {Qt::Key_Delete, 0xffff},
    {Qt::Key_Pause, 0xff13},
    {Qt::Key_Print, 0xff61},
    {Qt::Key_SysReq, 0xff15},
    {Qt::Key_Home, 0xff50},
    {Qt::Key_End, 0xff57},
    {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},
    {Qt::Key_Right, 0xff53},
    {Qt::Key_Down, 0xff54},
    {Qt::Key_PageUp, 0xff55},
    {Qt::Key_PageDown, 0xff56},
    {Qt::Key_Menu, 0xff67},
    {Qt::Key_Help, 0xff6a},
    {Qt::Key_VolumeDown, 0x1008ff11},
    {Qt::Key_VolumeMute, 0x1008ff12},
    {Qt::Key_VolumeUp, 0x1008ff13},
    {Qt::Key_MediaPlay, 0x1008ff14},
    {Qt::Key_MediaStop, 0x1008ff15},
    {Qt::Key_MediaPrevious, 0x1008ff16},
    {Qt::Key_MediaNext, 0x1008ff17},
    {Qt::Key_MediaPause, 0x1008ff31},
    {Qt::Key_HomePage, 0x1008ff18},
    {Qt::Key_LaunchMail, 0x1008ff19},
    {Qt::Key_Search, 0x1008ff1b},
    {Qt::Key_Calculator, 0x1008ff1d},
    {Qt::Key_Space, 0x20},
    {Qt::Key_Backtab, 0xff09},
}};

constexpr quint32 kKeysymF1 = 0xffbe;

} // namespace

quint32 keysym(Qt::Key key)
{
    const int code = int(key);
    // F1 to F35 are consecutive in both numberings; for example, Qt::Key_F3 gives 0xffbe + 2 =
    // 0xffc0.
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        return kKeysymF1 + quint32(code - Qt::Key_F1);
    // Printable Latin-1 keys share their code with their keysym.
    if (code >= Qt::Key_A && code <= Qt::Key_Z)
        return quint32(code) + 0x20;
    // Like A to Z above, these shift by 0x20 to the lower-case letter; for example, 0xc9 becomes
    // 0xe9.
    if (code >= 0xc0 && code <= 0xde && code != 0xd7) // upper-case Latin-1 letters, not the multiplication sign
        return quint32(code) + 0x20;
    // Space (0x20) is left out of this range and falls through to the table, whose entry gives the
    // same value.
    if ((code > 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff))
        return quint32(code);
    // Linear search; the first entry with a matching key decides.
    for (const auto &[qtKey, sym] : kSpecialKeys) {
        if (qtKey == key)
            return sym;
    }
    return 0;
}

// Keypad, group switch and any other modifier add no bit, so only these four reach the grab.
quint16 modifierMask(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace lumadeck::X11KeyMapping
