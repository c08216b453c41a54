#pragma once

#include "charts/GraphScale.h"
#include "charts/YBBullet.h"
#include "charts/YBGraphViewDataSource.h"
#include "charts/YBMarker.h"
#include "charts/YBPointInfo.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace lumadeck {

class Theme;

// A line graph of one or more value series from a data source
// (YBGraphViewDataSource): the area under each line filled in the graph's
// colour, the line in edgeColor, and behind it a watermark title drawn as a
// glyph outline. Optional extras (all off by default): axis labels, dashed
// and plain grid lines, a legend, an information line, bullets on the
// points, hover markers, a bottom label box and edge borders.
//
// Use:
//   auto *graph = new YBGraphView(parent);
//   graph->setDataSource(pane);      // not owned; must outlive the view
//   graph->setBullet(std::nullopt);  // no dots on the points
//   graph->setMinValue(0);
//   graph->setPercentage(true);      // scale 0..100 (more if a value exceeds it)
//   graph->setTitle(u"CPU"_s);
//   ...after every sample: graph->draw();
//
// The view follows the theme by itself: at creation and on every
// "themeUpdate" it takes ThemeManager::shared()->theme() and animates its
// background to the theme's tintColor (0.1 s), sets titleColor to the
// activeColor at alpha 0.2 and edgeColor from graphBorderStyle (the graph
// colour tinted lighter or darker at alpha 1, or clear). The fill colour of
// each graph is asked from the data source at every repaint, so a pane that
// answers with the theme's graphColor needs no theme handling of its own.
//
// Geometry: values grow upwards from the bottom edge; the first value sits on
// the left edge and the last series name's position on the right edge. The
// scale runs from the floor (minValue) to the largest value rounded up to a
// multiple of roundGridYTo (percentages: at least 100). When the range is
// empty (every value 0) the line lies along the bottom edge. Nothing is drawn
// outside the view's bounds.
//
// Until the data source has given at least one series name and draw() was
// called, the view shows "Loading..."; with one value a graph shows only a
// bullet (none when bullet is unset); from two values on, the line and fill.
class YBGraphView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(YBGraphView)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor edgeColor READ edgeColor WRITE setEdgeColor)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    using Formatter = std::function<QString(double)>;

    static constexpr int kInfoMargin = 20;
    static constexpr int kThemeAnimationMs = 100;

    explicit YBGraphView(QWidget *parent = nullptr);
    ~YBGraphView() override;

    // Reloads series, values and legend titles from the data source and
    // schedules a repaint. The owner calls it after every new sample.
    void draw();

    // Applies the look of a theme (see the class comment).
    void applyTheme(const Theme &theme);

    // Default graph colours by index; 204, 204, 204 beyond the tenth.
    static QColor colorByIndex(int index);

    YBGraphViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(YBGraphViewDataSource *dataSource) { m_dataSource = dataSource; }

    // The watermark. Setting it rebuilds titlePath(), centred in the view
    // (and again whenever the view is resized); it also becomes the
    // accessible name.
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QPainterPath titlePath() const { return m_titlePath; }
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color) { setAndUpdate(m_titleColor, color); }

    // Colour of the lines; invalid (the default) draws none.
    QColor edgeColor() const { return m_edgeColor; }
    void setEdgeColor(const QColor &color) { setAndUpdate(m_edgeColor, color); }
    // All text ("Loading...", labels, info, legend).
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { setAndUpdate(m_textColor, color); }
    // Painted under everything; black at creation.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // Moves the background to `color` over `durationMs`; nothing when it
    // already has that colour.
    void animateBackgroundColor(const QColor &color, int durationMs);

    // Scale.
    bool isPercentage() const { return m_scaleOptions.isPercentage; }
    void setPercentage(bool on) { setAndUpdate(m_scaleOptions.isPercentage, on); }
    bool useMinValue() const { return m_scaleOptions.useMinValue; }
    void setUseMinValue(bool on) { setAndUpdate(m_scaleOptions.useMinValue, on); }
    // The floor of the scale when useMinValue is set; smaller values are
    // drawn at it.
    float minValue() const { return m_scaleOptions.minValue; }
    void setMinValue(float value) { setAndUpdate(m_scaleOptions.minValue, value); }
    bool isRoundGridY() const { return m_scaleOptions.isRoundGridY; }
    void setRoundGridY(bool on) { setAndUpdate(m_scaleOptions.isRoundGridY, on); }
    int roundGridYTo() const { return m_scaleOptions.roundGridYTo; }
    void setRoundGridYTo(int step) { setAndUpdate(m_scaleOptions.roundGridYTo, step); }
    int gridYCount() const { return m_scaleOptions.gridYCount; }
    void setGridYCount(int count) { setAndUpdate(m_scaleOptions.gridYCount, count); }
    // Values grow downwards.
    bool isRevert() const { return m_isRevert; }
    void setRevert(bool on) { setAndUpdate(m_isRevert, on); }

    // Lines and fill.
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width) { setAndUpdate(m_lineWidth, width); }
    bool fillGraph() const { return m_fillGraph; }
    void setFillGraph(bool on) { setAndUpdate(m_fillGraph, on); }

    // Axes and grid. The axis label font is the widget's font().
    bool drawAxesX() const { return m_drawAxesX; }
    void setDrawAxesX(bool on) { setAndUpdate(m_drawAxesX, on); }
    bool drawAxesY() const { return m_drawAxesY; }
    void setDrawAxesY(bool on) { setAndUpdate(m_drawAxesY, on); }
    bool drawGridX() const { return m_drawGridX; }
    void setDrawGridX(bool on) { setAndUpdate(m_drawGridX, on); }
    bool drawGridY() const { return m_drawGridY; }
    void setDrawGridY(bool on) { setAndUpdate(m_drawGridY, on); }
    // Y labels as byte counts.
    bool isByteData() const { return m_isByteData; }
    void setByteData(bool on) { setAndUpdate(m_isByteData, on); }
    // Turns values into Y labels and marker titles.
    Formatter formatter() const { return m_formatter; }
    void setFormatter(Formatter formatter);

    // Information line: reserves kInfoMargin above and below the graph.
    bool drawInfo() const { return m_drawInfo; }
    void setDrawInfo(bool on) { setAndUpdate(m_drawInfo, on); }
    QString info() const { return m_info; }
    void setInfo(const QString &info) { setAndUpdate(m_info, info); }
    QFont infoFont() const { return m_infoFont; }
    void setInfoFont(const QFont &font) { setAndUpdate(m_infoFont, font); }

    bool drawLegend() const { return m_drawLegend; }
    void setDrawLegend(bool on) { setAndUpdate(m_drawLegend, on); }
    QFont legendFont() const { return m_legendFont; }
    void setLegendFont(const QFont &font) { setAndUpdate(m_legendFont, font); }

    // Bullets: std::nullopt draws none at all.
    const std::optional<YBBullet> &bullet() const { return m_bullet; }
    void setBullet(const std::optional<YBBullet> &bullet);
    bool drawBullets() const { return m_drawBullets; }
    void setDrawBullets(bool on) { setAndUpdate(m_drawBullets, on); }
    bool activeBullet() const { return m_activeBullet; }
    void setActiveBullet(bool on) { setAndUpdate(m_activeBullet, on); }

    // Hover markers.
    const YBMarker &marker() const { return m_marker; }
    void setMarker(const YBMarker &marker);
    bool showMarker() const { return m_showMarker; }
    void setShowMarker(bool on) { setAndUpdate(m_showMarker, on); }
    bool showMarkerNearPoint() const { return m_showMarkerNearPoint; }
    void setShowMarkerNearPoint(bool on) { setAndUpdate(m_showMarkerNearPoint, on); }
    // Toggled by a click; off hides markers and hover bullets.
    bool isMarkerEnabled() const { return m_enableMarker; }

    bool drawBottomMarker() const { return m_drawBottomMarker; }
    void setDrawBottomMarker(bool on) { setAndUpdate(m_drawBottomMarker, on); }

    // 1-pixel strips in the border colour along the chosen edges.
    void borderLeft(bool left, bool top, bool right, bool bottom);

    // What the last draw() loaded.
    const QStringList &series() const { return m_series; }
    const QList<GraphValues> &graphs() const { return m_graphs; }
    const QStringList &legends() const { return m_legends; }

    // The scale and steps for the current data and size.
    GraphScale scale() const;
    float stepX() const;
    float stepY() const;

    // The hover test of one point at `point` (widget coordinates) against the
    // last pointer position.
    std::optional<YBPointInfo> infoForPoint(QPoint point, int graphIndex, int elementIndex) const;
    // Every hovered point of every graph.
    QList<YBPointInfo> hoveredPoints() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Geometry;
    struct Shape;

    template<typename T>
    void setAndUpdate(T &field, const T &value)
    {
        field = value;
        update();
    }

    Geometry geometryFor(QSizeF size) const;
    QList<Shape> shapes(const Geometry &geometry) const;
    void applyBackgroundColor(const QColor &color);
    void rebuildTitlePath();
    void updateAccessibleDescription();
    void placeMarkerViews();
    QString valueText(double value) const;

    void paintGridY(QPainter &painter, const Geometry &geometry) const;
    void paintGridX(QPainter &painter, const Geometry &geometry) const;
    void paintGraphs(QPainter &painter, const QList<Shape> &shapes) const;
    void paintLegend(QPainter &painter) const;
    void paintMarkers(QPainter &painter) const;
    void paintBottomMarker(QPainter &painter) const;
    void paintBorders(QPainter &painter) const;

    YBGraphViewDataSource *m_dataSource = nullptr;

    QStringList m_series;
    QList<GraphValues> m_graphs;
    QStringList m_legends;

    QString m_title;
    QPainterPath m_titlePath;
    QColor m_titleColor;
    QColor m_edgeColor;
    QColor m_textColor = QColor(0, 0, 0);
    QColor m_backgroundColor = QColor(0, 0, 0);
    QVariantAnimation *m_backgroundAnimation = nullptr;

    GraphScaleOptions m_scaleOptions;
    bool m_isRevert = false;
    qreal m_lineWidth = 1.2;
    bool m_fillGraph = true;
    bool m_drawAxesX = false;
    bool m_drawAxesY = false;
    bool m_drawGridX = false;
    bool m_drawGridY = false;
    bool m_isByteData = false;
    Formatter m_formatter;
    bool m_drawInfo = false;
    QString m_info;
    QFont m_infoFont;
    bool m_drawLegend = false;
    QFont m_legendFont;
    std::optional<YBBullet> m_bullet = YBBullet();
    bool m_drawBullets = false;
    bool m_activeBullet = true;
    YBMarker m_marker;
    bool m_showMarker = false;
    bool m_showMarkerNearPoint = false;
    bool m_drawBottomMarker = false;
    bool m_borderLeft = false;
    bool m_borderTop = false;
    bool m_borderRight = false;
    bool m_borderBottom = false;

    // Pointer state: the last position while the pointer is over the view.
    std::optional<QPoint> m_mousePoint;
    bool m_hideMarker = false;
    bool m_enableMarker = true;
    // Data source views shown at hovered points since the last placement.
    struct PlacedView {
        QPointer<QWidget> view;
        int graph = 0;
        int element = 0;
    };
    QList<PlacedView> m_markerViews;
};

} // namespace lumadeck
