/*
 * Binding an empty sequence succeeds and clears the error; any other sequence fails with a
 * message.
 */
#include "platform/NullShortcutBinder.h"

namespace lumadeck {

bool NullShortcutBinder::bind(const QKeySequence &shortcut)
{
    if (shortcut.isEmpty()) {
        m_error.clear();
        return true;
    }
    m_error = tr("Global shortcuts are not available on this desktop.");
    return false;
}

} // namespace lumadeck
