// Painting the Stats page's charts: the five graphs (CPU, memory, network
// download and upload, power) set up as their panes set them up and holding
// full histories, and the battery bar.
#include "charts/OGBar.h"
#include "charts/YBGraphView.h"
#include "core/NotificationCenter.h"
#include "core/SettingsStore.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

constexpr int kGraphWidth = 250;
constexpr int kGraphHeight = 90;

// A pane's history as its graph's data source: one graph, the history as
// values and as series names, the theme's graph colour.
class HistorySource final : public YBGraphViewDataSource
{
public:
    explicit HistorySource(QList<double> history)
        : m_history(std::move(history))
    {}
    int numberOfGraphsInGraphView(YBGraphView *) override { return 1; }
    std::optional<GraphValues> valuesForGraph(YBGraphView *, int) override { return toGraphValues(m_history); }
    QStringList seriesForGraphView(YBGraphView *) override
    {
        QStringList names;
        names.reserve(m_history.size());
        for (double v : m_history)
            names.append(QString::number(v));
        return names;
    }
    std::optional<QColor> colorForGraph(YBGraphView *, int) override
    {
        return ThemeManager::shared()->theme()->graphColor().toQColor();
    }

private:
    QList<double> m_history;
};

QList<double> history(int count, double base, double swing, double phase)
{
    QList<double> values;
    for (int i = 0; i < count; ++i)
        values.append(std::max(0.0, base + swing * std::sin(phase + i * 0.7) + (i % 3) * swing * 0.1));
    return values;
}

struct StatsCharts {
    struct Pane {
        std::unique_ptr<HistorySource> source;
        std::unique_ptr<YBGraphView> graph;
    };
    std::vector<Pane> panes;

    StatsCharts()
    {
        // Network: the first sample after start counts everything since
        // boot, so one spike dominates the scale.
        QList<double> down = history(20, 300.0, 250.0, 0.3);
        down[0] = 4.0e6;
        add(u"CPU"_s, true, history(20, 35.0, 20.0, 0.0));
        add(u"RAM"_s, true, history(21, 60.0, 5.0, 1.0));
        add(u"Down"_s, false, down);
        add(u"Up"_s, false, history(20, 40.0, 35.0, 2.0));
        add(u"Watt"_s, false, history(20, 12.0, 6.0, 0.5));
    }

    void add(const QString &title, bool percentage, QList<double> values)
    {
        Pane pane{std::make_unique<HistorySource>(std::move(values)), std::make_unique<YBGraphView>()};
        YBGraphView &g = *pane.graph;
        g.resize(kGraphWidth, kGraphHeight);
        g.setDataSource(pane.source.get());
        g.setBullet(std::nullopt);
        g.setMinValue(0);
        g.setPercentage(percentage);
        g.setTitle(title);
        g.draw();
        panes.push_back(std::move(pane));
    }
};

QImage canvas(int rows, int ratio)
{
    QImage image(kGraphWidth * ratio, kGraphHeight * rows * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The five graphs painted once into one image (one after the other, as the
// page stacks them). Argument: device pixel ratio.
void BM_StatsGraphsPaint(benchmark::State &state)
{
    StatsCharts charts;
    QImage image = canvas(5, int(state.range(0)));
    for (auto _ : state) {
        QPainter painter(&image);
        int row = 0;
        for (const auto &pane : charts.panes)
            pane.graph->render(&painter, QPoint(0, kGraphHeight * row++), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StatsGraphsPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What a sample costs each graph: reload from the data source, then paint.
void BM_StatsGraphsReloadAndPaint(benchmark::State &state)
{
    StatsCharts charts;
    QImage image = canvas(5, int(state.range(0)));
    for (auto _ : state) {
        QPainter painter(&image);
        int row = 0;
        for (const auto &pane : charts.panes) {
            pane.graph->draw();
            pane.graph->render(&painter, QPoint(0, kGraphHeight * row++), QRegion(), QWidget::DrawChildren);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StatsGraphsReloadAndPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The battery pane's charge bar at rest.
void BM_BatteryBarPaint(benchmark::State &state)
{
    OGBar bar;
    bar.resize(kGraphWidth, 8);
    bar.setBarRadius(3);
    bar.setBackgroundColor(QColor(0, 0, 0, 26));
    bar.setBarColor(QColor(67, 186, 112));
    bar.setHorizontal(true);
    bar.setGrade(0.73f);
    while (bar.isAnimating())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QImage image(kGraphWidth, 8, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        bar.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BatteryBarPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The graphs take their colours from the selected theme (Dark, as on a
    // dark desktop), kept in a settings file of the bench's own.
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"defaults.json"_s));
    SettingsStore::setInstance(&store);
    ThemeManager themes(&store, NotificationCenter::defaultCenter());
    ThemeManager::setShared(&themes);
    themes.setTheme(themes.themes().at(2));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ThemeManager::setShared(nullptr);
    SettingsStore::setInstance(nullptr);
    return 0;
}
