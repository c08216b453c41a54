#pragma once

#include "charts/YBGraphViewDataSource.h"
#include "platform/CpuUsageSource.h"
#include "platform/ProcessSource.h"
#include "stats/PaneWidgets.h"
#include "stats/SampleHistory.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace lumadeck {

class ProcessFeed;
class YBGraphView;

// The CPU pane: system and user shares of processor time, a graph of the
// total load over the last kHistoryLength samples, and the four busiest
// processes with their share of one processor.
//
// While the pane is not shown it only samples into its history; the labels
// and the graph catch up at once when it is shown again.
class CPUViewController final : public QObject, public YBGraphViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPUViewController)

public:
    static constexpr int kIntervalMs = 2000;
    static constexpr int kHistoryLength = 20;

    // Neither source is owned; both must outlive the pane. Creating the pane
    // takes the starting point of the load figures.
    CPUViewController(CpuUsageSource *cpu, ProcessFeed *processes, QObject *parent = nullptr);
    ~CPUViewController() override;

    QWidget *view() const { return m_view; }
    // Starts sampling: the first load sample comes after one interval.
    void viewDidLoad();

    // One load sample.
    void update();
    // The busiest processes, highest first.
    void showProcesses(const QList<ProcessFigure> &processes);

    // Whether anybody can see the pane; shown when created.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    QLabel *systemLabel() const { return m_systemLabel; }
    QLabel *userLabel() const { return m_userLabel; }
    YBGraphView *graphView() const { return m_graphView; }
    QLabel *nameLabel(int index) const { return m_processRows.names.at(index); }
    QLabel *usageLabel(int index) const { return m_processRows.usages.at(index); }
    const QList<double> &usageArray() const { return m_usage.values(); }
    const QTimer &timer() const { return m_timer; }

    int numberOfGraphsInGraphView(YBGraphView *graphView) override;
    std::optional<GraphValues> valuesForGraph(YBGraphView *graphView, int graph) override;
    QStringList seriesForGraphView(YBGraphView *graphView) override;
    std::optional<QColor> colorForGraph(YBGraphView *graphView, int graph) override;

private:
    void showFigures();
    void showProcessRows();

    CpuUsageSource *m_cpu;
    QPointer<QWidget> m_view;
    QLabel *m_systemLabel = nullptr;
    QLabel *m_userLabel = nullptr;
    YBGraphView *m_graphView = nullptr;
    panewidgets::ProcessRows m_processRows;
    SampleHistory m_usage{kHistoryLength};
    QTimer m_timer;
    bool m_shown = true;
    std::optional<CpuUsage> m_lastUsage;
    QList<ProcessFigure> m_processes;
};

} // namespace lumadeck
