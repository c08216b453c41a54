#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace lumadeck {

// The call-out a YBGraphView shows above a hovered point: the title in a box
// with a pointer down to the point (type 0) or a plain box (any other type),
// optionally with a drop shadow. The box is kept inside the given rectangle
// and goes below the point when there is no room above it.
class YBMarker final
{
public:
    YBMarker();

    QFont font;
    QColor textColor = Qt::black;
    QColor backgroundColor = Qt::white;
    QColor borderColor = Qt::black;
    int borderWidht = 2;
    int type = 0;
    bool shadow = false;

    // The box drawAtPoint() would draw (without pointer and shadow).
    QRectF boxForPoint(QPointF point, const QRectF &rect, const QString &title) const;
    void drawAtPoint(QPainter &painter, QPointF point, const QRectF &rect, const QString &title) const;
};

} // namespace lumadeck
