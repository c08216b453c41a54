#pragma once

#include "charts/YBGraphViewDataSource.h"
#include "platform/PowerSource.h"
#include "stats/SampleHistory.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace lumadeck {

class YBGraphView;

// The power pane: the machine's power draw in watts and a graph of it over
// the last kHistoryLength samples. Without a power supply that reports a
// draw (most desktops) it takes no samples and its graph keeps showing
// "Loading...". Readings arrive from the source when they are ready; the
// pane never waits for one.
//
// While the pane is not shown it only samples into its history; the label
// and the graph catch up at once when it is shown again.
class PowerViewController final : public QObject, public YBGraphViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerViewController)

public:
    static constexpr int kIntervalMs = 3000;
    static constexpr int kHistoryLength = 20;

    // The source is not owned and must outlive the pane.
    explicit PowerViewController(PowerSource *power, QObject *parent = nullptr);
    ~PowerViewController() override;

    QWidget *view() const { return m_view; }
    // Starts sampling with a sample at once.
    void viewDidLoad();
    // Asks the source for one sample.
    void update();

    // Whether anybody can see the pane; shown when created.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    QLabel *usageLabel() const { return m_usageLabel; }
    YBGraphView *graphView() const { return m_graphView; }
    const QList<double> &usageArray() const { return m_usage.values(); }
    const QTimer &timer() const { return m_timer; }

    int numberOfGraphsInGraphView(YBGraphView *graphView) override;
    std::optional<GraphValues> valuesForGraph(YBGraphView *graphView, int graph) override;
    QStringList seriesForGraphView(YBGraphView *graphView) override;
    std::optional<QColor> colorForGraph(YBGraphView *graphView, int graph) override;

private:
    void takeSample(const std::optional<PowerStatus> &status);
    void showFigures();

    PowerSource *m_power;
    QPointer<QWidget> m_view;
    QLabel *m_usageLabel = nullptr;
    YBGraphView *m_graphView = nullptr;
    SampleHistory m_usage{kHistoryLength};
    QTimer m_timer;
    bool m_shown = true;
};

} // namespace lumadeck
