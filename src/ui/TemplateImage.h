#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace lumadeck {

// The panel's icons are template images: only their shape (alpha) counts,
// and they are drawn in whatever colour the view chooses, like the theme's
// control or detail colours.

// The icon ":/icons/<name>.svg" rendered at size (in device-independent
// pixels) for the given pixel ratio; null when there is no such icon.
QImage templateImage(const QString &name, QSize size, qreal devicePixelRatio = 1.0);

// Draws the image's shape into target in one colour.
void drawTemplate(QPainter &painter, const QRectF &target, const QImage &image, const QColor &color);

} // namespace lumadeck
