#include "stats/NetworkViewController.h"

#include "charts/YBGraphView.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "stats/GraphSeries.h"
#include "stats/StatsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>

#include <cmath>

using namespace Qt::StringLiterals;

namespace lumadeck {

NetworkViewController::NetworkViewController(NetworkCounterSource *counters, MonotonicClock clock,
                                             SettingsStore *settings, QObject *parent)
    : QObject(parent)
    , m_counters(counters)
    , m_clock(std::move(clock))
    , m_settings(settings)
    , m_network(new QNetworkAccessManager(this))
    , m_lookup(new PublicIPLookup(m_network, PublicIPLookup::defaultHost(), this))
    , m_view(panewidgets::makePane(u"NetworkView"_s))
{
    m_lookup->setIntervalMs(kLookupIntervalMs);
    connect(m_lookup, &PublicIPLookup::resolved, this, &NetworkViewController::showAddress);

    QBoxLayout *layout = panewidgets::paneLayout(m_view);
    m_downloadLabel = panewidgets::makeFigureLabel(u"Download rate"_s, m_view);
    m_uploadLabel = panewidgets::makeFigureLabel(u"Upload rate"_s, m_view);
    layout->addLayout(panewidgets::makeFigureRow({{u"Down"_s, m_downloadLabel}, {u"Up"_s, m_uploadLabel}}));

    auto *graphs = new QHBoxLayout;
    graphs->setSpacing(4);
    m_downGraphView = panewidgets::makeGraph(u"Down"_s, m_view);
    m_upGraphView = panewidgets::makeGraph(u"Up"_s, m_view);
    m_downGraphView->setDataSource(this);
    m_upGraphView->setDataSource(this);
    graphs->addWidget(m_downGraphView);
    graphs->addWidget(m_upGraphView);
    layout->addLayout(graphs);

    m_ipLabel = panewidgets::makeFigureLabel(u"Public IP address"_s, m_view);
    m_locationLabel = panewidgets::makeFigureLabel(u"Location"_s, m_view);
    m_locationLabel->setWordWrap(true);
    layout->addLayout(panewidgets::makeFigureRow({{u"IP"_s, m_ipLabel}}));
    layout->addLayout(panewidgets::makeFigureRow({{u"Location"_s, m_locationLabel}}));
    m_ipLabel->setText(statstext::resolving());
    m_locationLabel->setText(statstext::resolving());

    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NetworkViewController::update);
    m_lookupTimer.setInterval(kLookupIntervalMs);
    connect(&m_lookupTimer, &QTimer::timeout, this, &NetworkViewController::getPublicIPInfo);

    readSettings();
    connect(m_settings, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == keys::IpLookupEnabled.name || key == keys::IpLookupHost.name) {
            readSettings();
            if (m_lookupTimer.isActive())
                getPublicIPInfo();
        }
    });
}

NetworkViewController::~NetworkViewController()
{
    if (m_view) {
        m_downGraphView->setDataSource(nullptr);
        m_upGraphView->setDataSource(nullptr);
        if (!m_view->parent())
            delete m_view;
    }
}

void NetworkViewController::readSettings()
{
    // Both settings fail closed: an unusable switch or host reads as off.
    const QString host = m_settings->read(keys::IpLookupHost);
    const bool enabled = m_settings->read(keys::IpLookupEnabled) && !host.isEmpty();
    if (!host.isEmpty())
        m_lookup->setHost(QUrl(host));
    if (enabled == m_lookupEnabled)
        return;
    m_lookupEnabled = enabled;
    // Say so instead of promising an answer that will not come.
    const QString text = enabled ? statstext::resolving() : statstext::lookupOff();
    m_ipLabel->setText(text);
    m_locationLabel->setText(text);
}

void NetworkViewController::viewDidLoad()
{
    m_timer.start();
    m_lookupTimer.start();
    update();
    getPublicIPInfo();
}

void NetworkViewController::update()
{
    const std::optional<NetworkRateMeter::Rates> rates = m_meter.sample(m_counters->interfaceCounters(), m_clock());
    if (!rates)
        return;
    m_down.append(rates->downloadBytesPerSecond / 1024.0);
    m_up.append(rates->uploadBytesPerSecond / 1024.0);
    m_downloadLabel->setText(statstext::rate(std::trunc(rates->downloadBytesPerSecond)));
    m_uploadLabel->setText(statstext::rate(std::trunc(rates->uploadBytesPerSecond)));
    m_downGraphView->draw();
    m_upGraphView->draw();
}

void NetworkViewController::getPublicIPInfo()
{
    if (m_lookupEnabled)
        m_lookup->lookup();
}

void NetworkViewController::showAddress(const PublicIPInfo &info)
{
    if (!m_lookupEnabled)
        return; // turned off while the request was out
    if (info.ip)
        m_ipLabel->setText(*info.ip);
    m_locationLabel->setText(info.location);
}

const SampleHistory &NetworkViewController::historyFor(YBGraphView *graphView) const
{
    return graphView == m_upGraphView ? m_up : m_down;
}

int NetworkViewController::numberOfGraphsInGraphView(YBGraphView *)
{
    return 1;
}

std::optional<GraphValues> NetworkViewController::valuesForGraph(YBGraphView *graphView, int)
{
    return toGraphValues(historyFor(graphView).values());
}

QStringList NetworkViewController::seriesForGraphView(YBGraphView *graphView)
{
    return graphseries::names(historyFor(graphView).size());
}

std::optional<QColor> NetworkViewController::colorForGraph(YBGraphView *, int)
{
    return graphseries::themeColor();
}

} // namespace lumadeck
