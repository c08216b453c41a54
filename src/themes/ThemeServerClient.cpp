/*
 * Client for the theme server, used by ThemeManager to fill its remote list with shared themes and
 * to upload the selected theme. Each request runs through an Exchange, which limits time and reply
 * size and reports exactly once through a callback. perform() sends directly while a valid session
 * for the current server exists. Otherwise it queues the operation and starts a session, and the
 * session reply runs the queued operation. A 401 drops the session and retries, up to
 * kMaxSessionStarts session starts per public call. Each outcome posts themeServerResponse with a
 * success flag, and errors also show a critical alert.
 */
#include "themes/ThemeServerClient.h"

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/SharedTheme.h"
#include "themes/ThemeManager.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

Q_LOGGING_CATEGORY(lcThemeServer, "lumadeck.themes.server")

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {

// Both paths are appended to the configured server's path by endpoint().
constexpr QLatin1StringView kSessionPath{"/session.json"};
constexpr QLatin1StringView kThemesPath{"/data/Theme.json"};
constexpr QByteArrayView kTokenHeader{"QB-Token"};
constexpr QByteArrayView kExpirationHeader{"QB-Token-ExpirationDate"};
// A token longer than this is refused as if it were missing.
constexpr qsizetype kMaxTokenLength = 4096;
// At most this many skipped theme names appear in the alert; the rest are summed up as a count.
constexpr qsizetype kMaxSkippedInAlert = 5;

// Only these three codes count as success; redirects, which are not followed, and other 2xx codes
// fail.
bool statusPasses(int status)
{
    return status == 200 || status == 201 || status == 202;
}

// A token goes back to the server in a header: printable ASCII only, so a
// hostile reply cannot smuggle line breaks into our requests.
bool usableToken(const QString &token)
{
    static const QRegularExpression printable(u"^[\\x21-\\x7e]+$"_s);
    return !token.isEmpty() && token.size() <= kMaxTokenLength && printable.match(token).hasMatch();
}

// Accepts the name localhost or an IP literal in the loopback range. Other host names are not
// resolved, so a name that points to loopback still counts as non-local.
bool isLoopbackHost(const QString &host)
{
    if (host.compare("localhost"_L1, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Non-numbers and NaN or infinite values give nullopt, so callers leave the timestamp as it was.
std::optional<double> finiteNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

struct ThemeServerClient::Reply {
    int status = 0; // 0 when no HTTP answer arrived
    QString error;  // transport failure, time-out or size limit
    QByteArray body;
    // Holds the raw header bytes, and is empty when the server sent no such header.
    std::optional<QByteArray> expirationHeader;
};

// One request and its answer, bounded in time and size. Owns the network
// reply; deletes itself once it has reported.
class ThemeServerClient::Exchange final : public QObject
{
public:
    using Done = std::function<void(const Reply &)>;

    // The reply is reparented so it dies with the Exchange. A buffer of maxBytes + 1 lets
    // bytesAvailable() exceed the limit, which is how take() notices an oversized reply.
    Exchange(QNetworkReply *reply, int timeoutMs, qint64 maxBytes, QObject *parent)
        : QObject(parent)
        , m_reply(reply)
        , m_maxBytes(maxBytes)
    {
        m_reply->setParent(this);
        m_reply->setReadBufferSize(maxBytes + 1);
        // Rejects a reply early when its declared Content-Length is already over the limit, before
        // any body is read.
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Exchange::checkLength);
        connect(m_reply, &QNetworkReply::readyRead, this, &Exchange::readAvailable);
        connect(m_reply, &QNetworkReply::finished, this, &Exchange::finish);
        m_deadline.setSingleShot(true);
        // The seconds use 'g' with three significant digits: 30000 ms reads "30", 2500 ms reads
        // "2.5".
        connect(&m_deadline, &QTimer::timeout, this, [this, timeoutMs] {
            abortWith(u"The server did not answer within %1 seconds."_s.arg(timeoutMs / 1000.0, 0, 'g', 3));
        });
        m_deadline.start(timeoutMs);
    }

    void onDone(Done done) { m_done = std::move(done); }

private:
    void checkLength()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            abortWith(tooLarge());
    }

    bool take()
    {
        // Compares against the room left: with maxBytes 1000 and 900 bytes held, 101 waiting bytes
        // abort, while 100 are taken.
        if (m_reply->bytesAvailable() > m_maxBytes - m_body.size()) {
            abortWith(tooLarge());
            return false;
        }
        m_body += m_reply->readAll();
        return true;
    }

    void readAvailable() { take(); }

    void finish()
    {
        // Does nothing after a report. take() reads the last bytes and may still abort for size.
        if (m_reported || !take())
            return;
        Reply reply;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status means the server answered, even with 404 or 500, so the error stays empty and
        // callers judge by status. Only a missing status is treated as a transport failure.
        if (status.isValid()) {
            reply.status = status.toInt();
            reply.body = m_body;
            if (m_reply->hasRawHeader(kExpirationHeader.toByteArray()))
                reply.expirationHeader = m_reply->rawHeader(kExpirationHeader.toByteArray());
        } else {
            reply.error = m_reply->errorString();
            if (reply.error.isEmpty())
                reply.error = u"Request was unsuccessful."_s;
        }
        report(reply);
    }

    QString tooLarge() const { return u"The server's reply was larger than %1 bytes."_s.arg(m_maxBytes); }

    void abortWith(const QString &message)
    {
        if (m_reported)
            return;
        // abort() emits finished(); the outcome is reported here instead.
        m_reply->disconnect(this);
        m_reply->abort();
        Reply reply;
        reply.error = message;
        report(reply);
    }

    void report(const Reply &reply)
    {
        // m_reported is set first so later signals are ignored. deleteLater defers deletion until
        // after the callback, and moving m_done out makes it run at most once.
        m_reported = true;
        m_deadline.stop();
        deleteLater();
        if (Done done = std::move(m_done))
            done(reply);
    }

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    QTimer m_deadline;
    QByteArray m_body;
    Done m_done;
    bool m_reported = false;
};

ThemeServerClient::ThemeServerClient(ThemeManager *store, SettingsStore *settings, NotificationCenter *center,
                                     QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_center(center)
    , m_network(new QNetworkAccessManager(this))
{
    Q_ASSERT(store && settings && center);
}

ThemeServerClient::~ThemeServerClient() = default;

QUrl ThemeServerClient::defaultServer()
{
    return QUrl(QString(keys::ThemeServerURL.defaultValue));
}

QUrl ThemeServerClient::serverFromSetting(const std::optional<QString> &setting)
{
    if (!setting)
        return defaultServer();
    // StrictMode rejects addresses with invalid characters instead of correcting them.
    const QUrl url(setting->trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool secure = scheme == "https"_L1;
    const bool local = scheme == "http"_L1 && isLoopbackHost(url.host());
    if (!url.isValid() || url.host().isEmpty() || !(secure || local) || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment()) {
        // Not the hosted server instead: themes meant for the user's own
        // server must not go to another one.
        qCWarning(lcThemeServer).noquote()
            << "The theme server address" << *setting
            << "is not an https address (or http on this machine); nothing is sent until it is put right";
        return {};
    }
    return url;
}

QUrl ThemeServerClient::server() const
{
    return serverFromSetting(m_settings->read(keys::ThemeServerURL));
}

QUrl ThemeServerClient::endpoint(QLatin1StringView path) const
{
    QUrl url = server();
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

QDateTime ThemeServerClient::now() const
{
    // m_clock replaces the system clock when set; sessionValid() and the session timestamp both
    // read time through here.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

bool ThemeServerClient::sessionValid() const
{
    if (!m_expiration || m_token.isEmpty())
        return false;
    // Whole hours, rounded toward zero: an expiry 1 h 59 min ago still
    // counts, one 2 h ago does not.
    const qint64 hours = now().secsTo(*m_expiration) / 3600;
    return hours > -2;
}

void ThemeServerClient::dropSession()
{
    // All three are cleared together, so sessionValid() fails and no token stays tied to a server.
    m_token.clear();
    m_expiration.reset();
    m_sessionServer.clear();
}

void ThemeServerClient::fetchThemes()
{
    perform(Operation::FetchThemes, false);
}

void ThemeServerClient::uploadTheme()
{
    perform(Operation::UploadTheme, false);
}

void ThemeServerClient::perform(Operation operation, bool retry)
{
    // Any operation queued earlier is dropped; only the latest call runs once a session opens.
    m_queued.reset();
    // Public calls reset the counter. Retries keep counting, so a server that keeps refusing
    // sessions cannot cause endless attempts.
    if (!retry)
        m_sessionStarts = 0;
    if (server().isEmpty()) {
        finishWithErrorWithMessage(u"The theme server address in the settings (\"themeServerURL\") is not an https "
                                   "address, or http on this machine."_s);
        return;
    }
    // The address changed after the session opened, so the old token is dropped rather than sent
    // to the new server.
    if (!m_sessionServer.isEmpty() && m_sessionServer != server())
        dropSession();
    if (sessionValid()) {
        send(operation);
        return;
    }
    m_queued = operation;
    // While a session start is in flight, a second call only replaces the queued operation.
    if (m_sessionPending)
        return; // the session on its way runs it
    if (m_sessionStarts >= kMaxSessionStarts) {
        finishWithErrorWithMessage(u"The server did not open a usable session."_s);
        return;
    }
    startSession();
}

ThemeServerClient::Exchange *ThemeServerClient::start(const QUrl &url, const QByteArray &method, const QByteArray &body,
                                                      const QByteArray &contentType, bool withToken)
{
    QNetworkRequest request(url);
    // A redirect could carry the token to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    if (withToken)
        request.setRawHeader(kTokenHeader.toByteArray(), m_token.toLatin1());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Any method other than GET is sent as a POST.
    QNetworkReply *reply = method == "GET" ? m_network->get(request) : m_network->post(request, body);
    qCDebug(lcThemeServer).noquote() << method << url.toString(QUrl::RemoveUserInfo);
    // Each exchange callback decrements this count again.
    ++m_inFlight;
    auto *exchange = new Exchange(reply, m_timeoutMs, m_maxReplyBytes, this);
    return exchange;
}

void ThemeServerClient::startSession()
{
    ++m_sessionStarts;
    m_sessionPending = true;
    // The nonce and the timestamp go into the session request body together with the credentials.
    const quint32 nonce = m_nonce ? m_nonce() : QRandomGenerator::global()->bounded(kNonceBound);
    const qint64 timestamp = now().toSecsSinceEpoch();
    // Captured now, so the session is tied to the server the request went to, even if the setting
    // changes before the reply arrives.
    const QUrl base = server();
    Exchange *exchange =
        start(endpoint(kSessionPath), "POST", themeserver::sessionRequestBody(m_credentials, nonce, timestamp),
              "application/x-www-form-urlencoded", false);
    exchange->onDone([this, base](const Reply &reply) {
        --m_inFlight;
        m_sessionPending = false;
        sessionFinished(reply, base);
    });
}

void ThemeServerClient::sessionFinished(const Reply &reply, const QUrl &server)
{
    qCDebug(lcThemeServer) << "Session reply:" << reply.status;
    if (!reply.error.isEmpty()) {
        finishWithErrorWithMessage(reply.error, reply.body);
        return;
    }
    if (!statusPasses(reply.status)) {
        finishWithErrorWithMessage(u"Invalid response while starting session."_s, reply.body);
        return;
    }
    if (!reply.expirationHeader) {
        finishWithErrorWithMessage(u"Response did not contain expiration date."_s);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    const QJsonValue session = document.object().value("session"_L1);
    // document.object() is empty for a non-object reply, so session reads as undefined and this
    // check fails.
    if (!document.isObject() || !session.isObject()) {
        finishWithErrorWithMessage(u"Response did not contain session token."_s);
        return;
    }
    const std::optional<QDateTime> expiration =
        themeserver::parseExpirationDate(QString::fromLatin1(*reply.expirationHeader));
    if (!expiration) {
        finishWithErrorWithMessage(u"Response did not contain a readable expiration date."_s);
        return;
    }
    // A non-string token reads as empty, which usableToken() refuses.
    const QString token = session.toObject().value("token"_L1).toString();
    if (!usableToken(token)) {
        finishWithErrorWithMessage(u"Response did not contain session token."_s);
        return;
    }
    m_token = token;
    m_expiration = expiration;
    m_sessionServer = server;
    // Runs the queued operation as a retry, so the session-start count carries on.
    if (m_queued)
        perform(*m_queued, true);
}

void ThemeServerClient::send(Operation operation)
{
    if (operation == Operation::FetchThemes) {
        Exchange *exchange = start(endpoint(kThemesPath), "GET", {}, {}, true);
        exchange->onDone([this](const Reply &reply) {
            --m_inFlight;
            listingFinished(reply);
        });
        return;
    }
    // The theme selected now is the one uploaded and stored, whatever is
    // selected by the time the answer comes.
    const ThemePtr theme = m_store->theme();
    // The body is taken now, so later edits to the theme do not change what is sent.
    const QByteArray body = QJsonDocument(theme->dictionary()).toJson(QJsonDocument::Compact);
    Exchange *exchange = start(endpoint(kThemesPath), "POST", body, "application/json; charset=utf-8", true);
    exchange->onDone([this, theme](const Reply &reply) {
        --m_inFlight;
        uploadFinished(reply, theme);
    });
}

void ThemeServerClient::readExpiration(const Reply &reply)
{
    // The server slides the expiry forward on each request it serves.
    if (!reply.expirationHeader)
        return;
    if (const auto expiration = themeserver::parseExpirationDate(QString::fromLatin1(*reply.expirationHeader)))
        m_expiration = expiration;
}

bool ThemeServerClient::retryAfterLostSession(Operation operation)
{
    // The session is dropped even when no retry is allowed; the caller then reports the 401 as an
    // invalid response.
    dropSession();
    if (m_sessionStarts >= kMaxSessionStarts)
        return false;
    qCInfo(lcThemeServer) << "The theme server no longer knows our session; opening a new one";
    perform(operation, true);
    return true;
}

void ThemeServerClient::listingFinished(const Reply &reply)
{
    qCDebug(lcThemeServer) << "Listing reply:" << reply.status << reply.body.size() << "bytes";
    if (!reply.error.isEmpty()) {
        finishWithErrorWithMessage(reply.error, reply.body);
        return;
    }
    if (reply.status == 401 && retryAfterLostSession(Operation::FetchThemes))
        return;
    if (!statusPasses(reply.status)) {
        finishWithErrorWithMessage(u"Invalid response while retrieving themes."_s, reply.body);
        return;
    }
    readExpiration(reply);
    const sharedtheme::Listing listing = sharedtheme::readListing(reply.body);
    if (!listing.ok()) {
        finishWithErrorWithMessage(listing.error);
        return;
    }
    QList<ThemePtr> themes;
    themes.reserve(listing.themes.size());
    for (const Theme &theme : listing.themes)
        themes.append(std::make_shared<Theme>(theme));
    // The remote list is replaced only after the whole listing was read; success is posted before
    // any alert about skipped themes.
    m_store->setRemoteThemes(themes);
    post(true);

    if (!listing.skipped.isEmpty()) {
        qCWarning(lcThemeServer).noquote() << "Server themes left out:" << listing.skipped.join(u"; "_s);
        QStringList shown = listing.skipped.mid(0, kMaxSkippedInAlert);
        if (listing.skipped.size() > kMaxSkippedInAlert)
            shown << u"and %1 more"_s.arg(listing.skipped.size() - kMaxSkippedInAlert);
        Alerts::showWithTitle(u"Some themes could not be read"_s,
                              u"These themes on the server are damaged and are not listed:\n"_s + shown.join(u'\n'),
                              AlertStyle::Informational);
    }
}

void ThemeServerClient::uploadFinished(const Reply &reply, const ThemePtr &theme)
{
    qCDebug(lcThemeServer) << "Upload reply:" << reply.status;
    if (!reply.error.isEmpty()) {
        finishWithErrorWithMessage(reply.error, reply.body);
        return;
    }
    if (reply.status == 401 && retryAfterLostSession(Operation::UploadTheme))
        return;
    if (!statusPasses(reply.status)) {
        finishWithErrorWithMessage(u"Invalid response: "_s + QString::number(reply.status), reply.body);
        return;
    }
    readExpiration(reply);
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    const QJsonObject created = document.object();
    const QJsonValue id = created.value("_id"_L1);
    // The id may be absent or null, in which case the theme keeps its own id, or a non-empty
    // string of at most kMaxIdLength characters; any other value is refused.
    const bool idUsable =
        id.isUndefined() || id.isNull() ||
        (id.isString() && !id.toString().isEmpty() && id.toString().size() <= sharedtheme::kMaxIdLength);
    if (!document.isObject() || !idUsable) {
        finishWithErrorWithMessage(u"Malformed data received while fetching themes."_s);
        return;
    }

    // The old identity is kept so it can be restored if storing fails.
    const QString oldId = theme->id();
    const double oldCreated = theme->createdAt();
    const double oldUpdated = theme->updatedAt();
    if (id.isString())
        theme->setId(id.toString());
    if (const auto seconds = finiteNumber(created.value("created_at"_L1)))
        theme->setCreatedAt(*seconds);
    if (const auto seconds = finiteNumber(created.value("updated_at"_L1)))
        theme->setUpdatedAt(*seconds);

    // The stored copy is still filed under the pre-upload id, which is why oldId is passed.
    const bool saved = m_store->saveWithTheme(theme, oldId);
    if (saved) {
        Alerts::showWithTitle(u"Success"_s, u"Your theme was uploaded!"_s, AlertStyle::Informational);
    } else {
        // The store kept its copy; the theme keeps the identity that copy has.
        theme->setId(oldId);
        theme->setCreatedAt(oldCreated);
        theme->setUpdatedAt(oldUpdated);
        Alerts::showWithTitle(u"Failure"_s, u"Theme was not uploaded."_s, AlertStyle::Critical);
    }
    // Posts true only when the uploaded theme was also stored.
    post(saved);
}

void ThemeServerClient::finishWithErrorWithMessage(const QString &message, const QByteArray &data)
{
    // The title adds whatever error text serverErrorText() draws from the reply body to the fixed
    // prefix.
    const QString title = u"Error while connecting to server: "_s + themeserver::serverErrorText(data);
    qCInfo(lcThemeServer).noquote() << title << message;
    // Clearing the queue keeps a session that opens later from running the failed operation.
    m_queued.reset();
    post(false);
    Alerts::showWithTitle(title, message, AlertStyle::Critical);
}

void ThemeServerClient::post(bool success)
{
    m_center->post(notifications::ThemeServerResponse, QVariant(success));
}

} // namespace lumadeck
