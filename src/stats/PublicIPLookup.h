#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace lumadeck {

// What the geolocation service says about the machine's public address.
struct PublicIPInfo {
    // The "ip" text, when the reply has one.
    std::optional<QString> ip;
    // "City, Country" or the country alone; "Unknown" stands for a missing
    // country.
    QString location;
    std::optional<double> latitude;
    std::optional<double> longitude;

    // Reads a reply object. Texts are cut to kMaxTextLength characters so a
    // hostile reply cannot blow up the labels.
    static PublicIPInfo fromJson(const QJsonObject &object);

    static constexpr qsizetype kMaxTextLength = 64;
};

// Asks an IP-geolocation service for the public address: one GET of
// <host>/json, read as a JSON object.
//
// A reply passes when its status is 200-299 or 401 (some services answer an
// over-quota request with 401 and still send a usable body); any other status
// fails with "Invalid response.". Every failure is reported through failed()
// only: the caller keeps what it showed before.
//
// The reply is bounded in time (kDefaultTimeoutMs for the whole exchange) and
// size (kMaxReplyBytes, checked against Content-Length and while reading). A
// 429 answer makes lookup() refuse to send until the service's Retry-After has
// passed or, without one, until twice the previous wait (starting from the
// polling interval, capped at kMaxBackoffMs).
//
// Main thread only.
class PublicIPLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PublicIPLookup)

public:
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr qint64 kDefaultIntervalMs = 60 * 1000;
    static constexpr qint64 kMaxBackoffMs = 60 * 60 * 1000;
    // Timers are coarse: a poll that comes a little before the end of a wait
    // still counts as after it.
    static constexpr qint64 kSlackMs = 2000;

    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    // The network manager is not owned.
    PublicIPLookup(QNetworkAccessManager *network, const QUrl &host, QObject *parent = nullptr);
    ~PublicIPLookup() override;

    static QUrl defaultHost();
    // <host>/json, keeping any path prefix of the host.
    static QUrl endpointFor(const QUrl &host);

    QUrl host() const { return m_host; }
    void setHost(const QUrl &host) { m_host = host; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // The caller's polling interval: the first wait after a 429 without
    // Retry-After is twice this.
    void setIntervalMs(qint64 ms) { m_intervalMs = ms; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Sends one request. Does nothing and returns false while a request is
    // in flight or the service asked to wait.
    bool lookup();
    bool isBusy() const { return !m_reply.isNull(); }
    // Milliseconds (on the clock) before which lookup() sends nothing; 0 when
    // there is no wait.
    qint64 notBeforeMs() const { return m_notBeforeMs; }

Q_SIGNALS:
    void resolved(const lumadeck::PublicIPInfo &info);
    void failed(const QString &message);

private:
    void checkHeaders();
    void readAvailable();
    void finish();
    void fail(const QString &message);
    void backOff(const QByteArray &retryAfter);
    void abortWith(const QString &message);
    void release();
    qint64 now() const;

    QNetworkAccessManager *m_network;
    QUrl m_host;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_intervalMs = kDefaultIntervalMs;
    Clock m_clock;
    QElapsedTimer m_monotonic;

    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    QByteArray m_body;

    qint64 m_notBeforeMs = 0;
    qint64 m_lastBackoffMs = 0;
};

} // namespace lumadeck
