#pragma once

// Layout of one YBGraphView redraw, shared by the files that paint it.

#include "charts/GraphScale.h"
#include "charts/YBGraphView.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>

#include <algorithm>

namespace lumadeck {

// The integer part, kept in a range where the conversion is defined even for
// an absurd floor far outside the data.
inline int graphIntegerPart(float value)
{
    constexpr float kLimit = 1.0e7f;
    return int(std::clamp(value, -kLimit, kLimit));
}

// Scale and steps of one redraw. Positions are first worked out with the
// origin at the bottom left (values grow upwards) and turned into widget
// coordinates at the end.
struct YBGraphView::Geometry {
    qreal width = 0.0;
    qreal height = 0.0;
    GraphScale scale;
    float stepX = 0.0f;
    float stepY = 0.0f;
    int margin = 0;
    float floor = 0.0f; // minValue, when useMinValue
    bool useMinValue = true;
    bool revert = false;

    int upwardY(float value) const
    {
        const int y = useMinValue ? graphIntegerPart(std::max(value, floor) * stepY) + margin
                                  : graphIntegerPart((value - scale.min) * stepY) + margin;
        return revert ? graphIntegerPart(float(height)) - y : y;
    }
    int x(int element) const { return graphIntegerPart(float(element) * stepX); }
    QPointF toWidget(qreal x, qreal upward) const { return QPointF(x, height - upward); }
};

// What one graph draws.
struct YBGraphView::Shape {
    struct Point {
        int element = 0;
        QPointF position; // widget coordinates
    };
    int graph = 0;
    QColor color;
    QList<QPolygonF> runs; // unbroken stretches of line
    QPolygonF fill;
    QList<Point> points;      // every drawable point (bullets)
    QList<Point> hoverPoints; // the points the hover test looks at
};

} // namespace lumadeck
