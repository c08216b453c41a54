/*
 * Runs the network pane on two timers: a repeating one whose update feeds the counter source and
 * the clock into NetworkRateMeter and appends the rates in KiB/s to the two histories, and a
 * single-shot one that chains address lookups through lookupNow. Settings changes re-read the
 * lookup switch and host and reset the last lookup time. Figures are stored first and shown only
 * while m_shown is set; setShown(true) redraws them and resumes lookups. Neither timer starts
 * before viewDidLoad sets m_loaded.
 */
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
    connect(m_lookup, &PublicIPLookup::resolved, this, &NetworkViewController::receiveAddress);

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
    // Single-shot: each lookup schedules the next itself, so hiding the pane simply lets the chain
    // end.
    m_lookupTimer.setInterval(kLookupIntervalMs);
    m_lookupTimer.setSingleShot(true);
    connect(&m_lookupTimer, &QTimer::timeout, this, &NetworkViewController::lookupNow);

    // Runs after the labels exist because it may overwrite their text.
    readSettings();
    connect(m_settings, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == keys::IpLookupEnabled.name || key == keys::IpLookupHost.name) {
            readSettings();
            // The last answer was about another service, or is old: the next
            // lookup is due at once, now if the pane is shown.
            m_lastLookup.reset();
            // Before viewDidLoad, or while hidden, the reset alone makes the next resumeLookups
            // ask at once.
            if (m_loaded && m_shown)
                lookupNow();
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
    // Example: the switch on with an empty host reads as disabled.
    const bool enabled = m_settings->read(keys::IpLookupEnabled) && !host.isEmpty();
    // The host is applied even while disabled, so turning the switch on later uses it.
    if (!host.isEmpty())
        m_lookup->setHost(QUrl(host));
    // Only a change of state resets the address and the labels; since m_lookupEnabled starts true,
    // the first call changes them only when lookups start off.
    if (enabled == m_lookupEnabled)
        return;
    m_lookupEnabled = enabled;
    m_address.reset();
    // Say so instead of promising an answer that will not come.
    const QString text = enabled ? statstext::resolving() : statstext::lookupOff();
    m_ipLabel->setText(text);
    m_locationLabel->setText(text);
}

void NetworkViewController::viewDidLoad()
{
    m_loaded = true;
    m_timer.start();
    // Takes the baseline reading at once, so the first rate comes one interval later.
    update();
    if (m_shown)
        resumeLookups();
}

void NetworkViewController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Before loading only the flag is kept; viewDidLoad acts on it.
    if (!m_loaded)
        return;
    if (!shown) {
        // The pending lookup is cancelled; rate sampling goes on.
        m_lookupTimer.stop();
        return;
    }
    showRates();
    showAddress();
    resumeLookups();
}

void NetworkViewController::update()
{
    const std::optional<NetworkRateMeter::Rates> rates = m_meter.sample(m_counters->interfaceCounters(), m_clock());
    if (!rates)
        return;
    m_lastRates = rates;
    // 1024 bytes per second is 1 on the graph; the labels are given the unscaled rate.
    m_down.append(rates->downloadBytesPerSecond / 1024.0);
    m_up.append(rates->uploadBytesPerSecond / 1024.0);
    if (m_shown)
        showRates();
}

void NetworkViewController::showRates()
{
    if (m_lastRates) {
        // Fractions of a byte per second are dropped before formatting.
        m_downloadLabel->setText(statstext::rate(std::trunc(m_lastRates->downloadBytesPerSecond)));
        m_uploadLabel->setText(statstext::rate(std::trunc(m_lastRates->uploadBytesPerSecond)));
    }
    m_downGraphView->draw();
    m_upGraphView->draw();
}

void NetworkViewController::resumeLookups()
{
    const std::chrono::nanoseconds interval = std::chrono::milliseconds(kLookupIntervalMs);
    // With no earlier lookup the elapsed time counts as a full interval, so the lookup goes out
    // now.
    const std::chrono::nanoseconds since = m_lastLookup ? m_clock() - *m_lastLookup : interval;
    // A negative span means the stored time lies ahead of the clock; it is treated as due rather
    // than waited for.
    if (since >= interval || since.count() < 0) {
        lookupNow();
        return;
    }
    // Example: 45.0003 s since the last lookup leaves 14999.7 ms, rounded up to 15000 so the timer
    // never fires early.
    m_lookupTimer.start(int(std::chrono::ceil<std::chrono::milliseconds>(interval - since).count()));
}

void NetworkViewController::lookupNow()
{
    getPublicIPInfo();
    // While hidden the chain ends here; setShown(true) restarts it through resumeLookups.
    if (m_shown)
        m_lookupTimer.start(kLookupIntervalMs);
}

void NetworkViewController::getPublicIPInfo()
{
    // The time is stored only when lookup() returns true, so a lookup that did not go out does not
    // push back the next one.
    if (m_lookupEnabled && m_lookup->lookup())
        m_lastLookup = m_clock();
}

void NetworkViewController::receiveAddress(const PublicIPInfo &info)
{
    if (!m_lookupEnabled)
        return; // turned off while the request was out
    m_address = info;
    if (m_shown)
        showAddress();
}

void NetworkViewController::showAddress()
{
    if (!m_address || !m_lookupEnabled)
        return;
    // An answer without an address leaves the IP label as it was; the location is always replaced.
    if (m_address->ip)
        m_ipLabel->setText(*m_address->ip);
    m_locationLabel->setText(m_address->location);
}

const SampleHistory &NetworkViewController::historyFor(YBGraphView *graphView) const
{
    // Any graph other than the upload one reads the download history.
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
