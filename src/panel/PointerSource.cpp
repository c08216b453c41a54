/*
 * Supplies the live global pointer position to the mouse hook by asking QCursor on every call.
 */
#include "panel/PointerSource.h"

#include <QCursor>

namespace lumadeck {

QPoint CursorPointerSource::position() const
{
    return QCursor::pos();
}

} // namespace lumadeck
