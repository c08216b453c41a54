#pragma once

#include <QtGlobal>
#include <qnamespace.h>

namespace lumadeck::X11KeyMapping {

// The X keysym that produces a Qt key, or 0 when the key has none that a
// global shortcut can use. Letters map to their lower-case keysym, the one
// every keymap lists first.
quint32 keysym(Qt::Key key);

// The core-protocol modifier mask of Shift, Control, Alt (Mod1) and Super
// (Mod4, Qt's Meta). Keypad and group switch play no part in a shortcut.
quint16 modifierMask(Qt::KeyboardModifiers modifiers);

} // namespace lumadeck::X11KeyMapping
