/*
 * Paints one bullet centred on a point, restoring the painter's pen, brush and render hints
 * afterwards.
 */
#include "charts/YBBullet.h"

#include <QPainter>

namespace lumadeck {

void YBBullet::drawAtPoint(QPainter &painter, QPointF point, bool highlighted) const
{
    // Size 6 with border 2 gives a 6-pixel box, or 10 when highlighted; a non-positive extent
    // draws nothing.
    const qreal extent = qreal(size) + (highlighted ? 2.0 * borderWidht : 0.0);
    if (extent <= 0.0)
        return;
    const QRectF box(point.x() - extent / 2.0, point.y() - extent / 2.0, extent, extent);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (borderWidht > 0)
        painter.setPen(QPen(borderColor, borderWidht));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (type == 0)
        painter.drawEllipse(box);
    else
        painter.drawRect(box);
    painter.restore();
}

} // namespace lumadeck
