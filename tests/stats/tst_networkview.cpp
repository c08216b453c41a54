/*
 * Drives NetworkViewController with a fake counter source, whose clock the test steps by hand, and
 * a temporary settings store. A loopback HTTP server stands in for the address lookup service.
 * Each test makes a pane and calls viewDidLoad() to start it, then moves the fake clock and
 * counters and calls update() for a sample, checking histories, labels and graphs. The lookup
 * tests queue server replies and wait on the lookup's resolved or failed signals. init() gives
 * every test a fresh store and source, so settings, counters and call counts never carry across
 * tests.
 */
#include "charts/YBGraphView.h"
#include "core/SettingsKeys.h"
#include "stats/NetworkViewController.h"

#include "FakeSources.h"
#include "LocalHttpServer.h"
#include "StatsTestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
constexpr int kWaitMs = 10000; // a bound on waiting, not a performance limit

// Lets test JSON be written with single quotes inside C string literals: every ' becomes ". Values
// that need an apostrophe therefore can't be written this way.
QByteArray j(const char *text)
{
    QByteArray json(text);
    json.replace('\'', '"');
    return json;
}
} // namespace

class TestNetworkView final : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemporarySettings> m_settings;
    // Recreated in init(), so reads, counters and the clock start over for each test.
    std::unique_ptr<fakes::Network> m_network;

    std::unique_ptr<NetworkViewController> makePane()
    {
        // The pane reads counters from the fake and time from the fake's clock, so every rate
        // follows from what the test sets.
        return std::make_unique<NetworkViewController>(m_network.get(), m_network->clock(), m_settings->store());
    }

    // Loads the pane against a server answering its first lookup with reply;
    // returns once the lookup is over.
    std::unique_ptr<NetworkViewController> loadWithLookup(LocalHttpServer &server, const LocalHttpServer::Reply &reply)
    {
        // The reply is queued and the host stored before the pane exists. That way the first
        // lookup, started by viewDidLoad(), goes to this server and gets this reply.
        server.enqueue(reply);
        m_settings->store()->setValue(keys::IpLookupHost, server.url().toString());
        auto pane = makePane();
        // Spies are attached before viewDidLoad(), so a lookup that ends quickly is still counted.
        QSignalSpy resolved(pane->lookup(), &PublicIPLookup::resolved);
        QSignalSpy failed(pane->lookup(), &PublicIPLookup::failed);
        pane->viewDidLoad();
        // On time-out this only warns and still returns the pane, leaving the calling test's
        // checks to fail.
        if (!QTest::qWaitFor([&] { return resolved.count() + failed.count() > 0; }, kWaitMs))
            qWarning("the lookup did not end");
        return pane;
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<TemporarySettings>();
        m_network = std::make_unique<fakes::Network>();
    }
    // Resetting the settings uninstalls the process-wide store. The network fake is simply
    // replaced in the next init().
    void cleanup() { m_settings.reset(); }

    void firstReadingOnlySetsTheBaseline()
    {
        // The lookup is off, so this test sends no request.
        m_settings->store()->setValue(keys::IpLookupEnabled, false);
        m_network->set(80'000'000'000, 3'000'000);
        auto pane = makePane();
        // Constructing the pane reads nothing. viewDidLoad() takes the first reading, which only
        // sets the baseline.
        QCOMPARE(m_network->reads, 0);
        pane->viewDidLoad();
        QCOMPARE(m_network->reads, 1);
        // Rates are sampled every 2 s and the address is looked up every 60 s.
        QCOMPARE(pane->timer().interval(), 2000);
        QCOMPARE(pane->lookupTimer().interval(), 60000);
        QVERIFY(pane->timer().isActive() && pane->lookupTimer().isActive());
        // No spike from the counts since boot.
        QVERIFY(pane->downArray().isEmpty());
        QVERIFY(pane->downGraphView()->series().isEmpty());

        // 2 048 000 bytes over 2 s is 1 024 000 bytes/s. That is stored as 1000.0, so the
        // histories hold kilobytes of 1024 bytes per second and the label reads 1000 KB/s.
        m_network->now += 2s;
        m_network->set(80'002'048'000, 3'000'000);
        pane->update();
        QCOMPARE(pane->downArray(), QList<double>{1000.0});
        QCOMPARE(pane->upArray(), QList<double>{0.0});
        QCOMPARE(pane->downloadLabel()->text(), u"1000 KB/s"_s);
        QCOMPARE(pane->uploadLabel()->text(), u"0 bytes/s"_s);
        QCOMPARE(pane->downGraphView()->graphs().first(), GraphValues{1000.0});
        QCOMPARE(pane->upGraphView()->graphs().first(), GraphValues{0.0});

        // A late tick: the rate is over the time that really passed.
        m_network->now += 4s;
        // 2 048 000 more bytes over 4 s is 512 000 bytes/s, stored as 500. Upload is 4 × 1536
        // bytes over 4 s, i.e. 1536 bytes/s, stored as 1.5.
        m_network->set(80'004'096'000, 3'000'000 + 4 * 1536);
        pane->update();
        QCOMPARE(pane->downArray().last(), 500.0);
        QCOMPARE(pane->uploadLabel()->text(), u"2 KB/s"_s); // 1536 bytes/s, rounded to whole kilobytes
        QCOMPARE(pane->upArray().last(), 1.5);

        // Unreadable counters add nothing and keep the labels.
        m_network->counters.reset();
        m_network->now += 2s;
        pane->update();
        // No sample was added, so the history still holds only the two rates.
        QCOMPARE(pane->downArray().size(), 2);
        QCOMPARE(pane->downloadLabel()->text(), u"500 KB/s"_s);

        // Counters go back to the last good values, so each later tick gives a rate of 0.
        m_network->set(80'004'096'000, 3'000'000 + 4 * 1536);
        for (int i = 0; i < 25; ++i) {
            m_network->now += 2s;
            pane->update();
        }
        // The histories keep the newest 20 samples. Of the 2 + 25 = 27 taken, the oldest 7 are
        // dropped, so the first one left is a zero rate.
        QCOMPARE(pane->downArray().size(), 20);
        QCOMPARE(pane->upArray().size(), 20);
        QCOMPARE(pane->downArray().first(), 0.0);
    }

    // A missing city is left out, and a missing country shows Unknown after the city. A missing ip
    // leaves Resolving... while the location is still used. A 401 body is used, but a 500 changes
    // nothing.
    void addressLookup_data()
    {
        QTest::addColumn<LocalHttpServer::Reply>("reply");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("location");
        QTest::newRow("city and country")
            << LocalHttpServer::answer(200, j("{'ip':'203.0.113.5','city':'Quito','country_name':'Ecuador'}"))
            << u"203.0.113.5"_s << u"Quito, Ecuador"_s;
        QTest::newRow("no city") << LocalHttpServer::answer(200, j("{'ip':'203.0.113.5','country_name':'Ecuador'}"))
                                 << u"203.0.113.5"_s << u"Ecuador"_s;
        QTest::newRow("no country") << LocalHttpServer::answer(200, j("{'ip':'203.0.113.5','city':'Quito'}"))
                                    << u"203.0.113.5"_s << u"Quito, Unknown"_s;
        QTest::newRow("no ip") << LocalHttpServer::answer(200, j("{'country_name':'Ecuador'}")) << u"Resolving..."_s
                               << u"Ecuador"_s;
        QTest::newRow("401 is used") << LocalHttpServer::answer(401, j("{'ip':'203.0.113.6','country_name':'Togo'}"))
                                     << u"203.0.113.6"_s << u"Togo"_s;
        QTest::newRow("500 changes nothing")
            << LocalHttpServer::answer(500, j("{'ip':'203.0.113.7','country_name':'Togo'}")) << u"Resolving..."_s
            << u"Resolving..."_s;
        QTest::newRow("markup stays text")
            << LocalHttpServer::answer(200, j("{'ip':'<b>1</b>','country_name':'<img src=x>'}")) << u"<b>1</b>"_s
            << u"<img src=x>"_s;
    }

    void addressLookup()
    {
        QFETCH(LocalHttpServer::Reply, reply);
        QFETCH(QString, ip);
        QFETCH(QString, location);
        LocalHttpServer server;
        auto pane = loadWithLookup(server, reply);
        // Exactly one request: loading the pane asks once and nothing else is sent.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(pane->ipLabel()->text(), ip);
        QCOMPARE(pane->locationLabel()->text(), location);
        // Plain text format keeps the markup from the reply from being rendered.
        QCOMPARE(pane->ipLabel()->textFormat(), Qt::PlainText);
    }

    // A 500 reply after a good one ends in failed and leaves both labels as they were.
    void failedLookupKeepsTheLastAddress()
    {
        LocalHttpServer server;
        auto pane = loadWithLookup(
            server, LocalHttpServer::answer(200, j("{'ip':'198.51.100.20','city':'Turku','country_name':'Finland'}")));
        QCOMPARE(pane->ipLabel()->text(), u"198.51.100.20"_s);

        server.enqueue(LocalHttpServer::answer(500, j("{'ip':'198.51.100.21','country_name':'Chad'}")));
        QSignalSpy failed(pane->lookup(), &PublicIPLookup::failed);
        pane->getPublicIPInfo();
        QVERIFY(failed.wait(kWaitMs));
        QCOMPARE(pane->ipLabel()->text(), u"198.51.100.20"_s);
        QCOMPARE(pane->locationLabel()->text(), u"Turku, Finland"_s);
    }

    // With a host set but the lookup disabled, an explicit getPublicIPInfo() sends nothing, and
    // both labels read Lookup off.
    void lookupCanBeTurnedOff()
    {
        LocalHttpServer server;
        m_settings->store()->setValue(keys::IpLookupHost, server.url().toString());
        m_settings->store()->setValue(keys::IpLookupEnabled, false);
        auto pane = makePane();
        pane->viewDidLoad();
        pane->getPublicIPInfo();
        QCOMPARE(pane->ipLabel()->text(), u"Lookup off"_s);
        QCOMPARE(pane->locationLabel()->text(), u"Lookup off"_s);
        QVERIFY(!pane->lookup()->isBusy());

        // Turned on again: asks at once.
        server.enqueue(LocalHttpServer::answer(200, j("{'ip':'192.0.2.77','country_name':'Fiji'}")));
        QSignalSpy resolved(pane->lookup(), &PublicIPLookup::resolved);
        // Enabling the lookup at run time starts a request straight away: the label is
        // Resolving... before control returns to the event loop.
        m_settings->store()->setValue(keys::IpLookupEnabled, true);
        QCOMPARE(pane->ipLabel()->text(), u"Resolving..."_s);
        QVERIFY(resolved.wait(kWaitMs));
        QCOMPARE(pane->ipLabel()->text(), u"192.0.2.77"_s);

        // Turned off while a request is out: its answer is not shown.
        server.enqueue(LocalHttpServer::answer(200, j("{'ip':'192.0.2.78','country_name':'Fiji'}")));
        QSignalSpy resolvedAgain(pane->lookup(), &PublicIPLookup::resolved);
        pane->getPublicIPInfo();
        // Disabled after the request went out: the answer still arrives and resolved fires, but
        // the label keeps Lookup off. The server saw exactly two requests.
        m_settings->store()->setValue(keys::IpLookupEnabled, false);
        QVERIFY(resolvedAgain.wait(kWaitMs));
        QCOMPARE(pane->ipLabel()->text(), u"Lookup off"_s);
        QCOMPARE(server.requests().size(), 2);
    }

    // Not shown, the pane samples the rates into its histories only and asks
    // for no address; shown, it catches up at once and asks for the address
    // when the last lookup is an interval old, never more often.
    void hiddenPaneRestsTheLookup()
    {
        LocalHttpServer server;
        // Two replies are queued: one for the first showing and one for the lookup a minute later.
        for (const char *ip : {"192.0.2.1", "192.0.2.2"})
            server.enqueue(LocalHttpServer::answer(200, "{\"ip\":\"" + QByteArray(ip) + "\"}"));
        m_settings->store()->setValue(keys::IpLookupHost, server.url().toString());
        auto pane = makePane();
        QSignalSpy resolved(pane->lookup(), &PublicIPLookup::resolved);
        // Hidden before viewDidLoad(), so loading starts neither a lookup nor the lookup timer.
        pane->setShown(false);
        m_network->set(1'000'000, 0);
        pane->viewDidLoad();
        m_network->now += 2s;
        // 4096 bytes over 2 s is 2 KB/s, kept as 2.0 in the history. While hidden, the label shows
        // a dash and no series is drawn.
        m_network->set(1'004'096, 0);
        pane->update();
        QCOMPARE(pane->downArray(), QList<double>{2.0});
        QCOMPARE(pane->downloadLabel()->text(), u"\u2014"_s);
        QVERIFY(pane->downGraphView()->series().isEmpty());
        QVERIFY(!pane->lookupTimer().isActive());
        QVERIFY(!pane->lookup()->isBusy());

        // Showing fills the label and graph from the history without a new sample. It also starts
        // a lookup at once, since none has run yet.
        pane->setShown(true);
        QCOMPARE(pane->downloadLabel()->text(), u"2 KB/s"_s);
        QCOMPARE(pane->downGraphView()->series().size(), 1);
        QVERIFY(resolved.wait(kWaitMs));
        QCOMPARE(pane->ipLabel()->text(), u"192.0.2.1"_s);
        QCOMPARE(pane->lookupTimer().interval(), 60000);

        // Shown again 20 s later: the next lookup is due 40 s on.
        pane->setShown(false);
        QVERIFY(!pane->lookupTimer().isActive());
        // Hidden for 20 s of the fake clock, the timer resumes with 60 − 20 = 40 s left, and no
        // request is made.
        m_network->now += 20s;
        pane->setShown(true);
        QVERIFY(pane->lookupTimer().isActive());
        QCOMPARE(pane->lookupTimer().interval(), 40000);
        QVERIFY(!pane->lookup()->isBusy());

        // A minute after the last: at once.
        pane->setShown(false);
        // 40 s more makes 60 s since the last lookup, so showing asks at once. The total of two
        // requests proves none ran in between.
        m_network->now += 40s;
        pane->setShown(true);
        QVERIFY(resolved.wait(kWaitMs));
        QCOMPARE(pane->ipLabel()->text(), u"192.0.2.2"_s);
        QCOMPARE(server.requests().size(), 2);
    }

    void figuresAreDescribed()
    {
        m_settings->store()->setValue(keys::IpLookupEnabled, false);
        auto pane = makePane();
        QStringList expected{u"Download rate"_s, u"Upload rate"_s, u"Public IP address"_s, u"Location"_s};
        expected.sort();
        // describedLabels returns the descriptions as QMap keys, which come out sorted, so the
        // expected list is sorted to match.
        QCOMPARE(describedLabels(pane->view()).keys(), expected);
        QCOMPARE(pane->downGraphView()->title(), u"Down"_s);
        QCOMPARE(pane->upGraphView()->title(), u"Up"_s);
    }
};

QTEST_MAIN(TestNetworkView)
#include "tst_networkview.moc"
