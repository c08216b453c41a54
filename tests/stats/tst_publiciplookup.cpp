/*
 * Tests PublicIPLookup against a LocalHttpServer that answers with queued replies. The cases cover
 * turning JSON into PublicIPInfo, which HTTP statuses count as answers, reply size limits,
 * timeouts and refused connections. Later cases cover backoff after 429 replies, measured with an
 * injected millisecond clock. The helper runOnce starts one lookup and waits for either the
 * resolved or the failed signal. A last table checks how a configured host becomes the request
 * URL.
 */
#include "stats/PublicIPLookup.h"

#include "LocalHttpServer.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {
constexpr int kWaitMs = 10000; // a bound on waiting, not a performance limit

// JSON written with single quotes, to keep the rows readable.
QByteArray j(const char *text)
{
    QByteArray json(text);
    // Every single quote becomes a double quote, so these JSON rows cannot hold an apostrophe
    // inside a string.
    json.replace('\'', '"');
    return json;
}

LocalHttpServer::Reply json(int status, const QByteArray &body, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    // Both trailing flags are false. Other tests set the fourth to keep the server silent and the
    // fifth to send the body without a Content-Length.
    return LocalHttpServer::Reply{status, body, std::move(headers), false, false};
}
} // namespace

class TestPublicIPLookup final : public QObject
{
    Q_OBJECT

    // Runs one lookup against the server; returns the spies' outcome.
    struct Outcome {
        std::optional<PublicIPInfo> info;
        QString failure;
    };

    // The spies exist before lookup() runs, so a signal sent during the call is still caught. "not
    // sent" and "no outcome" are labels made by this helper, not messages from the lookup. The
    // first marks a refused call, and the second marks no signal within kWaitMs.
    Outcome runOnce(PublicIPLookup &lookup)
    {
        QSignalSpy resolved(&lookup, &PublicIPLookup::resolved);
        QSignalSpy failed(&lookup, &PublicIPLookup::failed);
        if (!lookup.lookup())
            return {std::nullopt, u"not sent"_s};
        if (!QTest::qWaitFor([&] { return resolved.count() + failed.count() > 0; }, kWaitMs))
            return {std::nullopt, u"no outcome"_s};
        Outcome outcome;
        if (!resolved.isEmpty())
            outcome.info = resolved.first().first().value<PublicIPInfo>();
        else
            outcome.failure = failed.first().first().toString();
        return outcome;
    }

    // One network manager is shared by every test in the class.
    QNetworkAccessManager m_network;

private Q_SLOTS:
    void replies_data()
    {
        QTest::addColumn<LocalHttpServer::Reply>("reply");
        QTest::addColumn<QString>("failure"); // empty when the reply is used
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("location");

        const QByteArray full =
            j("{'ip':'203.0.113.7','city':'Lyon','country_name':'France', 'latitude':45.75,'longitude':4.85}");
        // City and country are joined as "City, Country". A missing or empty city leaves the
        // country alone, a missing country becomes "Unknown", and a reply with neither gives just
        // "Unknown".
        QTest::newRow("city and country") << json(200, full) << QString() << u"203.0.113.7"_s << u"Lyon, France"_s;
        QTest::newRow("no city") << json(200, j("{'ip':'198.51.100.1','country_name':'Chile'}")) << QString()
                                 << u"198.51.100.1"_s << u"Chile"_s;
        QTest::newRow("empty city") << json(203, j("{'ip':'198.51.100.1','city':'','country_name':'Chile'}"))
                                    << QString() << u"198.51.100.1"_s << u"Chile"_s;
        QTest::newRow("no country") << json(200, j("{'ip':'198.51.100.2','city':'Oslo'}")) << QString()
                                    << u"198.51.100.2"_s << u"Oslo, Unknown"_s;
        QTest::newRow("neither") << json(200, j("{'ip':'198.51.100.3'}")) << QString() << u"198.51.100.3"_s
                                 << u"Unknown"_s;
        // A numeric ip leaves ip unset, while the country is still read.
        QTest::newRow("ip of the wrong type")
            << json(200, j("{'ip':12,'country_name':'Peru'}")) << QString() << QString() << u"Peru"_s;
        // Statuses 200, 203 and 401 count as answers, and the 401 still counts when it asks for
        // credentials.
        QTest::newRow("401 is used") << json(401, j("{'ip':'192.0.2.9','country_name':'Kenya'}")) << QString()
                                     << u"192.0.2.9"_s << u"Kenya"_s;
        QTest::newRow("401 asking for credentials")
            << json(401, j("{'ip':'192.0.2.9','country_name':'Kenya'}"), {{"WWW-Authenticate", "Basic realm=\"x\""}})
            << QString() << u"192.0.2.9"_s << u"Kenya"_s;
        // These three statuses, including a redirect with no Location header, fail with "Invalid
        // response.".
        QTest::newRow("500") << json(500, full) << u"Invalid response."_s << QString() << QString();
        QTest::newRow("404") << json(404, full) << u"Invalid response."_s << QString() << QString();
        QTest::newRow("302 without location") << json(302, full) << u"Invalid response."_s << QString() << QString();
        QTest::newRow("malformed JSON") << json(200, j("{'ip':'203.0.113.7',")) << u"The reply is not a JSON object."_s
                                        << QString() << QString();
        QTest::newRow("JSON array") << json(200, j("['203.0.113.7']")) << u"The reply is not a JSON object."_s
                                    << QString() << QString();
        QTest::newRow("empty body") << json(200, "") << u"The reply is not a JSON object."_s << QString() << QString();
    }

    void replies()
    {
        QFETCH(LocalHttpServer::Reply, reply);
        QFETCH(QString, failure);
        QFETCH(QString, ip);
        QFETCH(QString, location);

        // Each row gets a fresh server, so requests() holds only this lookup's single GET of
        // /json.
        LocalHttpServer server;
        server.enqueue(reply);
        PublicIPLookup lookup(&m_network, server.url());
        const Outcome outcome = runOnce(lookup);
        QCOMPARE(server.requests(), (QList<QByteArray>{"GET /json HTTP/1.1"}));
        QCOMPARE(outcome.failure, failure);
        QCOMPARE(outcome.info.has_value(), failure.isEmpty());
        if (outcome.info) {
            QCOMPARE(outcome.info->ip.value_or(QString()), ip);
            QCOMPARE(outcome.info->ip.has_value(), !ip.isEmpty());
            QCOMPARE(outcome.info->location, location);
        }
        // Whether the lookup succeeds or fails, it ends no longer busy.
        QVERIFY(!lookup.isBusy());
    }

    void coordinatesAreReadWhenFinite()
    {
        const PublicIPInfo info = PublicIPInfo::fromJson(
            QJsonDocument::fromJson(j("{'latitude':-33.9,'longitude':'18.4','city':'x'}")).object());
        QCOMPARE(info.latitude, std::optional<double>(-33.9));
        QVERIFY(!info.longitude); // a text is not a coordinate
    }

    void longTextsAreCut()
    {
        QJsonObject object{
            {u"ip"_s, QString(5000, u'1')}, {u"city"_s, QString(5000, u'c')}, {u"country_name"_s, u"Mali"_s}};
        const PublicIPInfo info = PublicIPInfo::fromJson(object);
        // Both 5000-character texts are cut to kMaxTextLength. The city is cut before ", Mali" is
        // added, so the whole location can be longer than the limit.
        QCOMPARE(info.ip->size(), PublicIPInfo::kMaxTextLength);
        QCOMPARE(info.location, QString(PublicIPInfo::kMaxTextLength, u'c') + u", Mali"_s);
    }

    void oversizedReplies_data()
    {
        QTest::addColumn<bool>("closeDelimited");
        QTest::newRow("announced by Content-Length") << false;
        QTest::newRow("no length, found while reading") << true;
    }

    void oversizedReplies()
    {
        QFETCH(bool, closeDelimited);
        LocalHttpServer server;
        // A valid object, only too large: the cap must not depend on the
        // body failing to parse.
        QByteArray body = j("{'ip':'203.0.113.7','pad':'") + QByteArray(PublicIPLookup::kMaxReplyBytes, 'x') + "\"}";
        server.enqueue({200, body, {}, false, closeDelimited});
        PublicIPLookup lookup(&m_network, server.url());
        QCOMPARE(runOnce(lookup).failure, u"Reply too large."_s);
        QVERIFY(!lookup.isBusy());

        // The same lookup works again after the too-large failure.
        server.enqueue(json(200, j("{'ip':'203.0.113.8'}")));
        const Outcome next = runOnce(lookup);
        QVERIFY(next.info);
        QCOMPARE(*next.info->ip, u"203.0.113.8"_s);
    }

    void aReplyJustUnderTheCapIsRead()
    {
        LocalHttpServer server;
        QByteArray body = j("{'ip':'203.0.113.7','pad':'");
        // The padding is the limit minus the prefix minus the 2 closing bytes, so the whole body
        // is exactly kMaxReplyBytes. A body of exactly that size is accepted.
        body += QByteArray(PublicIPLookup::kMaxReplyBytes - body.size() - 2, 'x') + "\"}";
        QCOMPARE(body.size(), PublicIPLookup::kMaxReplyBytes);
        // The body has no Content-Length, so the limit is checked while reading rather than from a
        // header.
        server.enqueue({200, body, {}, false, true});
        PublicIPLookup lookup(&m_network, server.url());
        const Outcome outcome = runOnce(lookup);
        QVERIFY2(outcome.info, qPrintable(outcome.failure));
        QCOMPARE(*outcome.info->ip, u"203.0.113.7"_s);
    }

    void silentServerTimesOutAndFreesTheLookup()
    {
        LocalHttpServer server;
        server.enqueue({200, {}, {}, true, false});
        PublicIPLookup lookup(&m_network, server.url());
        // 300 ms keeps the wait for the silent server short.
        lookup.setTimeoutMs(300);
        QVERIFY(lookup.lookup());
        QVERIFY(!lookup.lookup()); // one request at a time
        // The failure arrives later through the event loop, so a spy attached after lookup() still
        // catches it.
        QSignalSpy failed(&lookup, &PublicIPLookup::failed);
        QVERIFY(failed.wait(kWaitMs));
        QVERIFY(!lookup.isBusy());

        server.enqueue(json(200, j("{'ip':'203.0.113.9'}")));
        // The lookup works again after the timeout.
        QVERIFY(runOnce(lookup).info);
    }

    void unreachableHostFails()
    {
        // Listening and then closing gives a local port that refuses connections.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QUrl url(u"http://127.0.0.1:%1"_s.arg(closed.serverPort()));
        closed.close(); // nothing listens there now
        PublicIPLookup lookup(&m_network, url);
        const Outcome outcome = runOnce(lookup);
        QVERIFY(!outcome.info);
        QVERIFY(!outcome.failure.isEmpty());
        // The failure must come from the lookup itself, not from runOnce giving up after kWaitMs.
        QVERIFY(outcome.failure != u"no outcome"_s);
    }

    void tooManyRequestsBacksOff()
    {
        LocalHttpServer server;
        qint64 clock = 1000000;
        PublicIPLookup lookup(&m_network, server.url());
        lookup.setClock([&] { return clock; });
        lookup.setIntervalMs(60000);

        // No Retry-After: twice the interval, then twice that.
        server.enqueue(json(429, "{}"));
        QCOMPARE(runOnce(lookup).failure, u"Invalid response."_s);
        // With no Retry-After the wait is twice the 60000 ms interval, 120000 ms. Sixty seconds
        // later a lookup is still refused.
        QCOMPARE(lookup.notBeforeMs(), clock + 120000);
        clock += 60000;
        QVERIFY(!lookup.lookup());
        clock += 60000 - PublicIPLookup::kSlackMs / 2; // a timer firing a little early
        server.enqueue(json(429, "{}"));
        QCOMPARE(runOnce(lookup).failure, u"Invalid response."_s);
        // The second 429 doubles the wait to 240000 ms. A refused call sends no request, so the
        // server counts only 2.
        QCOMPARE(lookup.notBeforeMs(), clock + 240000);
        clock += 180000;
        QVERIFY(!lookup.lookup());
        QCOMPARE(server.requests().size(), 2);

        // The service's own wait wins.
        clock += 60000;
        server.enqueue(json(429, "{}", {{"Retry-After", "600"}}));
        QCOMPARE(runOnce(lookup).failure, u"Invalid response."_s);
        // Retry-After is read as seconds: 600 gives 600000 ms, longer than the next doubled wait
        // of 480000 ms.
        QCOMPARE(lookup.notBeforeMs(), clock + 600000);

        // A hostile wait is capped.
        clock += 600000;
        server.enqueue(json(429, "{}", {{"Retry-After", "99999999999"}}));
        runOnce(lookup);
        // The huge Retry-After is capped at kMaxBackoffMs.
        QCOMPARE(lookup.notBeforeMs(), clock + PublicIPLookup::kMaxBackoffMs);

        // An answer clears the wait and the doubling.
        clock += PublicIPLookup::kMaxBackoffMs;
        server.enqueue(json(200, j("{'ip':'203.0.113.10'}")));
        QVERIFY(runOnce(lookup).info);
        QCOMPARE(lookup.notBeforeMs(), 0);
        server.enqueue(json(429, "{}", {{"Retry-After", "soon"}}));
        runOnce(lookup);
        // The success reset both the wait and the doubling. "soon" is not a number, so the wait
        // falls back to twice the interval, 120000 ms.
        QCOMPARE(lookup.notBeforeMs(), clock + 120000);
    }

    // Which hosts are usable is the settings table's business; here the
    // request address built from one.
    void endpointForHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("endpoint");
        // "/json" is added to the host's path without a doubled slash. Any query on the host is
        // dropped.
        QTest::newRow("default") << PublicIPLookup::defaultHost().toString() << u"https://ipapi.co/json"_s;
        QTest::newRow("http with port") << u"http://127.0.0.1:8080"_s << u"http://127.0.0.1:8080/json"_s;
        QTest::newRow("path prefix and slash") << u"https://geo.example/v2/"_s << u"https://geo.example/v2/json"_s;
        QTest::newRow("query dropped") << u"https://geo.example/?key=1"_s << u"https://geo.example/json"_s;
    }

    void endpointForHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, endpoint);
        QCOMPARE(PublicIPLookup::endpointFor(QUrl(host)).toString(), endpoint);
    }
};

// No widgets are involved, so a GUI-less application with an event loop is enough for the network
// tests.
QTEST_GUILESS_MAIN(TestPublicIPLookup)
#include "tst_publiciplookup.moc"
