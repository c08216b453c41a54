/*
 * Builds the memory pane and samples it on its own timer. update() reads the memory source,
 * appends pressure to the history and keeps the label texts. The process rows follow the shared
 * ProcessFeed through showProcesses(). Drawing happens only while m_shown is set, and
 * setShown(true) redraws from the kept texts and list. The graph pulls its values back through the
 * data-source overrides.
 */
#include "stats/RAMViewController.h"

#include "charts/YBGraphView.h"
#include "stats/GraphSeries.h"
#include "stats/ProcessFeed.h"
#include "stats/StatsText.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace lumadeck {

RAMViewController::RAMViewController(MemorySource *memory, ProcessFeed *processes, QObject *parent)
    : QObject(parent)
    , m_memory(memory)
    , m_view(panewidgets::makePane(u"RAMView"_s))
{
    // Reading the total now lets the process rows show shares before the first sample; if the read
    // fails the total stays 0 and the shares stay blank.
    if (const std::optional<MemoryUsage> usage = m_memory->memoryUsage())
        m_totalRam = usage->total;

    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RAMViewController::update);
    m_timer.start();

    QBoxLayout *layout = panewidgets::paneLayout(m_view);
    m_pressureLabel = panewidgets::makeFigureLabel(u"Memory pressure"_s, m_view);
    m_cachedLabel = panewidgets::makeFigureLabel(u"Cached memory"_s, m_view);
    layout->addLayout(panewidgets::makeFigureRow({{u"Pressure"_s, m_pressureLabel}, {u"Cached"_s, m_cachedLabel}}));
    m_graphView = panewidgets::makeGraph(u"RAM"_s, m_view);
    m_graphView->setPercentage(true);
    // The graph asks for its values through the four overrides at the end of this class.
    m_graphView->setDataSource(this);
    layout->addWidget(m_graphView);
    m_processRows = panewidgets::makeProcessRows(u"Top memory process"_s, m_view, layout);

    connect(processes, &ProcessFeed::scanned, this,
            [this](const ProcessSnapshot &snapshot) { showProcesses(snapshot.byMemory); });
    // Fills the rows from the feed's most recent scan instead of waiting for the next one.
    showProcesses(processes->last().byMemory);
}

RAMViewController::~RAMViewController()
{
    if (m_view) {
        // Detached first, because a view with a parent outlives this controller and its graph must
        // not call back into it.
        m_graphView->setDataSource(nullptr);
        if (!m_view->parent())
            delete m_view;
    }
}

void RAMViewController::update()
{
    const std::optional<MemoryUsage> usage = m_memory->memoryUsage();
    if (!usage)
        return;
    // A reported total of 0 keeps the previous total, so the shares do not go blank.
    if (usage->total > 0)
        m_totalRam = usage->total;
    // Both figures in bytes: no unit mix-up between the two.
    if (const std::optional<QString> cached = statstext::ratioPercent(usage->inactive, m_totalRam))
        m_cachedText = cached;

    // No estimate is no figure: 0 % would claim that memory is plentiful.
    if (const std::optional<double> free = usage->freePercentage()) {
        // An estimate of 30 % free gives a pressure of 70, shown as "70%".
        const double pressure = 100.0 - *free;
        m_usage.append(pressure);
        m_pressureText = statstext::wholePercent(pressure);
    } else {
        // NaN keeps the slot in the history, so the graph shows a gap at the right time.
        m_usage.append(qQNaN());
        m_pressureText = panewidgets::placeholder();
    }
    // While hidden, only the history and the kept texts change.
    if (m_shown)
        showFigures();
}

void RAMViewController::showFigures()
{
    // Until the first sample sets a text, the labels keep whatever text they were created with.
    if (m_cachedText)
        m_cachedLabel->setText(*m_cachedText);
    if (m_pressureText)
        m_pressureLabel->setText(*m_pressureText);
    m_graphView->draw();
}

void RAMViewController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!shown)
        return;
    showFigures();
    showProcessRows();
}

void RAMViewController::showProcesses(const QList<ProcessFigure> &processes)
{
    m_processes = processes;
    if (m_shown)
        showProcessRows();
}

void RAMViewController::showProcessRows()
{
    const QList<ProcessFigure> &processes = m_processes;
    // With two processes, rows 0 and 1 are filled and the remaining rows read "Unknown" with an
    // empty share.
    for (int i = 0; i < panewidgets::ProcessRows::kCount; ++i) {
        if (i < processes.size()) {
            nameLabel(i)->setText(processes.at(i).name);
            // The share is empty while the total is 0.
            usageLabel(i)->setText(
                statstext::ratioPercent(processes.at(i).residentBytes, m_totalRam).value_or(QString()));
        } else {
            nameLabel(i)->setText(u"Unknown"_s);
            usageLabel(i)->clear();
        }
    }
}

int RAMViewController::numberOfGraphsInGraphView(YBGraphView *)
{
    return 1;
}

std::optional<GraphValues> RAMViewController::valuesForGraph(YBGraphView *, int)
{
    // The whole pressure history forms the single series.
    return toGraphValues(m_usage.values());
}

QStringList RAMViewController::seriesForGraphView(YBGraphView *)
{
    return graphseries::names(m_usage.size());
}

std::optional<QColor> RAMViewController::colorForGraph(YBGraphView *, int)
{
    return graphseries::themeColor();
}

} // namespace lumadeck
