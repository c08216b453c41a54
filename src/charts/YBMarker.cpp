/*
 * Lays out and paints a YBMarker call-out. boxForPoint() measures the title and places the box
 * relative to the point inside the given rectangle; drawAtPoint() builds a rounded box, joins a
 * pointer to it for type 0, and paints the shadow, border and text.
 */
#include "charts/YBMarker.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {
constexpr qreal kPadding = 4.0;
constexpr qreal kPointer = 6.0; // height of the pointer under the box
} // namespace

YBMarker::YBMarker()
    : font(u"Helvetica Neue"_s)
{
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    font.setBold(true);
}

QRectF YBMarker::boxForPoint(QPointF point, const QRectF &rect, const QString &title) const
{
    const QFontMetricsF metrics(font);
    // Text width plus padding and border on both sides: a 40-pixel title with border 2 gives 40 +
    // 2*(4+2) = 52.
    const qreal width = metrics.horizontalAdvance(title) + 2.0 * (kPadding + borderWidht);
    const qreal height = metrics.height() + 2.0 * (kPadding / 2.0 + borderWidht);
    qreal top = point.y() - kPointer - height;
    // A box that would stick out above the rectangle goes below the point instead.
    if (top < rect.top())
        top = point.y() + kPointer;
    // Centred on the point and clamped to the rectangle; the max keeps the range valid when the
    // box is wider than the rectangle.
    const qreal left = std::clamp(point.x() - width / 2.0, rect.left(), std::max(rect.left(), rect.right() - width));
    return QRectF(left, top, width, height);
}

void YBMarker::drawAtPoint(QPainter &painter, QPointF point, const QRectF &rect, const QString &title) const
{
    const QRectF box = boxForPoint(point, rect, title);
    QPainterPath shape;
    shape.addRoundedRect(box, 3.0, 3.0);
    if (type == 0) {
        // The pointer joins the box on the side that faces the point.
        const bool above = box.bottom() <= point.y();
        const qreal edge = above ? box.bottom() : box.top();
        // The pointer's base stays at least kPointer from the box ends, away from the rounded
        // corners.
        const qreal x = std::clamp(point.x(), box.left() + kPointer, box.right() - kPointer);
        QPainterPath pointer;
        pointer.moveTo(x - kPointer / 2.0, edge);
        pointer.lineTo(point.x(), above ? edge + kPointer : edge - kPointer);
        pointer.lineTo(x + kPointer / 2.0, edge);
        pointer.closeSubpath();
        // United into one path so the border outlines box and pointer as a single shape.
        shape = shape.united(pointer);
    }
    // Saved and restored so the pen, brush, font and antialiasing do not leak into the view's
    // later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shadow)
        painter.fillPath(shape.translated(2.0, 2.0), QColor(0, 0, 0, 64));
    painter.setBrush(backgroundColor);
    if (borderWidht > 0)
        painter.setPen(QPen(borderColor, borderWidht));
    else
        painter.setPen(Qt::NoPen);
    painter.drawPath(shape);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(box, Qt::AlignCenter, title);
    painter.restore();
}

} // namespace lumadeck
