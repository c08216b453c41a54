#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace lumadeck {

// The dot a YBGraphView draws on a data point: a disc (type 0) or a square
// (any other type) of `size` pixels in `color`, ringed by `borderWidht`
// pixels of `borderColor`. A highlighted bullet is drawn larger by its
// border width on every side.
class YBBullet final
{
public:
    QColor color = Qt::black;
    QColor borderColor = Qt::white;
    int size = 6;
    int borderWidht = 2;
    int type = 0;
    bool isHighlighted = false;

    void drawAtPoint(QPainter &painter, QPointF point) const { drawAtPoint(painter, point, isHighlighted); }
    void drawAtPoint(QPainter &painter, QPointF point, bool highlighted) const;
};

} // namespace lumadeck
