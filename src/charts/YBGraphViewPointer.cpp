/*
 * Tracks the pointer over a YBGraphView and turns it into markers for nearby points. Every pointer
 * event records the position, calls placeMarkerViews() and asks for a repaint; paintMarkers() then
 * draws a call-out for each hovered point that got no widget from the data source. Both rely on
 * hoveredPoints(), which rebuilds the shapes for the current size and keeps the hover points
 * infoForPoint() accepts. A click toggles m_enableMarker, and leaving the widget sets
 * m_hideMarker, which empties the hover set.
 */
#include "charts/YBGraphView.h"

#include "charts/YBGraphViewGeometry.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Pointer tracking: the hover test, the markers and the data source's
// marker views.

namespace lumadeck {

std::optional<YBPointInfo> YBGraphView::infoForPoint(QPoint point, int graphIndex, int elementIndex) const
{
    if (!m_mousePoint || m_hideMarker || graphIndex < 0 || graphIndex >= int(m_graphs.size()))
        return std::nullopt;
    const GraphValues &values = m_graphs[graphIndex];
    if (elementIndex < 0 || elementIndex >= int(values.size()) || !drawableGraphValue(values[elementIndex]))
        return std::nullopt;
    const Geometry g = geometryFor(size());
    // A point is hovered when the pointer is within half a horizontal step; with stepX 20 that
    // means |dx| < 10. Written as a negation, a not-a-number step also rejects.
    if (!(std::abs(float(m_mousePoint->x() - point.x())) < g.stepX / 2.0f))
        return std::nullopt;
    // With m_showMarkerNearPoint the pointer must also be within half a vertical step.
    if (m_showMarkerNearPoint && !(std::abs(float(m_mousePoint->y() - point.y())) < g.stepY / 2.0f))
        return std::nullopt;
    YBPointInfo info;
    info.x = point.x();
    info.y = point.y();
    info.graph = graphIndex;
    info.element = elementIndex;
    std::optional<QString> title;
    if (m_dataSource)
        title = m_dataSource->markerTitleForGraph(const_cast<YBGraphView *>(this), graphIndex, elementIndex);
    // Without a title from the data source the drawable value is written by valueText().
    info.title = title ? *title : valueText(double(*drawableGraphValue(values[elementIndex])));
    return info;
}

QList<YBPointInfo> YBGraphView::hoveredPoints() const
{
    QList<YBPointInfo> result;
    if (!m_mousePoint || m_hideMarker || m_series.isEmpty())
        return result;
    for (const Shape &shape : shapes(geometryFor(size()))) {
        for (const Shape::Point &p : shape.hoverPoints) {
            if (auto info = infoForPoint(p.position.toPoint(), shape.graph, p.element))
                result.append(*info);
        }
    }
    return result;
}

void YBGraphView::placeMarkerViews()
{
    // Views placed last time are hidden and forgotten first, so a point no longer hovered loses
    // its view; the views stay owned by the data source.
    for (const PlacedView &placed : std::as_const(m_markerViews)) {
        if (placed.view)
            placed.view->hide();
    }
    m_markerViews.clear();
    if (!m_showMarker || m_hideMarker || !m_enableMarker || !m_dataSource)
        return;
    for (const YBPointInfo &info : hoveredPoints()) {
        QWidget *view = m_dataSource->markerViewForGraph(this, info.graph, info.element);
        if (!view)
            continue;
        if (view->parentWidget() != this)
            view->setParent(this);
        // The view keeps its current size unless it has none yet, then takes its size hint.
        const QSize hint = view->size().isEmpty() ? view->sizeHint() : view->size();
        view->resize(hint);
        // Centred on the point but kept inside the widget: width 300, hint 80 and x 290 give 250,
        // clamped to 220.
        const int left = std::clamp(info.x - hint.width() / 2, 0, std::max(0, width() - hint.width()));
        // Placed above the point when it fits, otherwise with its top at the point.
        const int top = info.y - hint.height() >= 0 ? info.y - hint.height() : info.y;
        view->move(left, top);
        view->show();
        m_markerViews.append({view, info.graph, info.element});
    }
}

void YBGraphView::paintMarkers(QPainter &painter) const
{
    if (!m_showMarker || m_hideMarker || !m_enableMarker)
        return;
    for (const YBPointInfo &info : hoveredPoints()) {
        // Points that got a marker view draw no call-out.
        const bool hasView = std::any_of(m_markerViews.cbegin(), m_markerViews.cend(), [&](const PlacedView &p) {
            return p.view && p.graph == info.graph && p.element == info.element;
        });
        if (!hasView)
            m_marker.drawAtPoint(painter, QPointF(info.x, info.y), QRectF(rect()), info.title);
    }
}

void YBGraphView::enterEvent(QEnterEvent *event)
{
    m_hideMarker = false;
    m_mousePoint = event->position().toPoint();
    placeMarkerViews();
    update();
}

void YBGraphView::leaveEvent(QEvent *)
{
    m_hideMarker = true;
    placeMarkerViews();
    update();
}

void YBGraphView::mouseMoveEvent(QMouseEvent *event)
{
    m_mousePoint = event->position().toPoint();
    placeMarkerViews();
    update();
}

void YBGraphView::mousePressEvent(QMouseEvent *event)
{
    // A click switches the markers on or off and places the views again at once.
    m_enableMarker = !m_enableMarker;
    m_mousePoint = event->position().toPoint();
    placeMarkerViews();
    update();
}

} // namespace lumadeck
