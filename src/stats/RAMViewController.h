#pragma once

#include "charts/YBGraphViewDataSource.h"
#include "platform/MemorySource.h"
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

// The memory pane: memory pressure and the inactive (first to be reclaimed)
// share of physical memory, a graph of the pressure over the last
// kHistoryLength samples, and the four processes with the most resident
// memory and their share of physical memory.
//
// Pressure is 100 minus the kernel's estimate of available memory in
// percent; a kernel that gives no estimate leaves the figure blank and a gap
// in the graph. Everything is read in-process; nothing here blocks.
//
// While the pane is not shown it only samples into its history; the labels
// and the graph catch up at once when it is shown again.
class RAMViewController final : public QObject, public YBGraphViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RAMViewController)

public:
    static constexpr int kIntervalMs = 2000;
    static constexpr int kHistoryLength = 21;

    // Neither source is owned; both must outlive the pane. Sampling starts
    // at once; the first sample comes after one interval.
    RAMViewController(MemorySource *memory, ProcessFeed *processes, QObject *parent = nullptr);
    ~RAMViewController() override;

    QWidget *view() const { return m_view; }

    // One sample.
    void update();
    // The largest processes, largest first.
    void showProcesses(const QList<ProcessFigure> &processes);

    // Whether anybody can see the pane; shown when created.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    QLabel *pressureLabel() const { return m_pressureLabel; }
    QLabel *cachedLabel() const { return m_cachedLabel; }
    YBGraphView *graphView() const { return m_graphView; }
    QLabel *nameLabel(int index) const { return m_processRows.names.at(index); }
    QLabel *usageLabel(int index) const { return m_processRows.usages.at(index); }
    // Pressure in percent, oldest first; not-a-number where it was unknown.
    const QList<double> &usageArray() const { return m_usage.values(); }
    const QTimer &timer() const { return m_timer; }
    // Physical memory in bytes, 0 while unknown.
    quint64 totalRam() const { return m_totalRam; }

    int numberOfGraphsInGraphView(YBGraphView *graphView) override;
    std::optional<GraphValues> valuesForGraph(YBGraphView *graphView, int graph) override;
    QStringList seriesForGraphView(YBGraphView *graphView) override;
    std::optional<QColor> colorForGraph(YBGraphView *graphView, int graph) override;

private:
    void showFigures();
    void showProcessRows();

    MemorySource *m_memory;
    QPointer<QWidget> m_view;
    QLabel *m_pressureLabel = nullptr;
    QLabel *m_cachedLabel = nullptr;
    YBGraphView *m_graphView = nullptr;
    panewidgets::ProcessRows m_processRows;
    SampleHistory m_usage{kHistoryLength};
    QTimer m_timer;
    quint64 m_totalRam = 0;
    bool m_shown = true;
    // The label texts of the last sample, kept while the pane is not shown.
    std::optional<QString> m_pressureText;
    std::optional<QString> m_cachedText;
    QList<ProcessFigure> m_processes;
};

} // namespace lumadeck
