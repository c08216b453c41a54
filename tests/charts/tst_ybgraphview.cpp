#include "ChartTestSupport.h"

#include "charts/YBGraphView.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

const QColor kBackground(255, 255, 255);
const QColor kEdge(255, 0, 0);
const QColor kFill(0, 0, 255);
constexpr int kWidth = 200;

// A graph the size of the pane graphs, on plain colours that tell its parts
// apart: white background, red line, blue fill.
std::unique_ptr<YBGraphView> makeGraph(FixedDataSource &source, int height = 100)
{
    auto graph = std::make_unique<YBGraphView>();
    graph->resize(kWidth, height);
    graph->setDataSource(&source);
    graph->setBullet(std::nullopt);
    graph->setMinValue(0);
    graph->setBackgroundColor(kBackground);
    graph->setEdgeColor(kEdge);
    graph->setTitleColor(QColor());
    source.color = kFill;
    return graph;
}

bool isBackground(QRgb pixel)
{
    return pixel == kBackground.rgb();
}

// The line's anti-aliased upper half over the background: full red, green
// and blue well below white.
bool isLineOverBackground(QRgb pixel)
{
    return qRed(pixel) == 255 && qGreen(pixel) < 200 && qBlue(pixel) < 200 && qGreen(pixel) == qBlue(pixel);
}

int firstDrawnRow(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (!isBackground(image.pixel(x, y)))
            return y;
    }
    return -1;
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

} // namespace

class TestYBGraphView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_themes = std::make_unique<TestThemeStore>(); }
    void cleanupTestCase() { m_themes.reset(); }

    void loadingUntilFirstSeries();
    void lineSitsOnTheScale_data();
    void lineSitsOnTheScale();
    void fillCoversTheAreaUnderTheLine();
    void gapBreaksTheLine();
    void zeroRangeDrawsAlongTheBottomEdge();
    void oneValueDrawsOnlyItsBullet();
    void nothingIsDrawnOutsideTheBounds_data();
    void nothingIsDrawnOutsideTheBounds();
    void reloadSkipsGraphsWithoutValues();
    void extrasDrawWhereAsked();
    void followsTheTheme_data();
    void followsTheTheme();
    void hoverFindsThePointUnderThePointer();
    void accessibleNameAndDescription();

private:
    std::unique_ptr<TestThemeStore> m_themes;
};

void TestYBGraphView::loadingUntilFirstSeries()
{
    FixedDataSource source;
    auto graph = makeGraph(source);
    graph->setTextColor(Qt::black);
    graph->setTitleColor(QColor(0, 160, 0));
    graph->setTitle(u"CPU"_s);

    // Centred watermark: the outline's middle is near the view's middle.
    const QRectF outline = graph->titlePath().boundingRect();
    QVERIFY(!outline.isEmpty());
    QVERIFY2(std::abs(outline.center().x() - kWidth / 2.0) < 3.0, qPrintable(QString::number(outline.center().x())));
    QVERIFY2(std::abs(outline.center().y() - 50.0) < 10.0, qPrintable(QString::number(outline.center().y())));

    auto isText = [](QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; };
    auto isTitle = [](QRgb p) { return qRed(p) < 100 && qGreen(p) > 100 && qBlue(p) < 100; };
    const QRect middle(50, 35, 100, 30);

    // Before any reload, and after a reload with no series names.
    for (int round = 0; round < 2; ++round) {
        const QImage image = renderWidget(*graph);
        QVERIFY2(countPixels(image, middle, isText) > 20, "no \"Loading...\" text");
        QVERIFY(countPixels(image, outline.toAlignedRect().intersected(image.rect()), isTitle) > 10);
        source.graphs = {GraphValues{10.0, 20.0}};
        source.seriesNames = QStringList();
        graph->draw();
    }

    // With series names the text gives way to the graph.
    source.seriesNames.reset();
    graph->setTitle(QString());
    graph->draw();
    const QImage image = renderWidget(*graph);
    QCOMPARE(countPixels(image, middle, isText), 0);
}

void TestYBGraphView::lineSitsOnTheScale_data()
{
    QTest::addColumn<GraphValues>("values");
    QTest::addColumn<bool>("percentage");
    QTest::addColumn<float>("minValue");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("lineY");

    // 23.4 on a scale rounded up to 30: 23.4 * 120 / 30 = 93.6 -> 93.
    QTest::newRow("scale rounds 23.4 up to 30") << GraphValues{23.4, 23.4} << false << 0.0f << 120 << 100 << 120 - 93;
    // The same value as a percentage: the scale runs to 100.
    QTest::newRow("percentage scale to 100") << GraphValues{23.4, 23.4} << true << 0.0f << 120 << 100 << 120 - 28;
    // 130 % stretches the percentage scale to 130.
    QTest::newRow("percentage above 100")
        << GraphValues{130.0, 130.0, 65.0, 65.0, 65.0} << true << 0.0f << 130 << 175 << 130 - 65;
    QTest::newRow("percentage without the 130")
        << GraphValues{100.0, 100.0, 65.0, 65.0, 65.0} << true << 0.0f << 130 << 175 << 130 - 84;
    // Values below the floor are drawn at the floor.
    QTest::newRow("below minValue") << GraphValues{-20.0, -20.0, 40.0, 40.0, 40.0} << false << 10.0f << 80 << 25
                                    << 80 - 20;
    QTest::newRow("top of the scale") << GraphValues{30.0, 30.0} << false << 0.0f << 100 << 100 << 0;
}

void TestYBGraphView::lineSitsOnTheScale()
{
    QFETCH(GraphValues, values);
    QFETCH(bool, percentage);
    QFETCH(float, minValue);
    QFETCH(int, height);
    QFETCH(int, column);
    QFETCH(int, lineY);

    FixedDataSource source;
    source.graphs = {values};
    auto graph = makeGraph(source, height);
    graph->setPercentage(percentage);
    graph->setMinValue(minValue);
    graph->draw();
    const QImage image = renderWidget(*graph);

    if (lineY == 0) {
        // At the top edge the upper half of the line is cut off; the fill
        // starts on the first row.
        QCOMPARE(image.pixelColor(column, 0), kFill);
        return;
    }
    QCOMPARE(firstDrawnRow(image, column), lineY - 1);
    QVERIFY2(isLineOverBackground(image.pixel(column, lineY - 1)),
             qPrintable(image.pixelColor(column, lineY - 1).name()));
    QCOMPARE(image.pixelColor(column, lineY), kFill);
}

void TestYBGraphView::fillCoversTheAreaUnderTheLine()
{
    // A rising line: 0 at the left edge, 100 % at the right edge.
    FixedDataSource source;
    source.graphs = {GraphValues{0.0, 25.0, 50.0, 75.0, 100.0}};
    auto graph = makeGraph(source);
    graph->setPercentage(true);
    graph->draw();
    QImage image = renderWidget(*graph);

    // Below the diagonal: fill; well above it: background.
    for (int x : {30, 100, 170}) {
        const int lineY = 100 - x / 2;
        QCOMPARE(image.pixelColor(x, lineY + 5), kFill);
        QCOMPARE(image.pixelColor(x, 99), kFill);
        QCOMPARE(image.pixelColor(x, lineY - 5), kBackground);
    }

    // Without fillGraph only the line is left.
    graph->setFillGraph(false);
    image = renderWidget(*graph);
    QCOMPARE(image.pixelColor(100, 60), kBackground);
    QVERIFY(!isBackground(image.pixel(100, 49)));
}

void TestYBGraphView::gapBreaksTheLine()
{
    FixedDataSource source;
    source.graphs = {GraphValues{50.0, 50.0, std::nullopt, 50.0, 50.0}};
    auto graph = makeGraph(source);
    graph->setPercentage(true);
    graph->draw();
    const QImage image = renderWidget(*graph);

    // The line runs from 0 to 50 and from 150 to 200; nothing is stroked
    // into or out of the gap at 100.
    for (int x : {10, 40, 160, 190})
        QVERIFY2(isLineOverBackground(image.pixel(x, 49)), qPrintable(QString::number(x)));
    for (int x : {60, 100, 140})
        QVERIFY2(isBackground(image.pixel(x, 49)), qPrintable(QString::number(x)));
}

void TestYBGraphView::zeroRangeDrawsAlongTheBottomEdge()
{
    // An idle network: every sample 0, no percentage scale, so the scale's
    // maximum is 0 as well.
    FixedDataSource source;
    source.graphs = {GraphValues(20, 0.0)};
    auto graph = makeGraph(source);
    graph->draw();

    QCOMPARE(graph->scale().max, 0.0f);
    QVERIFY(std::isfinite(graph->stepY()));
    const QImage image = renderWidget(*graph);
    for (int x : {5, 100, 195})
        QVERIFY2(isLineOverBackground(image.pixel(x, 99)), qPrintable(image.pixelColor(x, 99).name()));
    QCOMPARE(countPixels(image, QRect(0, 0, kWidth, 99), [](QRgb p) { return !isBackground(p); }), 0);

    // The same with one series name: no horizontal interval either.
    source.seriesNames = QStringList{u"0"_s};
    source.graphs = {GraphValues{0.0, 0.0}};
    graph->draw();
    QVERIFY(std::isfinite(graph->stepX()));
    const QImage single = renderWidget(*graph);
    QVERIFY(isLineOverBackground(single.pixel(100, 99)));
}

void TestYBGraphView::oneValueDrawsOnlyItsBullet()
{
    FixedDataSource source;
    source.graphs = {GraphValues{42.0}};
    auto graph = makeGraph(source);
    graph->setPercentage(true);
    graph->draw();

    // The panes have no bullet: nothing but the background.
    QImage image = renderWidget(*graph);
    QCOMPARE(countPixels(image, image.rect(), [](QRgb p) { return !isBackground(p); }), 0);

    // With a bullet: a dot in the first palette colour at the middle, at the
    // height of the value; still no line and no fill.
    graph->setBullet(YBBullet());
    image = renderWidget(*graph);
    QCOMPARE(image.pixelColor(100, 100 - 42), YBGraphView::colorByIndex(0));
    QCOMPARE(countPixels(image, QRect(0, 0, 80, 100), [](QRgb p) { return !isBackground(p); }), 0);
    QCOMPARE(countPixels(image, QRect(120, 0, 80, 100), [](QRgb p) { return !isBackground(p); }), 0);
}

void TestYBGraphView::nothingIsDrawnOutsideTheBounds_data()
{
    QTest::addColumn<GraphValues>("values");
    QTest::addColumn<bool>("useMinValue");
    QTest::addColumn<float>("minValue");
    QTest::addColumn<bool>("revert");
    QTest::addColumn<int>("seriesCount");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("zeros") << GraphValues(20, 0.0) << true << 0.0f << false << 20;
    QTest::newRow("negative without floor") << GraphValues{-50.0, 10.0, -5.0, 80.0} << false << 0.0f << false << 4;
    QTest::newRow("floor far above the values") << GraphValues{1.0, 2.0, 3.0} << true << 1.0e9f << false << 3;
    QTest::newRow("floor far below the values") << GraphValues{1.0, 2.0, 3.0} << true << -1.0e9f << true << 3;
    QTest::newRow("more values than names") << GraphValues(40, 5.0) << true << 0.0f << false << 3;
    QTest::newRow("not finite") << GraphValues{inf, nan, -inf, 5.0, 6.0} << true << 0.0f << false << 5;
    QTest::newRow("huge") << GraphValues{1.0e38, 3.0e38, 1.0} << true << 0.0f << true << 3;
}

void TestYBGraphView::nothingIsDrawnOutsideTheBounds()
{
    QFETCH(GraphValues, values);
    QFETCH(bool, useMinValue);
    QFETCH(float, minValue);
    QFETCH(bool, revert);
    QFETCH(int, seriesCount);

    FixedDataSource source;
    source.graphs = {values, values};
    source.seriesNames = QStringList();
    for (int i = 0; i < seriesCount; ++i)
        source.seriesNames->append(u"sample %1"_s.arg(i));
    source.legendTitles = {u"A rather long legend title"_s, u"B"_s};
    auto graph = makeGraph(source);
    graph->setUseMinValue(useMinValue);
    graph->setMinValue(minValue);
    graph->setRevert(revert);
    graph->setBullet(YBBullet());
    graph->setLineWidth(8.0);
    graph->setTitle(u"A title wider than the graph itself"_s);
    graph->setTitleColor(Qt::darkGreen);
    graph->setDrawBullets(true);
    graph->setDrawAxesX(true);
    graph->setDrawAxesY(true);
    graph->setDrawGridX(true);
    graph->setDrawGridY(true);
    graph->setDrawLegend(true);
    graph->setDrawInfo(true);
    graph->setInfo(u"Information that is too long for the width of the view"_s);
    graph->setDrawBottomMarker(true);
    graph->borderLeft(true, true, true, true);
    graph->draw();

    // Painted into the middle of a larger canvas, the graph leaves every
    // pixel around it untouched.
    const QColor sentinel(12, 34, 56);
    const QPoint offset(40, 30);
    QImage canvas(kWidth + 80, 160, QImage::Format_ARGB32);
    canvas.fill(sentinel);
    QPainter painter(&canvas);
    graph->render(&painter, offset, QRegion(), QWidget::DrawChildren);
    painter.end();

    const QRect inside(offset, graph->size());
    int outside = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            outside += !inside.contains(x, y) && canvas.pixelColor(x, y) != sentinel ? 1 : 0;
    QCOMPARE(outside, 0);
    QVERIFY(std::isfinite(graph->stepY()));
    QVERIFY(std::isfinite(graph->stepX()));
}

void TestYBGraphView::reloadSkipsGraphsWithoutValues()
{
    FixedDataSource source;
    source.graphs = {GraphValues{1.0, 2.0}, std::nullopt, GraphValues{3.0, std::nullopt, 4.0}};
    source.legendTitles = {u"first"_s};
    auto graph = makeGraph(source);
    graph->draw();

    QCOMPARE(graph->graphs().size(), 2);
    QCOMPARE(graph->graphs().at(1), (GraphValues{3.0, std::nullopt, 4.0}));
    QCOMPARE(graph->legends(), (QStringList{u"first"_s, QString()}));
    QCOMPARE(graph->series().size(), 3);

    // Each reload starts afresh.
    source.graphs = {GraphValues{7.0}};
    graph->draw();
    QCOMPARE(graph->graphs(), QList<GraphValues>{GraphValues{7.0}});
    QCOMPARE(graph->series(), QStringList{u"0"_s});
}

void TestYBGraphView::extrasDrawWhereAsked()
{
    FixedDataSource source;
    source.graphs = {GraphValues{10.0, 10.0}};
    source.legendTitles = {u"Load"_s};
    auto graph = makeGraph(source);
    graph->setPercentage(true);
    graph->draw();
    const QColor grid = Color::graphGridColor().toQColor();
    const QColor border = Color::borderColor().toQColor();

    // Horizontal grid: one line per fifth of the 0..100 scale.
    graph->setDrawGridY(true);
    QImage image = renderWidget(*graph);
    for (int row : {0, 20, 40, 60, 80})
        QCOMPARE(image.pixelColor(150, row), grid);
    QCOMPARE(image.pixelColor(150, 30), kBackground);
    graph->setDrawGridY(false);

    // Borders only along the edges asked for, over the fill as well.
    graph->borderLeft(true, false, false, true);
    image = renderWidget(*graph);
    QCOMPARE(image.pixelColor(0, 50), border);
    QCOMPARE(image.pixelColor(100, 99), border);
    QCOMPARE(image.pixelColor(100, 0), kBackground);
    QCOMPARE(image.pixelColor(199, 50), kBackground);
    graph->borderLeft(false, false, false, false);

    // Legend: a swatch in the first palette colour left of the title, top
    // right.
    graph->setDrawLegend(true);
    image = renderWidget(*graph);
    const qreal titleWidth = QFontMetricsF(graph->legendFont()).horizontalAdvance(u"Load"_s);
    const int swatchX = int(kWidth - titleWidth - 10.0 - 15.0 + 5.0);
    QCOMPARE(image.pixelColor(swatchX, 17), YBGraphView::colorByIndex(0));
}

void TestYBGraphView::followsTheTheme_data()
{
    QTest::addColumn<int>("builtIn");
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("edge");

    // Light: graph colour 31/195/255, darker edge (components / 1.2).
    const QColor lightDarker = Color::fromRgb(31 / 255.0 / 1.2, 195 / 255.0 / 1.2, 255 / 255.0 / 1.2, 1.0).toQColor();
    // Dark: graph colour 86/168/255, lighter edge (components x 1.2, capped).
    const QColor darkLighter = Color::fromRgb(86 / 255.0 * 1.2, 168 / 255.0 * 1.2, 1.0, 1.0).toQColor();
    QTest::newRow("light, darker") << 0 << int(BorderStyle::darker) << lightDarker;
    QTest::newRow("dark, lighter") << 2 << int(BorderStyle::lighter) << darkLighter;
    QTest::newRow("dark, none") << 2 << int(BorderStyle::none) << QColor(Qt::transparent);
}

void TestYBGraphView::followsTheTheme()
{
    QFETCH(int, builtIn);
    QFETCH(int, style);
    QFETCH(QColor, edge);

    ThemeManager *manager = m_themes->manager();
    manager->setTheme(manager->themes().at(0));
    YBGraphView graph;
    const ThemePtr selected = manager->theme();
    QCOMPARE(graph.titleColor(), selected->activeColor().withAlpha(0.2).toQColor());

    // A new selection reaches every graph through "themeUpdate".
    ThemePtr theme = manager->themes().at(builtIn);
    theme->setGraphBorderStyle(BorderStyle(style));
    manager->setTheme(theme);
    QCOMPARE(graph.edgeColor(), edge);
    QCOMPARE(graph.titleColor(), theme->activeColor().withAlpha(0.2).toQColor());
    // The background moves to the tint colour within a tenth of a second.
    QTRY_COMPARE_WITH_TIMEOUT(graph.backgroundColor().rgba(), theme->tintColor().toQColor().rgba(), 1000);
}

void TestYBGraphView::hoverFindsThePointUnderThePointer()
{
    FixedDataSource source;
    source.graphs = {GraphValues{10.0, 20.0, 30.0, 40.0, 50.0}};
    auto graph = makeGraph(source);
    graph->setPercentage(true);
    graph->draw();
    QVERIFY(graph->hoveredPoints().isEmpty()); // no pointer yet

    auto moveTo = [&graph](QPointF position) {
        QMouseEvent move(QEvent::MouseMove, position, graph->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(graph.get(), &move);
    };
    // Steps of 50: x 70 is within 25 of element 1 (x 50) only.
    moveTo(QPointF(70, 10));
    QList<YBPointInfo> hovered = graph->hoveredPoints();
    QCOMPARE(hovered.size(), 1);
    QCOMPARE(hovered[0].element, 1);
    QCOMPARE(hovered[0].x, 50);
    QCOMPARE(hovered[0].y, 100 - 20);
    QCOMPARE(hovered[0].title, u"20"_s);

    // Near the point vertically too: one value unit is one pixel here, so
    // the pointer must be within half a pixel.
    graph->setShowMarkerNearPoint(true);
    QVERIFY(graph->hoveredPoints().isEmpty());
    moveTo(QPointF(70, 80));
    QCOMPARE(graph->hoveredPoints().size(), 1);

    // With markers on, the call-out shows the title above the point.
    graph->setShowMarker(true);
    graph->setShowMarkerNearPoint(false);
    QImage image = renderWidget(*graph);
    auto isMarkerBorder = [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; };
    QVERIFY(countPixels(image, QRect(20, 40, 60, 40), isMarkerBorder) > 20);

    // A click turns markers off until the next click; leaving hides them.
    auto click = [&graph] {
        const QPointF at(70, 80);
        QMouseEvent press(QEvent::MouseButtonPress, at, graph->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(graph.get(), &press);
    };
    click();
    QVERIFY(!graph->isMarkerEnabled());
    image = renderWidget(*graph);
    QCOMPARE(countPixels(image, QRect(20, 40, 60, 40), isMarkerBorder), 0);
    click();
    QVERIFY(graph->isMarkerEnabled());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(graph.get(), &leave);
    QVERIFY(graph->hoveredPoints().isEmpty());
}

void TestYBGraphView::accessibleNameAndDescription()
{
    FixedDataSource source;
    auto graph = makeGraph(source);
    graph->setPercentage(true);
    graph->setTitle(u"RAM"_s);
    QCOMPARE(graph->accessibleName(), u"RAM"_s);
    QCOMPARE(graph->accessibleDescription(), u"Loading..."_s);

    source.graphs = {GraphValues{12.0, 37.4}};
    graph->draw();
    QVERIFY2(graph->accessibleDescription().contains(u"37%"_s), qPrintable(graph->accessibleDescription()));
}

QTEST_MAIN(TestYBGraphView)
#include "tst_ybgraphview.moc"
