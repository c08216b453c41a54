/*
 * Fetches and parses the address reply. lookup() sends one GET and starts a deadline timer.
 * checkHeaders() and readAvailable() then enforce the size limit while data arrives, and finish()
 * maps the status to resolved() or failed(). abortWith() and release() end a request from any of
 * these paths, so m_reply being null is the single "idle" state. A 429 sets m_notBeforeMs through
 * backOff(), any other answered status clears it, and lookup() refuses to send until that time is
 * near.
 */
#include "stats/PublicIPLookup.h"

#include "core/SettingsKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcLookup, "lumadeck.stats.lookup")

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {

QString boundedText(const QJsonValue &value)
{
    // A value that is not a string gives an empty text, which callers treat as missing.
    return value.toString().left(PublicIPInfo::kMaxTextLength);
}

std::optional<double> finiteNumber(const QJsonValue &value)
{
    // Only JSON numbers count: a quoted "52.5" gives nullopt.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

bool statusPasses(int status)
{
    return (status >= 200 && status <= 299) || status == 401;
}

// Retry-After is either a number of seconds or an HTTP date (RFC 9110,
// section 10.2.3). Returns the wait in milliseconds, or nullopt when the
// value is neither.
std::optional<qint64> retryAfterMs(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    // Seconds are capped at 2^40 before the multiplication, so the product (about 1.1e15 ms)
    // cannot overflow qint64. For example "120" gives 120000 ms and "-5" gives nullopt.
    if (ok)
        return seconds < 0 ? std::nullopt : std::optional<qint64>(std::min(seconds, qint64(1) << 40) * 1000);
    // Text that is not a whole number, such as "1.5", falls through to date parsing, and fails
    // there as well.
    const QDateTime date = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    // A date already past gives a wait of 0.
    return std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(date));
}

} // namespace

PublicIPInfo PublicIPInfo::fromJson(const QJsonObject &object)
{
    PublicIPInfo info;
    const QJsonValue ip = object.value("ip"_L1);
    // A missing or non-string "ip" leaves the optional empty rather than holding an empty text.
    if (ip.isString())
        info.ip = boundedText(ip);
    // An empty country reads as missing too: "Berlin, " helps nobody.
    QString country = boundedText(object.value("country_name"_L1));
    if (country.isEmpty())
        country = u"Unknown"_s;
    const QString city = boundedText(object.value("city"_L1));
    // City "Berlin" and country "Germany" give "Berlin, Germany"; with neither present the result
    // is "Unknown".
    info.location = city.isEmpty() ? country : city % ", "_L1 % country;
    info.latitude = finiteNumber(object.value("latitude"_L1));
    info.longitude = finiteNumber(object.value("longitude"_L1));
    return info;
}

PublicIPLookup::PublicIPLookup(QNetworkAccessManager *network, const QUrl &host, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_host(host)
{
    // Started here so now() has a clock even when setClock() is never called.
    m_monotonic.start();
}

PublicIPLookup::~PublicIPLookup()
{
    if (m_reply) {
        // Disconnecting first keeps the finished() emitted by abort() from reaching finish()
        // during destruction, so no failed() is emitted.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QUrl PublicIPLookup::defaultHost()
{
    return QUrl(QString(keys::IpLookupHost.defaultValue));
}

QUrl PublicIPLookup::endpointFor(const QUrl &host)
{
    QUrl url = host;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + "/json"_L1);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

qint64 PublicIPLookup::now() const
{
    // m_notBeforeMs is a reading of whichever clock this returns, so the comparison in lookup()
    // relies on the same clock being used throughout a wait.
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

bool PublicIPLookup::lookup()
{
    if (m_reply)
        return false;
    // With m_notBeforeMs at 100000, a poll at 98500 sends (98500 + 2000 >= 100000) but a poll at
    // 97000 is refused.
    if (m_notBeforeMs > 0 && now() + kSlackMs < m_notBeforeMs)
        return false;

    QNetworkRequest request(endpointFor(m_host));
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(QCoreApplication::applicationName() % u'/' % QCoreApplication::applicationVersion()));
    // Bounds the silence between bytes; m_deadline bounds the whole exchange
    // against a server that trickles.
    request.setTransferTimeout(m_timeoutMs);

    m_body.clear();
    m_reply = m_network->get(request);
    // One byte over the limit lets an oversize body show up as more than the room left, without
    // buffering an unbounded amount.
    m_reply->setReadBufferSize(kMaxReplyBytes + 1);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PublicIPLookup::checkHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &PublicIPLookup::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &PublicIPLookup::finish);

    // A fresh timer per request; release() stops it and schedules its deletion.
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { abortWith(u"Timed out."_s); });
    m_deadline->start(m_timeoutMs);
    return true;
}

void PublicIPLookup::checkHeaders()
{
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // An absent Content-Length passes here; readAvailable() and finish() still bound the body.
    if (length.isValid() && length.toLongLong() > kMaxReplyBytes)
        abortWith(u"Reply too large."_s);
}

void PublicIPLookup::readAvailable()
{
    if (!m_reply)
        return;
    // With 60000 bytes kept, room is 5536: 5000 more bytes are appended, while 6000 abort the
    // request.
    const qint64 room = kMaxReplyBytes - m_body.size();
    if (m_reply->bytesAvailable() > room) {
        abortWith(u"Reply too large."_s);
        return;
    }
    m_body += m_reply->readAll();
}

void PublicIPLookup::abortWith(const QString &message)
{
    if (!m_reply)
        return;
    // Disconnect first: abort() emits finished(), and the failure is
    // reported here.
    m_reply->disconnect(this);
    m_reply->abort();
    // Releasing before fail() lets a slot on failed() call lookup() again immediately.
    release();
    fail(message);
}

void PublicIPLookup::finish()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Drains whatever readyRead did not deliver, under the same limit.
    if (reply->bytesAvailable() > kMaxReplyBytes - m_body.size()) {
        abortWith(u"Reply too large."_s);
        return;
    }
    m_body += reply->readAll();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status the reply's own error text is reported, and any back-off wait is left
    // unchanged.
    if (!statusAttribute.isValid()) {
        const QString error = reply->errorString();
        release();
        fail(error);
        return;
    }
    const int status = statusAttribute.toInt();
    const QByteArray retryAfter = reply->rawHeader("Retry-After");
    // Copied before release() clears m_body and schedules the reply's deletion.
    const QByteArray body = m_body;
    release();

    if (status == 429) {
        backOff(retryAfter);
        fail(u"Invalid response."_s);
        return;
    }
    // Any answered status other than 429 ends the back-off, including statuses that then fail.
    m_lastBackoffMs = 0;
    m_notBeforeMs = 0;
    if (!statusPasses(status)) {
        fail(u"Invalid response."_s);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fail(u"The reply is not a JSON object."_s);
        return;
    }
    Q_EMIT resolved(PublicIPInfo::fromJson(document.object()));
}

void PublicIPLookup::backOff(const QByteArray &retryAfter)
{
    qint64 wait = 0;
    if (const std::optional<qint64> asked = retryAfterMs(retryAfter)) {
        wait = *asked;
    } else {
        // With a 60000 ms interval and no Retry-After, successive 429s wait 120000, then 240000,
        // and so on, up to kMaxBackoffMs.
        wait = m_lastBackoffMs > 0 ? m_lastBackoffMs * 2 : m_intervalMs * 2;
    }
    wait = std::min(wait, kMaxBackoffMs);
    // The interval is a floor for the next doubling: a Retry-After of 10 s stores 60000, so a
    // following 429 without the header waits 120000.
    m_lastBackoffMs = std::max<qint64>(wait, m_intervalMs);
    m_notBeforeMs = now() + wait;
    qCDebug(lcLookup) << "The address service asked to slow down; next lookup in" << wait / 1000 << "s";
}

void PublicIPLookup::release()
{
    // deleteLater, since release() can run inside the timer's own timeout or the reply's signals.
    if (m_deadline) {
        m_deadline->stop();
        m_deadline->deleteLater();
        m_deadline = nullptr;
    }
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_body.clear();
}

void PublicIPLookup::fail(const QString &message)
{
    qCDebug(lcLookup).noquote() << "Address lookup failed:" << message;
    // Only logs and emits; clearing the request state is left to the caller, which has already
    // done it.
    Q_EMIT failed(message);
}

} // namespace lumadeck
