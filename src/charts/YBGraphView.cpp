/*
 * Draws a line graph from values pulled out of a data source. draw() copies the series names, the
 * value lists and the legend titles into the view. Each paint then derives a Geometry from the
 * current size and scale. From it, shapes() builds each graph's polylines, fill polygon, bullet
 * points and hover points. paintEvent paints them in layers: background, title watermark, grids,
 * graphs, legend, info line, markers, bottom marker and borders. Theme updates only restyle the
 * view: they animate the background and set the title and edge colours. The title outline is a
 * cached path that is rebuilt whenever the title or the widget size changes.
 */
#include "charts/YBGraphView.h"

#include "charts/GraphText.h"
#include "charts/YBGraphViewGeometry.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {

// Pixel size of the watermark title built by rebuildTitlePath.
constexpr int kTitlePixelSize = 22;

// The sans-serif style hint lets font matching pick a similar face when the named family is not
// installed.
QFont helveticaNeue(int pixelSize)
{
    QFont font(u"Helvetica Neue"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

YBGraphView::YBGraphView(QWidget *parent)
    : QWidget(parent)
    , m_formatter(decimalGraphText)
    , m_infoFont(helveticaNeue(12))
{
    // The widget font is the axis label font. The legend font starts from the application font
    // instead, at 11 pixels and bold.
    setFont(helveticaNeue(11));
    m_legendFont = QGuiApplication::font();
    m_legendFont.setPixelSize(11);
    m_legendFont.setBold(true);
    // Without tracking, move events would arrive only while a button is held, and hover markers
    // need every pointer move.
    setMouseTracking(true);
    setAccessibleName(tr("Graph"));
    updateAccessibleDescription();

    // Registers for later theme changes and also applies the current theme now, so the view is
    // styled from its first paint.
    observeThemeUpdate(this, [this] { applyTheme(*ThemeManager::shared()->theme()); });
    applyTheme(*ThemeManager::shared()->theme());
}

YBGraphView::~YBGraphView() = default;

// Indexes 0 to 9 map to fixed colours; any negative index or one from 10 up gets the same grey.
QColor YBGraphView::colorByIndex(int index)
{
    static constexpr std::array<std::array<int, 3>, 10> palette{{{1, 165, 218},
                                                                 {122, 184, 37},
                                                                 {202, 85, 43},
                                                                 {241, 182, 49},
                                                                 {129, 52, 79},
                                                                 {248, 255, 1},
                                                                 {176, 222, 9},
                                                                 {106, 249, 196},
                                                                 {178, 222, 255},
                                                                 {4, 210, 21}}};
    if (index < 0 || index >= int(palette.size()))
        return QColor(204, 204, 204);
    const auto &c = palette[std::size_t(index)];
    return QColor(c[0], c[1], c[2]);
}

// Clears first, so with no data source the series list stays empty and the next paint shows
// "Loading...". A graph whose values come back empty is dropped together with its legend, which
// keeps m_graphs and m_legends the same length. A missing legend title becomes an empty string.
void YBGraphView::draw()
{
    m_series.clear();
    m_graphs.clear();
    m_legends.clear();
    if (m_dataSource) {
        m_series = m_dataSource->seriesForGraphView(this);
        const int count = m_dataSource->numberOfGraphsInGraphView(this);
        for (int i = 0; i < count; ++i) {
            std::optional<GraphValues> values = m_dataSource->valuesForGraph(this, i);
            if (!values)
                continue;
            m_graphs.append(std::move(*values));
            m_legends.append(m_dataSource->legendTitleForGraph(this, i).value_or(QString()));
        }
    }
    updateAccessibleDescription();
    // Marker views are placed from the freshly loaded points, so this must follow the reload.
    placeMarkerViews();
    update();
}

void YBGraphView::applyTheme(const Theme &theme)
{
    animateBackgroundColor(theme.tintColor().toQColor(), kThemeAnimationMs);
    m_titleColor = theme.activeColor().withAlpha(0.2).toQColor();
    // Each border style gives the line colour; none makes the lines transparent, which paintGraphs
    // then skips.
    switch (theme.graphBorderStyle()) {
    case BorderStyle::none: m_edgeColor = Qt::transparent; break;
    case BorderStyle::lighter: m_edgeColor = theme.graphColor().tintedWithDarker(false, 1.0).toQColor(); break;
    case BorderStyle::darker: m_edgeColor = theme.graphColor().tintedWithDarker(true, 1.0).toQColor(); break;
    }
    update();
}

void YBGraphView::setTitle(const QString &title)
{
    m_title = title;
    rebuildTitlePath();
    setAccessibleName(title.isEmpty() ? tr("Graph") : title);
    update();
}

void YBGraphView::setBackgroundColor(const QColor &color)
{
    // Stops any theme fade first; otherwise its next frame would overwrite the colour set here.
    if (m_backgroundAnimation)
        m_backgroundAnimation->stop();
    applyBackgroundColor(color);
}

void YBGraphView::applyBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

// Colours are compared as RGBA so equal colours in different specs count as the same.
void YBGraphView::animateBackgroundColor(const QColor &color, int durationMs)
{
    const QColor target = color.toRgb();
    // Already fading to this target: the running fade is kept instead of being restarted.
    if (m_backgroundAnimation && m_backgroundAnimation->state() == QAbstractAnimation::Running &&
        m_backgroundAnimation->endValue().value<QColor>().rgba() == target.rgba())
        return;
    // Already showing the target: any fade heading elsewhere is stopped so it cannot move the
    // colour away.
    if (m_backgroundColor.rgba() == target.rgba()) {
        if (m_backgroundAnimation)
            m_backgroundAnimation->stop();
        return;
    }
    if (!m_backgroundAnimation) {
        // Created on first use and parented to the view, so Qt deletes it with the view.
        m_backgroundAnimation = new QVariantAnimation(this);
        connect(m_backgroundAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { applyBackgroundColor(value.value<QColor>()); });
    }
    m_backgroundAnimation->stop();
    // Starting from the colour shown now lets a fade retargeted halfway continue without a jump.
    m_backgroundAnimation->setStartValue(m_backgroundColor.toRgb());
    m_backgroundAnimation->setEndValue(target);
    // A negative duration is clamped to 0.
    m_backgroundAnimation->setDuration(std::max(durationMs, 0));
    m_backgroundAnimation->start();
}

void YBGraphView::setFormatter(Formatter formatter)
{
    // An empty function falls back to the decimal formatter, so valueText always has something to
    // call.
    m_formatter = formatter ? std::move(formatter) : Formatter(decimalGraphText);
    update();
}

void YBGraphView::setBullet(const std::optional<YBBullet> &bullet)
{
    m_bullet = bullet;
    update();
}

void YBGraphView::setMarker(const YBMarker &marker)
{
    m_marker = marker;
    update();
}

// Sets all four edges at once; each flag chooses one edge strip.
void YBGraphView::borderLeft(bool left, bool top, bool right, bool bottom)
{
    m_borderLeft = left;
    m_borderTop = top;
    m_borderRight = right;
    m_borderBottom = bottom;
    update();
}

YBGraphView::Geometry YBGraphView::geometryFor(QSizeF size) const
{
    Geometry g;
    g.width = size.width();
    g.height = size.height();
    g.scale = computeGraphScale(m_graphs, m_scaleOptions);
    // The info margin is reserved at both the top and the bottom of the plotting height.
    g.margin = m_drawInfo ? kInfoMargin : 0;
    g.floor = m_scaleOptions.minValue;
    g.useMinValue = m_scaleOptions.useMinValue;
    g.revert = m_isRevert;
    // One series name (or none) leaves no interval to divide the width into;
    // the step is then the whole width.
    const auto intervals = float(std::max<qsizetype>(m_series.size() - 1, 1));
    // For example, five series names over 200 pixels give four intervals, so stepX is 50.
    g.stepX = float(g.width) / intervals;
    // An empty range (every value at the floor, such as an idle network) has
    // no height to divide: the step is 0 and the line lies on the bottom
    // edge.
    const float range = g.useMinValue ? g.scale.max : g.scale.max - g.scale.min;
    // Height 100, margin 20 and range 100 give (100 − 40) / 100 = 0.6 pixels per unit.
    const float step = (float(g.height) - 2.0f * float(g.margin)) / range;
    g.stepY = range > 0.0f && std::isfinite(step) ? step : 0.0f;
    return g;
}

GraphScale YBGraphView::scale() const
{
    // The scale is recomputed from the loaded graphs on each call; nothing is cached.
    return computeGraphScale(m_graphs, m_scaleOptions);
}

float YBGraphView::stepX() const
{
    return geometryFor(size()).stepX;
}

float YBGraphView::stepY() const
{
    return geometryFor(size()).stepY;
}

QList<YBGraphView::Shape> YBGraphView::shapes(const Geometry &g) const
{
    QList<Shape> result;
    result.reserve(m_graphs.size());
    for (int i = 0; i < int(m_graphs.size()); ++i) {
        const GraphValues &values = m_graphs[i];
        Shape shape;
        shape.graph = i;
        std::optional<QColor> color;
        if (m_dataSource)
            color = m_dataSource->colorForGraph(const_cast<YBGraphView *>(this), i);
        shape.color = color.value_or(colorByIndex(i));
        const int count = int(values.size());
        if (count == 1) {
            // A single value has no segment: only its bullet, at the centre.
            if (const auto v = drawableGraphValue(values[0])) {
                const QPointF p = g.toWidget(graphIntegerPart(float(g.width) / 2.0f), g.upwardY(*v));
                shape.points.append({0, p});
            }
        } else if (count > 1) {
            QList<QPoint> kept; // start points of the drawn segments, upward y
            std::optional<QPoint> lastEnd;
            bool joined = false; // the previous segment ends where this one starts
            // Every drawable value becomes a bullet point. A segment is added only when value j
            // and value j+1 are both drawable, so an undrawable value splits the line into
            // separate runs. For values 1, NaN, 3, 4 the points are elements 0, 2 and 3, there is
            // one run from 2 to 3, and the hover points are 2 and 3.
            for (int j = 0; j < count; ++j) {
                const auto v = drawableGraphValue(values[j]);
                if (!v) {
                    joined = false;
                    continue;
                }
                const QPoint p(g.x(j), g.upwardY(*v));
                shape.points.append({j, g.toWidget(p.x(), p.y())});
                if (j == count - 1)
                    break;
                const auto next = drawableGraphValue(values[j + 1]);
                if (!next) {
                    joined = false;
                    continue;
                }
                const QPoint q(g.x(j + 1), g.upwardY(*next));
                // The first segment, or one that follows a gap, opens a new polyline; otherwise
                // the end point extends the current one.
                if (!joined)
                    shape.runs.append(QPolygonF{g.toWidget(p.x(), p.y())});
                shape.runs.last().append(g.toWidget(q.x(), q.y()));
                joined = true;
                kept.append(p);
                lastEnd = q;
                shape.hoverPoints.append({j, g.toWidget(p.x(), p.y())});
            }
            // The loop breaks at the last value before adding it as a hover point, so it is added
            // here if drawable.
            if (drawableGraphValue(values[count - 1]))
                shape.hoverPoints.append(shape.points.last());
            // Built only when at least one segment exists. The polygon follows the segment start
            // points, then the last end point, then goes down to the bottom margin at the last
            // end, at the first start and at x 0. Across gaps it joins the kept points directly.
            // raised lifts any point below the margin onto it.
            if (m_fillGraph && lastEnd) {
                auto raised = [&g](int x, int y) { return g.toWidget(x, std::max(y, g.margin)); };
                for (const QPoint &p : std::as_const(kept))
                    shape.fill.append(raised(p.x(), p.y()));
                shape.fill.append(raised(lastEnd->x(), lastEnd->y()));
                shape.fill.append(raised(lastEnd->x(), g.margin));
                shape.fill.append(raised(kept.first().x(), g.margin));
                shape.fill.append(raised(0, g.margin));
            }
        }
        result.append(std::move(shape));
    }
    return result;
}

QString YBGraphView::valueText(double value) const
{
    return m_formatter(value);
}

void YBGraphView::rebuildTitlePath()
{
    // Cleared first, so an empty title leaves an empty path, and paintEvent then skips the title.
    m_titlePath = QPainterPath();
    if (m_title.isEmpty())
        return;
    QFont font = QGuiApplication::font();
    font.setPixelSize(kTitlePixelSize);
    const QFontMetricsF metrics(font);
    const qreal x = (width() - metrics.horizontalAdvance(m_title)) / 2.0;
    // The baseline sits 4 pixels above the middle of a line box centred in
    // the view, so the capitals straddle the middle.
    const qreal upwardBaseline = (height() - metrics.height()) / 2.0 + 4.0;
    // addText takes a widget y, so the upward baseline is flipped. For example, height 100 and a
    // line height of 26 give an upward baseline of 41, drawn at y 59.
    m_titlePath.addText(QPointF(x, height() - upwardBaseline), font, m_title);
}

void YBGraphView::updateAccessibleDescription()
{
    if (m_series.isEmpty()) {
        setAccessibleDescription(tr("Loading..."));
        return;
    }
    std::optional<float> latest;
    if (!m_graphs.isEmpty()) {
        // Scans the first graph backwards, skipping undrawable values, to find the newest value
        // that can be drawn.
        for (auto it = m_graphs.first().crbegin(); it != m_graphs.first().crend() && !latest; ++it)
            latest = drawableGraphValue(*it);
    }
    if (!latest) {
        setAccessibleDescription(tr("Line graph, no values yet"));
        return;
    }
    // Percentages are rounded to a whole number, so 42.6 reads "43%"; other values go through the
    // formatter.
    const QString value = m_scaleOptions.isPercentage ? QString::number(qRound(*latest)) + u'%' : valueText(*latest);
    setAccessibleDescription(tr("Line graph, latest value %1").arg(value));
}

void YBGraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Clipping keeps fills, bullets and text inside the view's bounds.
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_backgroundColor);

    if (m_titleColor.isValid() && !m_titlePath.isEmpty())
        painter.fillPath(m_titlePath, m_titleColor);

    if (m_series.isEmpty()) {
        // A 100-pixel box centred in the view, used until the data source has given at least one
        // series name.
        const QRectF box(width() / 2.0 - 50.0, height() / 2.0 - 50.0, 100.0, 100.0);
        painter.setPen(m_textColor);
        painter.setFont(m_infoFont);
        painter.drawText(box, Qt::AlignCenter, tr("Loading..."));
        return;
    }

    // One geometry and one set of shapes are computed per paint and shared by every layer drawn
    // below.
    const Geometry g = geometryFor(size());
    const QList<Shape> graphShapes = shapes(g);
    if (m_drawGridY || m_drawAxesY)
        paintGridY(painter, g);
    if (m_drawGridX || m_drawAxesX)
        paintGridX(painter, g);
    paintGraphs(painter, graphShapes);
    if (m_drawLegend)
        paintLegend(painter);
    if (m_drawInfo) {
        painter.setPen(m_textColor);
        painter.setFont(m_infoFont);
        painter.drawText(QRectF(0, 0, width(), kInfoMargin), Qt::AlignCenter, m_info);
    }
    paintMarkers(painter);
    if (m_drawBottomMarker)
        paintBottomMarker(painter);
    paintBorders(painter);
}

void YBGraphView::paintGraphs(QPainter &painter, const QList<Shape> &graphShapes) const
{
    // Hover state counts only when active bullets are on and markers are enabled by click;
    // otherwise no point is treated as hovered.
    const QList<YBPointInfo> hoveredInfo = m_activeBullet && m_enableMarker ? hoveredPoints() : QList<YBPointInfo>();
    auto isHovered = [&hoveredInfo](int graph, int element) {
        return std::any_of(hoveredInfo.cbegin(), hoveredInfo.cend(),
                           [&](const YBPointInfo &p) { return p.graph == graph && p.element == element; });
    };
    for (const Shape &shape : graphShapes) {
        // Lines are skipped when the edge colour is invalid or fully transparent, or when the line
        // width is not positive.
        if (m_edgeColor.isValid() && m_edgeColor.alpha() > 0 && m_lineWidth > 0.0) {
            QPen pen(m_edgeColor, m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            for (const QPolygonF &run : shape.runs)
                painter.drawPolyline(run);
        }
        // The fill goes over the lower half of the line, as the line was
        // drawn first.
        if (shape.fill.size() >= 3) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(shape.color);
            painter.drawPolygon(shape.fill);
        }
        if (!m_bullet)
            continue;
        YBBullet bullet = *m_bullet;
        // Bullets always take the palette colour by graph index, even when the data source gave
        // the fill a different colour.
        bullet.color = colorByIndex(shape.graph);
        const bool single = m_graphs[shape.graph].size() == 1;
        for (const Shape::Point &p : shape.points) {
            const bool hovered = isHovered(shape.graph, p.element);
            // A single-value graph, or any graph when drawBullets is set, gets a bullet at every
            // point, enlarged when hovered. Otherwise only hovered points get a bullet, at normal
            // size.
            if (single || m_drawBullets)
                bullet.drawAtPoint(painter, p.position, hovered);
            else if (hovered)
                bullet.drawAtPoint(painter, p.position, false);
        }
    }
}

void YBGraphView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laid-out widgets get their size after the title was set; keep it
    // centred.
    rebuildTitlePath();
    placeMarkerViews();
}

} // namespace lumadeck
