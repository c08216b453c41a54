#include "stats/NetworkRateMeter.h"

#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Counter = InterfaceCounters;
using Counters = QList<Counter>;

namespace {
Counter eth(quint64 received, quint64 sent)
{
    return {u"eth0"_s, received, sent};
}
} // namespace

class TestNetworkRateMeter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReadingIsOnlyTheBaseline()
    {
        NetworkRateMeter meter;
        // Counters that ran since boot must not show as one huge rate.
        QVERIFY(!meter.sample(Counters{eth(50'000'000'000, 9'000'000'000)}, 100s));
        const auto rates = meter.sample(Counters{eth(50'002'048'000, 9'000'004'096)}, 102s);
        QVERIFY(rates);
        QCOMPARE(rates->downloadBytesPerSecond, 1024000.0);
        QCOMPARE(rates->uploadBytesPerSecond, 2048.0);
    }

    void ratesUseTheMeasuredInterval()
    {
        NetworkRateMeter meter;
        meter.sample(Counters{eth(0, 0)}, 10s);
        // The timer came late: 2 048 000 bytes over 4 s, not over 2 s.
        const auto rates = meter.sample(Counters{eth(2'048'000, 0)}, 14s);
        QCOMPARE(rates->downloadBytesPerSecond, 512000.0);
        const auto quick = meter.sample(Counters{eth(2'048'000 + 500, 0)}, 14s + 500ms);
        QCOMPARE(quick->downloadBytesPerSecond, 1000.0);
    }

    void interfacesAddUpAndOddOnesAreLeftOut()
    {
        NetworkRateMeter meter;
        meter.sample(Counters{eth(1000, 1000), {u"wlan0"_s, 5000, 5000}, {u"wg0"_s, 7000, 7000}}, 1s);
        const auto rates = meter.sample(
            Counters{
                eth(3000, 1500),
                // Recreated under the same name: its counters restarted.
                {u"wlan0"_s, 10, 5400},
                // The received counter could not be read this time.
                {u"wg0"_s, std::nullopt, 7100},
                // Appeared since the last reading with everything it counted.
                {u"veth1"_s, 900'000'000, 900'000'000},
            },
            2s);
        QVERIFY(rates);
        QCOMPARE(rates->downloadBytesPerSecond, 2000.0);          // eth0 only
        QCOMPARE(rates->uploadBytesPerSecond, 500.0 + 400 + 100); // eth0, wlan0, wg0

        // The new interface and the restarted counter count from now on.
        const auto next = meter.sample(Counters{eth(3000, 1500),
                                                {u"wlan0"_s, 110, 5400},
                                                {u"wg0"_s, 7000, 7100},
                                                {u"veth1"_s, 900'000'300, 900'000'000}},
                                       3s);
        QCOMPARE(next->downloadBytesPerSecond, 100.0 + 300);
        QCOMPARE(next->uploadBytesPerSecond, 0.0);
    }

    void unreadableReadingKeepsTheBaseline()
    {
        NetworkRateMeter meter;
        meter.sample(Counters{eth(0, 0)}, 2s);
        QVERIFY(!meter.sample(std::nullopt, 4s));
        const auto rates = meter.sample(Counters{eth(6000, 0)}, 6s);
        QVERIFY(rates);
        QCOMPARE(rates->downloadBytesPerSecond, 1500.0); // over the 4 s since the last good reading
    }

    void noTimePassedGivesNoRate()
    {
        NetworkRateMeter meter;
        meter.sample(Counters{eth(0, 0)}, 5s);
        QVERIFY(!meter.sample(Counters{eth(100, 0)}, 5s));
        QVERIFY(!meter.sample(Counters{eth(200, 0)}, 4s));
        QCOMPARE(meter.sample(Counters{eth(300, 0)}, 6s)->downloadBytesPerSecond, 300.0);
    }

    void noInterfacesMeansNoTraffic()
    {
        NetworkRateMeter meter;
        meter.sample(Counters{}, 1s);
        const auto rates = meter.sample(Counters{}, 3s);
        QVERIFY(rates);
        QCOMPARE(rates->downloadBytesPerSecond, 0.0);
        QCOMPARE(rates->uploadBytesPerSecond, 0.0);
    }
};

QTEST_GUILESS_MAIN(TestNetworkRateMeter)
#include "tst_networkratemeter.moc"
