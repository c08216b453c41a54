#pragma once

#include <QPoint>

namespace lumadeck {

// Where the pointer is, in global coordinates. The mouse hook asks it on
// every poll; tests give positions of their own.
class PointerSource
{
public:
    virtual ~PointerSource() = default;
    virtual QPoint position() const = 0;
};

// The real pointer, through QCursor (one round trip to the X server).
class CursorPointerSource final : public PointerSource
{
public:
    QPoint position() const override;
};

} // namespace lumadeck
