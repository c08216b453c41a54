/*
 * Drives the CPU pane: a timer calls update every kIntervalMs, which reads the CPU usage source
 * and appends the busy share (100 minus idle) to m_usage, while each scan of the process feed
 * supplies the busiest processes. Each new figure is stored first and pushed to the labels and
 * graph only while m_shown is set, so setShown(true) can redraw everything from the stored state.
 * The graph pulls its values, series names and colour back through the data-source methods at the
 * end of the file.
 */
#include "stats/CPUViewController.h"

#include "charts/YBGraphView.h"
#include "stats/GraphSeries.h"
#include "stats/ProcessFeed.h"
#include "stats/StatsText.h"

#include <QLabel>

#include <cmath>

using namespace Qt::StringLiterals;

namespace lumadeck {

CPUViewController::CPUViewController(CpuUsageSource *cpu, ProcessFeed *processes, QObject *parent)
    : QObject(parent)
    , m_cpu(cpu)
    , m_view(panewidgets::makePane(u"CPUView"_s))
{
    QBoxLayout *layout = panewidgets::paneLayout(m_view);
    m_systemLabel = panewidgets::makeFigureLabel(u"CPU system share"_s, m_view);
    m_userLabel = panewidgets::makeFigureLabel(u"CPU user share"_s, m_view);
    layout->addLayout(panewidgets::makeFigureRow({{u"System"_s, m_systemLabel}, {u"User"_s, m_userLabel}}));
    m_graphView = panewidgets::makeGraph(u"CPU"_s, m_view);
    m_graphView->setPercentage(true);
    m_graphView->setDataSource(this);
    layout->addWidget(m_graphView);
    m_processRows = panewidgets::makeProcessRows(u"Top CPU process"_s, m_view, layout);

    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CPUViewController::update);
    connect(processes, &ProcessFeed::scanned, this,
            [this](const ProcessSnapshot &snapshot) { showProcesses(snapshot.byCpu); });

    // Shares are measured between two readings: this one is the start.
    m_cpu->usageCPU();
}

CPUViewController::~CPUViewController()
{
    // m_view is a QPointer, so it is null once a parent widget has destroyed the pane; the graph,
    // a child of the pane, went with it and must not be touched.
    if (m_view) {
        m_graphView->setDataSource(nullptr);
        // A pane placed in another widget belongs to that widget; only an unparented one is
        // deleted here.
        if (!m_view->parent())
            delete m_view;
    }
}

void CPUViewController::viewDidLoad()
{
    m_timer.start();
}

void CPUViewController::update()
{
    const std::optional<CpuUsage> usage = m_cpu->usageCPU();
    if (!usage)
        return;
    m_lastUsage = usage;
    // Example: an idle share of 72.5 gives a graph value of 27.5.
    m_usage.append(100.0 - usage->idle);
    if (m_shown)
        showFigures();
}

void CPUViewController::showFigures()
{
    // Before the first good sample the labels keep their placeholder; the graph is still redrawn.
    if (m_lastUsage) {
        m_systemLabel->setText(statstext::wholePercent(m_lastUsage->system));
        m_userLabel->setText(statstext::wholePercent(m_lastUsage->user));
    }
    m_graphView->draw();
}

void CPUViewController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Hiding only stops the pushing to the widgets; samples and process lists keep being stored.
    if (!shown)
        return;
    showFigures();
    showProcessRows();
}

void CPUViewController::showProcesses(const QList<ProcessFigure> &processes)
{
    // The first scan of the feed has no shares yet; keep what is shown.
    if (processes.isEmpty())
        return;
    m_processes = processes;
    if (m_shown)
        showProcessRows();
}

void CPUViewController::showProcessRows()
{
    // Nothing has arrived yet, so the rows stay as they were built.
    if (m_processes.isEmpty())
        return;
    const QList<ProcessFigure> &processes = m_processes;
    // Rows past the end of the list are cleared so a shorter list leaves no stale names.
    for (int i = 0; i < panewidgets::ProcessRows::kCount; ++i) {
        if (i < processes.size()) {
            // Example for the share set below: 12.345 becomes round(123.45) = 123, divided by 10
            // gives 12.3.
            nameLabel(i)->setText(processes.at(i).name);
            // Shares are measured, not printed by a tool, so they carry
            // every digit of the division; one decimal is what reads well.
            usageLabel(i)->setText(statstext::decimalPercent(std::round(processes.at(i).cpuPercent * 10.0) / 10.0));
        } else {
            nameLabel(i)->clear();
            usageLabel(i)->clear();
        }
    }
}

int CPUViewController::numberOfGraphsInGraphView(YBGraphView *)
{
    return 1;
}

std::optional<GraphValues> CPUViewController::valuesForGraph(YBGraphView *, int)
{
    return toGraphValues(m_usage.values());
}

QStringList CPUViewController::seriesForGraphView(YBGraphView *)
{
    return graphseries::names(m_usage.size());
}

std::optional<QColor> CPUViewController::colorForGraph(YBGraphView *, int)
{
    return graphseries::themeColor();
}

} // namespace lumadeck
