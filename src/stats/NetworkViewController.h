#pragma once

#include "charts/YBGraphViewDataSource.h"
#include "core/MonotonicClock.h"
#include "platform/NetworkCounterSource.h"
#include "stats/NetworkRateMeter.h"
#include "stats/PaneWidgets.h"
#include "stats/PublicIPLookup.h"
#include "stats/SampleHistory.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QNetworkAccessManager;

namespace lumadeck {

class SettingsStore;
class YBGraphView;

// The network pane: download and upload rates over all interfaces but
// loopback with a graph of each, and the public address with its location.
//
// The address comes from an outside geolocation service (settings
// "ipLookupHost"; "ipLookupEnabled" turns it off). Lookup failures are
// silent: the labels keep what they showed.
//
// While the pane is not shown the rates are only sampled into the histories
// and the address is not asked for; when it is shown again the labels and
// graphs catch up at once, and the address is asked for if the last lookup
// is an interval old (never more often than once an interval).
class NetworkViewController final : public QObject, public YBGraphViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkViewController)

public:
    static constexpr int kIntervalMs = 2000;
    static constexpr int kLookupIntervalMs = 60000;
    static constexpr int kHistoryLength = 20;

    // The counter source and the settings store are not owned and must
    // outlive the pane; the clock times the readings.
    NetworkViewController(NetworkCounterSource *counters, MonotonicClock clock, SettingsStore *settings,
                          QObject *parent = nullptr);
    ~NetworkViewController() override;

    QWidget *view() const { return m_view; }
    // Starts sampling: a rate reading and, while shown, an address lookup
    // at once, then every interval.
    void viewDidLoad();

    // One rate reading. The first only sets the starting point.
    void update();
    // One address lookup, unless turned off or the service asked to wait.
    void getPublicIPInfo();

    // Whether anybody can see the pane; shown when created.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    QLabel *downloadLabel() const { return m_downloadLabel; }
    QLabel *uploadLabel() const { return m_uploadLabel; }
    QLabel *ipLabel() const { return m_ipLabel; }
    QLabel *locationLabel() const { return m_locationLabel; }
    YBGraphView *downGraphView() const { return m_downGraphView; }
    YBGraphView *upGraphView() const { return m_upGraphView; }
    // Kibibytes per second, oldest first.
    const QList<double> &downArray() const { return m_down.values(); }
    const QList<double> &upArray() const { return m_up.values(); }
    const QTimer &timer() const { return m_timer; }
    const QTimer &lookupTimer() const { return m_lookupTimer; }
    PublicIPLookup *lookup() const { return m_lookup; }

    int numberOfGraphsInGraphView(YBGraphView *graphView) override;
    std::optional<GraphValues> valuesForGraph(YBGraphView *graphView, int graph) override;
    QStringList seriesForGraphView(YBGraphView *graphView) override;
    std::optional<QColor> colorForGraph(YBGraphView *graphView, int graph) override;

private:
    void readSettings();
    void showRates();
    void resumeLookups();
    void lookupNow();
    void receiveAddress(const PublicIPInfo &info);
    void showAddress();
    const SampleHistory &historyFor(YBGraphView *graphView) const;

    NetworkCounterSource *m_counters;
    MonotonicClock m_clock;
    SettingsStore *m_settings;
    NetworkRateMeter m_meter;
    QNetworkAccessManager *m_network = nullptr;
    PublicIPLookup *m_lookup = nullptr;
    bool m_lookupEnabled = true;

    QPointer<QWidget> m_view;
    QLabel *m_downloadLabel = nullptr;
    QLabel *m_uploadLabel = nullptr;
    QLabel *m_ipLabel = nullptr;
    QLabel *m_locationLabel = nullptr;
    YBGraphView *m_downGraphView = nullptr;
    YBGraphView *m_upGraphView = nullptr;
    SampleHistory m_down{kHistoryLength};
    SampleHistory m_up{kHistoryLength};
    QTimer m_timer;
    QTimer m_lookupTimer;
    bool m_loaded = false;
    bool m_shown = true;
    std::optional<NetworkRateMeter::Rates> m_lastRates;
    std::optional<PublicIPInfo> m_address;
    // When the last lookup went out, on m_clock.
    std::optional<std::chrono::nanoseconds> m_lastLookup;
};

} // namespace lumadeck
