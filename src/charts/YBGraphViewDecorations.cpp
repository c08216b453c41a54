/*
 * Paints the optional decorations around a YBGraphView's graphs: horizontal grid lines with value
 * labels, dashed vertical lines with series labels, the legend, a bottom label box and one-pixel
 * borders. The two grid painters take the Geometry of the current redraw, so their lines share the
 * steps and bottom margin of the graph shapes. The legend, bottom marker and borders work from the
 * widget size alone. Each painter checks the view's own flags to decide what to draw, and sets its
 * own font and pen first.
 */
#include "charts/YBGraphView.h"

#include "charts/YBGraphViewGeometry.h"

#include "charts/GraphText.h"
#include "core/Color.h"

#include <QFontMetricsF>
#include <QPainter>

// The optional extras around the graphs: grid lines and axis labels, the
// legend, the bottom label box and the borders.

namespace lumadeck {

namespace {
constexpr int kGridLabelWidth = 50;
constexpr int kLabelHeight = 20;
constexpr int kAxisLabelWidth = 120;
constexpr int kLegendRowHeight = 30;
constexpr int kLegendSwatch = 10;
} // namespace

void YBGraphView::paintGridY(QPainter &painter, const Geometry &g) const
{
    const int count = m_scaleOptions.gridYCount;
    painter.setFont(font());
    for (int k = 0; k <= count; ++k) {
        const int y = graphIntegerPart(float(k) * g.scale.gridStep * g.stepY) + g.margin;
        if (m_drawGridY) {
            // Turned into widget rows by subtracting from the height; with the half-pixel offsets
            // the 1-pixel fill covers exactly the row starting at height - y.
            const qreal lineY = g.height - (y - 0.5);
            painter.fillRect(QRectF(0, lineY - 0.5, g.width, 1.0), Color::graphGridColor().toQColor());
        }
        // The bottom line (k = 0) gets no label.
        if (m_drawAxesY && k > 0) {
            QString text;
            if (m_scaleOptions.isPercentage)
                text = QString::number(k * 20) + u'%';
            else if (m_isByteData)
                text = byteCountGraphText(double(g.scale.min + float(k) * g.scale.gridStep));
            else
                text = valueText(double(g.scale.min + float(k) * g.scale.gridStep));
            // The label is right-aligned in a 50-pixel column and sits 5 pixels above its line.
            const QRectF box(0, g.height - (y + 5 + kLabelHeight), kGridLabelWidth, kLabelHeight);
            painter.setPen(m_textColor);
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
}

void YBGraphView::paintGridX(QPainter &painter, const Geometry &g) const
{
    const int count = int(m_series.size());
    QList<QPair<qreal, QString>> marks;
    // With fewer than two series names a single mark is centred; value(0) gives an empty name when
    // the list is empty.
    if (count < 2) {
        marks.append({g.width / 2.0, m_series.value(0)});
    } else {
        // Only the indexes axisLabelIndexes() returns get a mark, each at that element's x
        // position.
        for (int j : axisLabelIndexes(count))
            marks.append({qreal(g.x(j)), m_series[j]});
    }
    QPen dashed(Qt::black, 1.0);
    dashed.setDashPattern({6.0, 6.0});
    painter.setFont(font());
    for (const auto &[x, name] : std::as_const(marks)) {
        if (m_drawGridX) {
            painter.setPen(dashed);
            painter.drawLine(QPointF(x, 0), QPointF(x, g.height));
        }
        if (m_drawAxesX) {
            painter.setPen(m_textColor);
            // Each label is 120 pixels wide, centred on its line, in the bottom 20 pixels.
            const QRectF box(x - kAxisLabelWidth / 2.0, g.height - kLabelHeight, kAxisLabelWidth, kLabelHeight);
            painter.drawText(box, Qt::AlignCenter, name);
        }
    }
}

void YBGraphView::paintLegend(QPainter &painter) const
{
    const QFontMetricsF metrics(m_legendFont);
    qreal widest = 0.0;
    for (const QString &title : m_legends)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    // The text column starts where the widest title ends 10 pixels from the right edge, but never
    // left of 0.
    const qreal textLeft = std::max(0.0, width() - widest - 10.0);
    painter.setFont(m_legendFont);
    for (int n = 0; n < int(m_legends.size()); ++n) {
        const qreal top = 10.0 + n * kLegendRowHeight;
        // The swatch sits 5 pixels left of the text and takes colorByIndex(n), not the data
        // source's colour.
        painter.fillRect(QRectF(textLeft - kLegendSwatch - 5.0, top + 2.0, kLegendSwatch, kLegendSwatch),
                         colorByIndex(n));
        painter.setPen(m_textColor);
        const QRectF box(textLeft, top, widest + 1.0, metrics.height());
        // Titles are elided to the column width, which only shortens them when the column was
        // pushed against the left edge.
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_legends[n], Qt::ElideRight, box.width()));
    }
}

// The first series name in a box centred at the bottom, 8 pixels of padding each side; the border
// colour fills the box and the background colour draws the text.
void YBGraphView::paintBottomMarker(QPainter &painter) const
{
    const QString text = m_series.value(0);
    const QFontMetricsF metrics(m_marker.font);
    const qreal boxWidth = metrics.horizontalAdvance(text) + 16.0;
    const QRectF box((width() - boxWidth) / 2.0, height() - kLabelHeight, boxWidth, kLabelHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_marker.borderColor);
    painter.drawRect(box);
    painter.setPen(m_marker.backgroundColor);
    painter.setFont(m_marker.font);
    painter.drawText(box, Qt::AlignCenter, text);
}

void YBGraphView::paintBorders(QPainter &painter) const
{
    // Each enabled border is a 1-pixel line along that edge.
    const QColor color = Color::borderColor().toQColor();
    if (m_borderLeft)
        painter.fillRect(QRect(0, 0, 1, height()), color);
    if (m_borderTop)
        painter.fillRect(QRect(0, 0, width(), 1), color);
    if (m_borderRight)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), color);
    if (m_borderBottom)
        painter.fillRect(QRect(0, height() - 1, width(), 1), color);
}

} // namespace lumadeck
