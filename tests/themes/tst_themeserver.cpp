/*
 * Tests ThemeManager's server client against a local FakeThemeServer, along with the themeserver
 * protocol helpers on their own. Each init creates a new settings file pointing at a new fake
 * server, a ThemeManager over that file with the test credentials, an alert recorder, and an
 * observer that records the boolean of each themeServerResponse post. Tests start a fetch or an
 * upload and call settle until the expected number of responses has arrived and no request is in
 * flight. They then check the requests the server saw, the alerts shown, the remote list, and, for
 * failures, that the settings did not change. cleanup tears things down starting with the observer
 * and ending with the server and the settings.
 */
#include "FakeThemeServer.h"
#include "ThemeTestSupport.h"

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ThemeManager.h"
#include "themes/ThemeServerClient.h"
#include "themes/ThemeServerProtocol.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// Lets Scripted replies serve as a QTest data column.
Q_DECLARE_METATYPE(FakeThemeServer::Scripted)

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

struct RecordedAlert {
    QString title;
    QString message;
    AlertStyle style;
};

// The signature vector test depends on these exact values, which appear in the signed text as the
// application id, the key, the login and the password; the secret does not appear there.
themeserver::Credentials testCredentials()
{
    return {12345, u"testAuthKey"_s, u"testAuthSecret"_s, u"alice"_s, u"s3cret"_s};
}

QJsonObject sharedTheme(const QString &name, const Color &tint)
{
    // Starting from Dark fills every field with a readable value; only the name, author and tint
    // differ.
    Theme t = Theme::dark();
    t.setName(name);
    t.setAuthor(u"someone"_s);
    t.setTintColor(tint);
    QJsonObject d = t.dictionary();
    // The server keeps its own identity and dates.
    d.remove(u"_id"_s);
    d.remove(u"created_at"_s);
    d.remove(u"updated_at"_s);
    return d;
}

QStringList names(const QList<ThemePtr> &themes)
{
    QStringList result;
    for (const ThemePtr &t : themes)
        result << t->name();
    return result;
}

} // namespace

class TestThemeServer final : public QObject
{
    Q_OBJECT

private:
    // Holds one numbered settings file per test.
    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<FakeThemeServer> m_server;
    // The ThemeManager, despite the name; the settings themselves are m_settings.
    std::unique_ptr<ThemeManager> m_store;
    // Context object for the response observer; a new one each init, and the first thing reset in
    // cleanup.
    std::unique_ptr<QObject> m_observer;
    Alerts::Presenter m_previousPresenter;
    QList<RecordedAlert> m_alerts;
    // The boolean of each themeServerResponse post, in order.
    QList<bool> m_responses;

    // The client belongs to the manager and is reached through server().
    ThemeServerClient *client() { return m_store->server(); }

    // Waits for the given number of "themeServerResponse" posts, then a
    // little longer to see that no further request or post follows.
    void settle(int responses)
    {
        // Up to 20 seconds for the response count, then for open requests to drain. The 50 ms wait
        // and the recheck catch a late extra post, such as one from a retried request.
        QTRY_COMPARE_WITH_TIMEOUT(m_responses.size(), responses, 20000);
        QTRY_COMPARE(client()->requestsInFlight(), 0);
        QTest::qWait(50);
        QCOMPARE(m_responses.size(), responses);
    }

    void seedTwoThemes()
    {
        m_server->addRecord(sharedTheme(u"Ocean"_s, Color::fromRgb(0.1, 0.3, 0.6, 0.4)));
        m_server->addRecord(sharedTheme(u"Ember"_s, Color::fromRgb(0.7, 0.2, 0.1, 0.3)));
    }

    // A remote list and a store that failures must leave alone.
    void presetRemote() { m_store->setRemoteThemes({std::make_shared<Theme>(Theme::light())}); }

    void expectUntouched(const QJsonObject &storeBefore)
    {
        // The single Light theme that presetRemote put there.
        QCOMPARE(names(m_store->remoteThemes()), QStringList{u"Light"_s});
        QCOMPARE(m_settings->toObject(), storeBefore);
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(u"settings-%1.json"_s.arg(++m_files)));
        m_server = std::make_unique<FakeThemeServer>();
        // The client reads this setting: later tests overwrite it after construction and before a
        // request, and the new value is what gets used.
        m_settings->setValue(keys::ThemeServerURL, m_server->url().toString());
        // The manager is built only after the URL is stored.
        m_store = std::make_unique<ThemeManager>(m_settings.get(), NotificationCenter::defaultCenter());
        client()->setCredentials(testCredentials());
        m_alerts.clear();
        m_responses.clear();
        // Installed per test here and restored in cleanup.
        m_previousPresenter =
            Alerts::setPresenter([this](const QString &title, const QString &message, AlertStyle style) {
                m_alerts.append({title, message, style});
            });
        m_observer = std::make_unique<QObject>();
        NotificationCenter::defaultCenter()->addObserver(
            notifications::ThemeServerResponse, m_observer.get(),
            NotificationCenter::ObjectCallback([this](const QVariant &object) {
                // Every response post must carry a bool; any other payload fails the test.
                QCOMPARE(object.typeId(), QMetaType::Bool);
                m_responses.append(object.toBool());
            }));
    }

    void cleanup()
    {
        m_observer.reset();
        Alerts::setPresenter(m_previousPresenter);
        m_store.reset();
        m_server.reset();
        m_settings.reset();
    }

    void signatureMatchesTheProtocolVector()
    {
        const auto c = testCredentials();
        // The signed text lists the parameters by name in alphabetical order, joined with "&" and
        // not escaped.
        QCOMPARE(themeserver::sessionSignatureText(c, 4242, 1700000000),
                 u"application_id=12345&auth_key=testAuthKey&nonce=4242&timestamp=1700000000&user[login]=alice"
                 "&user[password]=s3cret"_s);
        QCOMPARE(themeserver::sessionSignature(c, 4242, 1700000000), u"c1e817aaddb32125a8067e0538fffacbdf232f29"_s);
        // The body adds the signature in its alphabetical place and percent-escapes the brackets
        // of user[login] and user[password].
        QCOMPARE(themeserver::sessionRequestBody(c, 4242, 1700000000),
                 QByteArray("application_id=12345&auth_key=testAuthKey&nonce=4242"
                            "&signature=c1e817aaddb32125a8067e0538fffacbdf232f29&timestamp=1700000000"
                            "&user%5Blogin%5D=alice&user%5Bpassword%5D=s3cret"));
        // A password with characters that mean something in a form body is
        // signed raw and sent escaped.
        auto standard = themeserver::Credentials::standard();
        // The built-in standard credentials: a dollar sign in their password goes out as %24 in
        // the body but stays raw in the signed text.
        const QByteArray body = themeserver::sessionRequestBody(standard, 1, 2);
        QVERIFY(body.contains("user%5Bpassword%5D=h5n8TuR%24Lw2ab"));
        QVERIFY(themeserver::sessionSignatureText(standard, 1, 2).endsWith(u"&user[password]=h5n8TuR$Lw2ab"_s));
    }

    void expirationHeader_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QDateTime>("expected");
        // Every accepted row names the same instant. 09:11:18 at +0200 and 02:11:18 at -05:00 both
        // come to 07:11:18 UTC.
        const QDateTime at(QDate(2017, 11, 29), QTime(7, 11, 18), Qt::UTC);
        QTest::newRow("server form") << u"2017-11-29 07:11:18 UTC"_s << at;
        QTest::newRow("GMT") << u"2017-11-29 07:11:18 GMT"_s << at;
        QTest::newRow("Z") << u"2017-11-29 07:11:18Z"_s << at;
        QTest::newRow("offset") << u"2017-11-29 09:11:18 +0200"_s << at;
        QTest::newRow("offset with colon") << u"2017-11-29 02:11:18 -05:00"_s << at;
        QTest::newRow("surrounding spaces") << u"  2017-11-29 07:11:18 UTC "_s << at;
        // Rejected: no zone, the "T" separator, zone names other than UTC and GMT, an impossible
        // month, a 25-hour offset and empty text.
        QTest::newRow("no zone") << u"2017-11-29 07:11:18"_s << QDateTime();
        QTest::newRow("ISO form") << u"2017-11-29T07:11:18Z"_s << QDateTime();
        QTest::newRow("unknown zone") << u"2017-11-29 07:11:18 PST"_s << QDateTime();
        QTest::newRow("month 13") << u"2017-13-29 07:11:18 UTC"_s << QDateTime();
        QTest::newRow("offset out of range") << u"2017-11-29 07:11:18 +2500"_s << QDateTime();
        QTest::newRow("empty") << QString() << QDateTime();
    }

    void expirationHeader()
    {
        QFETCH(QString, header);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = themeserver::parseExpirationDate(header);
        // An invalid expected value means the parse must fail.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void serverErrorText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The first string of an error list, the first message under "base", a field name followed
        // by its message, or plain text; other shapes give empty text.
        QTest::newRow("list") << QByteArray(R"({"errors":["Unauthorized","more"]})") << u"Unauthorized"_s;
        QTest::newRow("base") << QByteArray(R"({"errors":{"base":["Required session does not exist"]}})")
                              << u"Required session does not exist"_s;
        QTest::newRow("field") << QByteArray(R"({"errors":{"name":["is too long"]}})") << u"name is too long"_s;
        QTest::newRow("text") << QByteArray(R"({"errors":"Forbidden"})") << u"Forbidden"_s;
        QTest::newRow("empty list") << QByteArray(R"({"errors":[]})") << QString();
        QTest::newRow("not text") << QByteArray(R"({"errors":[42]})") << QString();
        QTest::newRow("no errors") << QByteArray(R"({"message":"x"})") << QString();
        QTest::newRow("not JSON") << QByteArray("<html>Bad Gateway</html>") << QString();
        // A line break becomes a space.
        QTest::newRow("line breaks") << QByteArray(R"({"errors":["two\nlines"]})") << u"two lines"_s;
        // 5000 characters are cut to kMaxErrorTextLength with nothing added.
        QTest::newRow("long") << (R"({"errors":[")" + QByteArray(5000, 'a') + R"("]})")
                              << QString(themeserver::kMaxErrorTextLength, u'a');
    }

    void serverErrorText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(themeserver::serverErrorText(body), text);
    }

    void serverAddressFromSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("server");
        // A refused setting gives an empty URL.
        const QString refused;
        QTest::newRow("https") << u"https://themes.example.org/api"_s << u"https://themes.example.org/api"_s;
        // Plain http is accepted only for loopback hosts.
        QTest::newRow("http on loopback") << u"http://127.0.0.1:8080"_s << u"http://127.0.0.1:8080"_s;
        QTest::newRow("http on localhost") << u"http://localhost:8080"_s << u"http://localhost:8080"_s;
        QTest::newRow("http elsewhere") << u"http://themes.example.org"_s << refused;
        QTest::newRow("other scheme") << u"ftp://themes.example.org"_s << refused;
        // An address carrying a user and password is refused even over https.
        QTest::newRow("with user") << u"https://me:pw@themes.example.org"_s << refused;
        QTest::newRow("not an address") << u"themes"_s << refused;
    }

    void serverAddressFromSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, server);
        QCOMPARE(ThemeServerClient::serverFromSetting(setting).toString(), server);
        // An absent setting gives the key's default address.
        QCOMPARE(ThemeServerClient::serverFromSetting(std::nullopt).toString(),
                 QString(keys::ThemeServerURL.defaultValue));
    }

    // A server address that cannot be used sends nothing anywhere: not to
    // the hosted server in its place either.
    void unusableServerAddressSendsNothing()
    {
        seedTwoThemes();
        presetRemote();
        // The "htp:" scheme makes the address unusable.
        m_settings->setValue(keys::ThemeServerURL, m_server->url().toString().replace(u"http:"_s, u"htp:"_s));
        const QJsonObject before = m_settings->toObject();
        m_store->fetchThemes();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{false});
        QCOMPARE(m_alerts.size(), 1);
        // The alert names the setting key.
        QVERIFY2(m_alerts.at(0).message.contains(u"themeServerURL"_s), qPrintable(m_alerts.at(0).message));
        // Nothing reached the fake server, and the client holds no server address.
        QVERIFY(m_server->requestLines().isEmpty());
        QVERIFY(client()->server().isEmpty());
        expectUntouched(before);
    }

    void listingOpensASessionFirstThenReusesIt()
    {
        seedTwoThemes();
        QVERIFY(!client()->sessionValid());
        // No session yet, so the listing must wait for the session post.
        m_store->fetchThemes();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{true});
        QVERIFY(m_alerts.isEmpty());
        // The session post comes first, then the listing.
        QCOMPARE(m_server->requestLines(), (QList<QByteArray>{"POST /session.json", "GET /data/Theme.json"}));
        const FakeThemeServer::Request listing = m_server->requests().at(1);
        // The listing carries the token the server just issued.
        QCOMPARE(listing.headers.value("qb-token"), m_server->issuedTokens().constFirst());
        QCOMPARE(m_server->requests().at(0).headers.value("content-type"),
                 QByteArray("application/x-www-form-urlencoded"));

        QCOMPARE(names(m_store->remoteThemes()), (QStringList{u"Ocean"_s, u"Ember"_s}));
        const Theme &ocean = *m_store->remoteThemes().at(0);
        // The id and the created_at time come from the server's record, not from the dictionary
        // that was seeded.
        QCOMPARE(ocean.id(), m_server->records().at(0).toObject().value(u"_id"_s).toString());
        QCOMPARE(ocean.tintColor(), Color::fromRgb(0.1, 0.3, 0.6, 0.4));
        QCOMPARE(ocean.author(), u"someone"_s);
        QCOMPARE(ocean.createdAt(), m_server->records().at(0).toObject().value(u"created_at"_s).toDouble());
        QVERIFY(client()->sessionValid());

        // With the session open, the next listing goes straight out.
        m_store->fetchThemes();
        settle(2);
        QCOMPARE(m_responses, (QList<bool>{true, true}));
        // Three requests in all: no second session post.
        QCOMPARE(m_server->requestLines().size(), 3);
        QCOMPARE(m_server->requestLines().last(), QByteArray("GET /data/Theme.json"));
    }

    void emptyItemsEmptyTheRemoteList()
    {
        // No records seeded, so the server answers with empty items, which replaces the preset
        // list and still counts as success.
        presetRemote();
        m_store->fetchThemes();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{true});
        QVERIFY(m_store->remoteThemes().isEmpty());
        QVERIFY(m_alerts.isEmpty());
    }

    void failedSessionPostsFalseOnceAndListsNothing_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString prefix = u"Error while connecting to server: "_s;
        // Each breakage selects one way for the session to fail. The title is the prefix plus the
        // server's error text, or the bare prefix when the server gives none.
        QTest::newRow("wrong password") << u"password"_s << prefix + u"Unauthorized"_s
                                        << u"Invalid response while starting session."_s;
        QTest::newRow("wrong secret") << u"secret"_s << prefix + u"Unexpected signature"_s
                                      << u"Invalid response while starting session."_s;
        QTest::newRow("no expiry header") << u"expiry"_s << prefix << u"Response did not contain expiration date."_s;
        QTest::newRow("no token") << u"token"_s << prefix << u"Response did not contain session token."_s;
        // Closing the fake server makes the connection fail outright.
        QTest::newRow("server gone") << u"gone"_s << prefix << u"Connection refused"_s;
    }

    void failedSessionPostsFalseOnceAndListsNothing()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, title);
        QFETCH(QString, message);
        seedTwoThemes();
        presetRemote();
        auto credentials = testCredentials();
        if (breakage == u"password")
            credentials.password = u"wrong"_s;
        if (breakage == u"secret")
            credentials.authSecret = u"wrong"_s;
        client()->setCredentials(credentials);
        // Turns the fake server's flags on or off to match the breakage.
        m_server->sendExpiryOnSession = breakage != u"expiry";
        m_server->omitToken = breakage == u"token";
        if (breakage == u"gone")
            m_server->close();
        const QJsonObject before = m_settings->toObject();

        m_store->fetchThemes();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{false});
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).title, title);
        QCOMPARE(m_alerts.at(0).message, message);
        QCOMPARE(m_alerts.at(0).style, AlertStyle::Critical);
        // No listing is sent after a failed session.
        QVERIFY(!m_server->requestLines().contains("GET /data/Theme.json"));
        QVERIFY(!client()->sessionValid());
        // No pending action is left to run when a later session opens.
        QVERIFY(!client()->hasQueuedAction());
        expectUntouched(before);
    }

    void expiryFromTheServersClock_data()
    {
        // An offset added to the expiry the fake server reports; minutes times 60 gives the
        // seconds it takes.
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("valid");
        // 90 minutes in the past is still valid; 120 minutes is not.
        QTest::newRow("90 minutes ago") << -90 << true;
        QTest::newRow("2 hours ago") << -120 << false;
        QTest::newRow("a fresh token from a server running fast") << 125 << true;
    }

    // The expiry comes from the server's clock; an expiry a little in the
    // past still counts, two hours in the past does not, and a server that
    // keeps handing out such sessions is given up on after three.
    void expiryFromTheServersClock()
    {
        QFETCH(int, minutes);
        QFETCH(bool, valid);
        presetRemote();
        m_server->expiryHeaderOffset = minutes * 60;
        m_store->fetchThemes();
        settle(1);
        QCOMPARE(client()->sessionValid(), valid);
        if (valid) {
            QCOMPARE(m_responses, QList<bool>{true});
            QCOMPARE(m_server->requestLines(), (QList<QByteArray>{"POST /session.json", "GET /data/Theme.json"}));
            return;
        }
        QCOMPARE(m_responses, QList<bool>{false});
        // After kMaxSessionStarts unusable sessions the client gives up with a single false and no
        // listing.
        QCOMPARE(m_server->requestLines(),
                 QList<QByteArray>(ThemeServerClient::kMaxSessionStarts, "POST /session.json"));
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).message, u"The server did not open a usable session."_s);
        // The preset remote list is untouched.
        QCOMPARE(names(m_store->remoteThemes()), QStringList{u"Light"_s});
    }

    void sessionLostOnTheServerIsOpenedAgain()
    {
        seedTwoThemes();
        m_store->fetchThemes();
        settle(1);
        // The server forgets every token it issued, while the client still holds its own.
        m_server->expireAllTokens();
        m_store->fetchThemes();
        settle(2);
        QCOMPARE(m_responses, (QList<bool>{true, true}));
        // The listing with the old token fails; the client opens a new session and repeats the
        // listing once. The second fetch still gives a single true.
        QCOMPARE(m_server->requestLines(),
                 (QList<QByteArray>{"POST /session.json", "GET /data/Theme.json", "GET /data/Theme.json",
                                    "POST /session.json", "GET /data/Theme.json"}));
        // The repeated listing uses the newest token.
        QCOMPARE(m_server->requests().last().headers.value("qb-token"), m_server->issuedTokens().last());
        QVERIFY(m_alerts.isEmpty());
    }

    void uploadReplacesTheLocalEntryUnderItsServerId()
    {
        // A saved custom theme, selected and edited in the author field.
        QVERIFY(m_store->saveAsTheme(m_store->theme(), u"Mine"_s));
        const ThemePtr mine = m_store->theme();
        const QString localId = mine->id();
        mine->setAuthor(u"Anonymous"_s);
        // The count must not change: the upload replaces an entry and adds none.
        const qsizetype storedCount = m_store->localThemes().size();
        // What the server must receive, taken before the upload changes the theme.
        const QJsonObject asSent = mine->dictionary();

        m_store->uploadTheme();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{true});
        QCOMPARE(m_server->requestLines(), (QList<QByteArray>{"POST /session.json", "POST /data/Theme.json"}));
        const FakeThemeServer::Request upload = m_server->requests().at(1);
        QCOMPARE(upload.headers.value("qb-token"), m_server->issuedTokens().constFirst());
        QVERIFY(upload.headers.value("content-type").startsWith("application/json"));
        // The body is exactly the theme's dictionary, with the edited author.
        QCOMPARE(QJsonDocument::fromJson(upload.body).object(), asSent);
        QCOMPARE(asSent.value(u"author"_s).toString(), u"Anonymous"_s);

        // Success is reported by a single informational alert.
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).title, u"Success"_s);
        QCOMPARE(m_alerts.at(0).message, u"Your theme was uploaded!"_s);
        QCOMPARE(m_alerts.at(0).style, AlertStyle::Informational);

        const QJsonObject record = m_server->records().at(0).toObject();
        // The local theme takes the server's id and creation time.
        QCOMPARE(mine->id(), record.value(u"_id"_s).toString());
        QCOMPARE(mine->createdAt(), record.value(u"created_at"_s).toDouble());
        QCOMPARE(m_store->theme(), mine);
        const QList<ThemePtr> stored = m_store->localThemes();
        QCOMPARE(stored.size(), storedCount);
        // The entry under the local id is gone, and an entry equal to the updated theme took its
        // place.
        QVERIFY(std::none_of(stored.begin(), stored.end(), [&](const ThemePtr &t) { return t->id() == localId; }));
        QVERIFY(std::any_of(stored.begin(), stored.end(), [&](const ThemePtr &t) { return *t == *mine; }));
        QVERIFY(m_store->isSavedWithTheme(*mine));
    }

    // Replies no server should send: each ends in one clear alert and one
    // false, with the remote list and the store as they were, and the
    // client able to list again afterwards.
    void hostileListingReplies_data()
    {
        // Note the column order here: message before title, unlike the upload rows.
        QTest::addColumn<FakeThemeServer::Scripted>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        const QString prefix = u"Error while connecting to server: "_s;
        const QString tooLarge =
            u"The server's reply was larger than %1 bytes."_s.arg(ThemeServerClient::kDefaultMaxReplyBytes);
        // 50 MB is far over kDefaultMaxReplyBytes; the reply is sent once with a declared length
        // and once without.
        FakeThemeServer::Scripted huge;
        huge.streamBytes = 50 * 1024 * 1024;
        QTest::newRow("50 MB, announced") << huge << tooLarge << prefix;
        huge.declareLength = false;
        QTest::newRow("50 MB, unannounced") << huge << tooLarge << prefix;
        FakeThemeServer::Scripted drip;
        // A 600-byte body trickled out over about a minute, against the 500 ms timeout the test
        // sets.
        drip.body = QByteArray(R"({"items":[]})").leftJustified(600, ' ');
        drip.dripMs = 100; // a minute for the whole body
        QTest::newRow("drips for a minute") << drip << u"The server did not answer within 0.5 seconds."_s << prefix;
        // Status 200 with JSON cut short.
        QTest::newRow("invalid JSON") << FakeThemeServer::Scripted{200, "{\"items\":[", {}, 0, true, 0}
                                      << u"Malformed data received while fetching themes."_s << prefix;
        QTest::newRow("not an object") << FakeThemeServer::Scripted{200, "[]", {}, 0, true, 0}
                                       << u"Malformed data received while fetching themes."_s << prefix;
        // A valid object with no items key.
        QTest::newRow("items missing") << FakeThemeServer::Scripted{200, R"({"class_name":"Theme"})", {}, 0, true, 0}
                                       << u"Themes were missing from server response."_s << prefix;
        // The items hold a bare number among the objects, so the whole list is refused.
        QTest::newRow("items of the wrong type")
            << FakeThemeServer::Scripted{200, R"({"items":[{"name":"a"},7]})", {}, 0, true, 0}
            << u"Themes were missing from server response."_s << prefix;
        // For an HTTP error status, the server's error text goes into the title after the prefix.
        QTest::newRow("server error, list shape")
            << FakeThemeServer::Scripted{500, R"({"errors":["Internal failure"]})", {}, 0, true, 0}
            << u"Invalid response while retrieving themes."_s << prefix + u"Internal failure"_s;
        QTest::newRow("forbidden, object shape")
            << FakeThemeServer::Scripted{403, R"({"errors":{"base":["Forbidden. Need user."]}})", {}, 0, true, 0}
            << u"Invalid response while retrieving themes."_s << prefix + u"Forbidden. Need user."_s;
        // The redirect is not followed; with an empty body the title is the bare prefix.
        QTest::newRow("redirect elsewhere")
            << FakeThemeServer::Scripted{302, "", {{"Location", "http://192.0.2.1/steal"}}, 0, true, 0}
            << u"Invalid response while retrieving themes."_s << prefix;
    }

    void hostileListingReplies()
    {
        QFETCH(FakeThemeServer::Scripted, reply);
        QFETCH(QString, message);
        QFETCH(QString, title);
        seedTwoThemes();
        presetRemote();
        // A short timeout so the drip row fails quickly; it is restored before the recovery fetch.
        client()->setTimeoutMs(500);
        // Only the listing path is scripted; the session post still works normally.
        m_server->script("/data/Theme.json", reply);
        const QJsonObject before = m_settings->toObject();

        m_store->fetchThemes();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{false});
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).title, title);
        QCOMPARE(m_alerts.at(0).message, message);
        expectUntouched(before);

        client()->setTimeoutMs(ThemeServerClient::kDefaultTimeoutMs);
        // The same client then lists successfully, so the failure left no broken state behind.
        m_store->fetchThemes();
        settle(2);
        QCOMPARE(m_responses.last(), true);
        QCOMPARE(names(m_store->remoteThemes()), (QStringList{u"Ocean"_s, u"Ember"_s}));
    }

    void damagedServerThemesAreLeftOutAndNamed()
    {
        seedTwoThemes();
        QJsonObject broken = sharedTheme(u"Broken"_s, Color::blackColor());
        // A graphColor value that is no readable colour archive.
        broken.insert(u"graphColor"_s, u"bm90IGFuIGFyY2hpdmU="_s);
        m_server->addRecord(broken);
        QJsonObject wrongType = sharedTheme(u"Odd"_s, Color::blackColor());
        // material as a string, which is the wrong type.
        wrongType.insert(u"material"_s, u"dark"_s);
        m_server->addRecord(wrongType);
        // A record with no name, identified by its position instead.
        m_server->addRecord(QJsonObject{{u"author"_s, u"nobody"_s}});
        const QJsonObject before = m_settings->toObject();

        m_store->fetchThemes();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{true});
        QCOMPARE(names(m_store->remoteThemes()), (QStringList{u"Ocean"_s, u"Ember"_s}));
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).style, AlertStyle::Informational);
        // A header line, then one line per skipped record in server order. The unnamed fifth
        // record shows as "item 5", counting from one.
        const QStringList lines = m_alerts.at(0).message.split(u'\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.at(1).startsWith(u"Broken: graphColor"_s), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).startsWith(u"Odd: material"_s), qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), u"item 5: name: missing"_s);
        // Only the remote list changes; the settings stay as they were.
        QCOMPARE(m_settings->toObject(), before);
    }

    void hostileUploadReplies_data()
    {
        QTest::addColumn<FakeThemeServer::Scripted>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString prefix = u"Error while connecting to server: "_s;
        // Upload failures use the same malformed-data text as listings; a rejection names its
        // status code.
        QTest::newRow("invalid JSON") << FakeThemeServer::Scripted{201, "{", {}, 0, true, 0} << prefix
                                      << u"Malformed data received while fetching themes."_s;
        QTest::newRow("id of the wrong type") << FakeThemeServer::Scripted{201, R"({"_id":12})", {}, 0, true, 0}
                                              << prefix << u"Malformed data received while fetching themes."_s;
        QTest::newRow("rejected") << FakeThemeServer::Scripted{422,  R"({"errors":{"base":["Invalid data"]}})",
                                                               {},   0,
                                                               true, 0}
                                  << prefix + u"Invalid data"_s << u"Invalid response: 422"_s;
    }

    void hostileUploadReplies()
    {
        QFETCH(FakeThemeServer::Scripted, reply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // A saved custom theme to upload.
        QVERIFY(m_store->saveAsTheme(m_store->theme(), u"Mine"_s));
        const ThemePtr mine = m_store->theme();
        const Theme copy = *mine;
        m_server->script("/data/Theme.json", reply);
        const QJsonObject before = m_settings->toObject();

        m_store->uploadTheme();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{false});
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).title, title);
        QCOMPARE(m_alerts.at(0).message, message);
        // On failure the theme and the settings are unchanged.
        QCOMPARE(*mine, copy);
        QCOMPARE(m_settings->toObject(), before);
    }

    void uploadThatCannotBeStoredReportsFailure()
    {
        // The theme was never saved, so there is no stored copy to replace.
        const ThemePtr unsaved = std::make_shared<Theme>();
        unsaved->setId(u"424242"_s);
        m_store->setTheme(unsaved);
        const QJsonObject before = m_settings->toObject();

        m_store->uploadTheme();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{false});
        // The save alert comes first, then the upload failure alert.
        QCOMPARE(m_alerts.size(), 2);
        QCOMPARE(m_alerts.at(0).message, u"Unable to save theme: Local original not found"_s);
        QCOMPARE(m_alerts.at(1).title, u"Failure"_s);
        QCOMPARE(m_alerts.at(1).message, u"Theme was not uploaded."_s);
        // The theme keeps its local id.
        QCOMPARE(unsaved->id(), u"424242"_s);
        QCOMPARE(m_settings->toObject(), before);
    }

    void secretsNeverReachTheLog()
    {
        // Static because QtMessageHandler is a plain function pointer, which a capturing lambda
        // cannot convert to.
        static QStringList captured;
        captured.clear();
        // Turns on every logging category under the project prefix, so the debug output is
        // captured too.
        QLoggingCategory::setFilterRules(u"lumadeck.*=true"_s);
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { captured << text; });
        // Restores the handler and the filter rules even when a check below returns early.
        auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });

        // A fetch opens session one, the upload reuses it, and a fetch after expiry opens session
        // two. After a second expiry and a password change, the last session start fails: two
        // tokens and three signatures in all.
        QVERIFY(m_store->saveAsTheme(m_store->theme(), u"Mine"_s));
        m_store->fetchThemes();
        settle(1);
        m_store->uploadTheme();
        settle(2);
        m_server->expireAllTokens();
        m_store->fetchThemes();
        settle(3);
        m_server->expireAllTokens();
        m_server->password = "changed";
        m_store->fetchThemes();
        settle(4);
        QCOMPARE(m_responses, (QList<bool>{true, true, true, false}));

        // The secrets that must never appear in any captured log line.
        QStringList secrets{testCredentials().password, testCredentials().authSecret};
        for (const QByteArray &token : m_server->issuedTokens())
            secrets << QString::fromLatin1(token);
        for (const FakeThemeServer::Request &request : m_server->requests()) {
            // Only session posts carry a signature.
            if (request.path == "/session.json")
                secrets << QString::fromLatin1(
                    QUrlQuery(QString::fromLatin1(request.body)).queryItemValue(u"signature"_s).toLatin1());
        }
        QCOMPARE(secrets.size(), 2 + 2 + 3); // two tokens, three signatures
        // Proves that logging was actually captured, so the checks below test something.
        QVERIFY(!captured.isEmpty());
        for (const QString &line : std::as_const(captured)) {
            for (const QString &secret : std::as_const(secrets))
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void certificateIsVerified()
    {
        // A self-signed certificate that the client must refuse.
        QFile cert(QFINDTESTDATA("fixtures/selfsigned-cert.pem"));
        QFile key(QFINDTESTDATA("fixtures/selfsigned-key.pem"));
        QVERIFY(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(cert.readAll()));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        m_server->useTls(tls);
        // https to the fake server on loopback, at the port it is listening on.
        m_settings->setValue(keys::ThemeServerURL, u"https://127.0.0.1:%1"_s.arg(m_server->serverPort()));

        m_store->fetchThemes();
        settle(1);
        QCOMPARE(m_responses, QList<bool>{false});
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts.at(0).message.contains(u"SSL"_s, Qt::CaseInsensitive), qPrintable(m_alerts.at(0).message));
        // The connection was made, but no request was ever read.
        QCOMPARE(m_server->connectionsSeen(), 1);
        QVERIFY(m_server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestThemeServer)
#include "tst_themeserver.moc"
