/*
 * Runs the power pane: a timer calls update every kIntervalMs, which only asks the power source
 * for a sample; the answer comes back through the source's sampled signal to takeSample, which
 * derives the watts, drops unusable readings and appends the rest to m_usage. The label and graph
 * are refreshed from that history only while m_shown is set, so setShown(true) can catch up from
 * it. A source that never reports leaves the history empty.
 */
#include "stats/PowerViewController.h"

#include "charts/YBGraphView.h"
#include "stats/GraphSeries.h"
#include "stats/PaneWidgets.h"
#include "stats/StatsText.h"

#include <QLabel>

#include <cmath>

using namespace Qt::StringLiterals;

namespace lumadeck {

PowerViewController::PowerViewController(PowerSource *power, QObject *parent)
    : QObject(parent)
    , m_power(power)
    , m_view(panewidgets::makePane(u"PowerView"_s))
{
    QBoxLayout *layout = panewidgets::paneLayout(m_view);
    m_usageLabel = panewidgets::makeFigureLabel(u"Power draw"_s, m_view);
    layout->addLayout(panewidgets::makeFigureRow({{u"Power"_s, m_usageLabel}}));
    m_graphView = panewidgets::makeGraph(u"Watt"_s, m_view);
    m_graphView->setDataSource(this);
    layout->addWidget(m_graphView);

    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PowerViewController::update);
    // Samples reach the pane only through this connection, however they were requested.
    connect(m_power, &PowerSource::sampled, this, &PowerViewController::takeSample);
}

PowerViewController::~PowerViewController()
{
    if (m_view) {
        m_graphView->setDataSource(nullptr);
        if (!m_view->parent())
            delete m_view;
    }
}

void PowerViewController::viewDidLoad()
{
    m_timer.start();
    // The first sample is requested at once instead of after one interval.
    update();
}

void PowerViewController::update()
{
    m_power->sample();
}

void PowerViewController::takeSample(const std::optional<PowerStatus> &status)
{
    if (!status)
        return;
    // Voltage and amperage, when both are present, take precedence over the reported watts.
    const double watts = status->voltage && status->amperage
                             ? statstext::wattsFrom(double(*status->voltage), double(*status->amperage))
                             : status->watts;
    // NaN, infinite or negative draws are discarded, leaving the history and the label unchanged.
    if (!std::isfinite(watts) || watts < 0)
        return;
    m_usage.append(watts);
    if (m_shown)
        showFigures();
}

void PowerViewController::showFigures()
{
    // The label shows the newest sample; with no sample yet it keeps its placeholder.
    if (!m_usage.values().isEmpty())
        m_usageLabel->setText(statstext::watts(m_usage.values().constLast()));
    m_graphView->draw();
}

void PowerViewController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Hiding only stops the refreshing; samples keep being appended.
    if (shown)
        showFigures();
}

int PowerViewController::numberOfGraphsInGraphView(YBGraphView *)
{
    return 1;
}

std::optional<GraphValues> PowerViewController::valuesForGraph(YBGraphView *, int)
{
    return toGraphValues(m_usage.values());
}

QStringList PowerViewController::seriesForGraphView(YBGraphView *)
{
    return graphseries::names(m_usage.size());
}

std::optional<QColor> PowerViewController::colorForGraph(YBGraphView *, int)
{
    return graphseries::themeColor();
}

} // namespace lumadeck
