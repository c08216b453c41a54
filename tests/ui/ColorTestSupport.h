#pragma once

#include "core/Color.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>

// Readable colours in failure output, and colours compared at the 8-bit
// precision of a rendered pixel.
namespace lumadeck {

inline char *toString(const Color &c)
{
    return qstrdup(QStringLiteral("Color(%1, %2, %3, %4)")
                       .arg(double(c.red()))
                       .arg(double(c.green()))
                       .arg(double(c.blue()))
                       .arg(double(c.alpha()))
                       .toUtf8()
                       .constData());
}

namespace test {

// Colours as 8-bit ARGB text, the precision of a rendered pixel.
inline QString argb(const QColor &c)
{
    return c.name(QColor::HexArgb);
}
inline QString argb(const Color &c)
{
    return argb(c.toQColor());
}
inline QString pixel(const QImage &image, int x, int y)
{
    return argb(image.pixelColor(x, y));
}

} // namespace test
} // namespace lumadeck
