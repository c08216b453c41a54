/*
 * Tests location lookup in two ways. GeoClueLocation runs against a mock GeoClue2 service, started
 * from a script on a private bus. LocationChain runs over a fake service and two callbacks. Each
 * case calls request() and watches the located and failed signals through QSignalSpy.
 */
#include "platform/GeoClueLocation.h"
#include "platform/LocationChain.h"

#include "MockSystemBus.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;

namespace {

// Takes the mock script's folder from LUMADECK_TEST_DATA. When that variable is unset or empty, it
// falls back to the source directory that QTest is compiled with.
QString script()
{
    const QByteArray data = qgetenv("LUMADECK_TEST_DATA");
    return QString::fromLocal8Bit(data.isEmpty() ? QByteArray(QT_TESTCASE_SOURCEDIR) : data) +
           QStringLiteral("/fixtures/geoclue_mock.py");
}

// A location service whose answer the test gives.
class FakeService final : public LocationSource
{
public:
    // Only counts the calls. The test emits located or failed on the service itself to choose the
    // answer.
    void request() override { ++requests; }
    int requests = 0;
};

} // namespace

class TestLocation final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the mock script's arguments and whether a fix is expected. The --deny and
    // --silent rows must end in failed instead.
    void geoClueGivesOneFix_data()
    {
        QTest::addColumn<QStringList>("mockArguments");
        QTest::addColumn<bool>("found");
        QTest::newRow("a fix") << QStringList{QStringLiteral("69.65"), QStringLiteral("18.96")} << true;
        QTest::newRow("refused") << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("--deny")}
                                 << false;
        QTest::newRow("no fix in time") << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                                       QStringLiteral("--silent")}
                                        << false;
    }

    void geoClueGivesOneFix()
    {
        QFETCH(QStringList, mockArguments);
        QFETCH(bool, found);
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(bus.startScript(script(), mockArguments, QStringLiteral("org.freedesktop.GeoClue2")));
        GeoClueLocation location(bus.connection());
        QSignalSpy located(&location, &LocationSource::located);
        QSignalSpy failed(&location, &LocationSource::failed);
        location.request();
        location.request(); // answered by the same fix
        // The wait allows the client's own timeout plus two seconds, so in the silent row the
        // client fails before the test gives up.
        QTRY_COMPARE_WITH_TIMEOUT(located.size() + failed.size(), 1, GeoClueLocation::kTimeoutMs + 2000);
        // After a short extra wait the signals are counted again, which shows the second request
        // brought no second signal.
        QTest::qWait(100);
        QCOMPARE(located.size() + failed.size(), 1);
        if (found)
            QCOMPARE(located.at(0).at(0).value<Coordinates>(), (Coordinates{69.65, 18.96}));
        else
            QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    }

    // With no GeoClue service on the bus, a request must still end in exactly one failed signal.
    void noServiceOnTheBus()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        GeoClueLocation location(bus.connection());
        QSignalSpy failed(&location, &LocationSource::failed);
        location.request();
        QTRY_COMPARE(failed.size(), 1);
    }

    // The rows turn sources off from first to last. The expected latitude names the source that
    // answered: 10 the service, 20 the lookup, 30 the manual one, and NaN a failure.
    void chainFallsBackInOrder_data()
    {
        QTest::addColumn<bool>("serviceAnswers");
        QTest::addColumn<bool>("lookupKnows");
        QTest::addColumn<bool>("manualSet");
        QTest::addColumn<double>("latitude"); // NaN: failed
        QTest::newRow("service") << true << true << true << 10.0;
        QTest::newRow("address lookup") << false << true << true << 20.0;
        QTest::newRow("manual") << false << false << true << 30.0;
        QTest::newRow("none") << false << false << false << qQNaN();
    }

    void chainFallsBackInOrder()
    {
        QFETCH(bool, serviceAnswers);
        QFETCH(bool, lookupKnows);
        QFETCH(bool, manualSet);
        QFETCH(double, latitude);
        FakeService service;
        // The chain takes the service, a lookup callback and a manual callback. When manualSet is
        // false the manual callback still returns a value, but its latitude of 95 lies beyond 90,
        // so the chain must not use it.
        LocationChain chain(
            &service,
            [&]() -> std::optional<Coordinates> {
                return lookupKnows ? std::optional(Coordinates{20, 2}) : std::nullopt;
            },
            [&]() -> std::optional<Coordinates> {
                // An impossible stored position is no position.
                return manualSet ? std::optional(Coordinates{30, 3}) : std::optional(Coordinates{95, 0});
            });
        QSignalSpy located(&chain, &LocationSource::located);
        QSignalSpy failed(&chain, &LocationSource::failed);
        chain.request();
        // The service is asked exactly once. The checks follow the emit directly with no waiting,
        // so the chain must fall back and signal synchronously.
        QCOMPARE(service.requests, 1);
        if (serviceAnswers)
            Q_EMIT service.located(Coordinates{10, 1});
        else
            Q_EMIT service.failed(QStringLiteral("no fix"));
        if (qIsNaN(latitude)) {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(located.size(), 0);
        } else {
            QCOMPARE(located.size(), 1);
            QCOMPARE(located.at(0).at(0).value<Coordinates>().latitude, latitude);
        }
    }
};

QTEST_GUILESS_MAIN(TestLocation)
#include "tst_location.moc"
