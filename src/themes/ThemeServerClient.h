#pragma once

#include "themes/Theme.h"
#include "themes/ThemeServerProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace lumadeck {

class NotificationCenter;
class SettingsStore;
class ThemeManager;

// The theme store's side of the theme server: a signed session whose token
// lives in memory only, the listing of the shared themes into the store's
// remoteThemes(), and the upload of the selected theme.
//
// Every listing or upload posts "themeServerResponse" exactly once, with a
// boolean object: true when it succeeded, false on any failure. A failure
// also shows one "Error while connecting to server: ..." alert (the server's
// own explanation appended when its reply carries one) and leaves the remote
// list and the store as they were.
//
// Without a valid session, a listing or upload first opens one and then
// runs; a reply saying the session is gone opens a new one. At most
// kMaxSessionStarts sessions are opened for one request before it fails.
//
// Each request is bounded in time (timeoutMs() for the whole exchange) and
// in size (maxReplyBytes(), checked against Content-Length and while
// reading). Certificates are verified; redirects are not followed. Neither
// the token nor the signature is ever written to the log.
//
// Main thread only.
class ThemeServerClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeServerClient)

public:
    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr qint64 kDefaultMaxReplyBytes = 4 * 1024 * 1024;
    static constexpr int kMaxSessionStarts = 3;
    static constexpr quint32 kNonceBound = 999999;

    using Clock = std::function<QDateTime()>;
    using NonceSource = std::function<quint32()>;

    enum class Operation { FetchThemes, UploadTheme };

    ThemeServerClient(ThemeManager *store, SettingsStore *settings, NotificationCenter *center,
                      QObject *parent = nullptr);
    ~ThemeServerClient() override;

    // The base address stored under "themeServerURL": an https address, or
    // an http one on a loopback host (a local server). No setting gives the
    // hosted server; anything else gives an empty address, and the client
    // then sends nothing and says why.
    static QUrl serverFromSetting(const std::optional<QString> &setting);
    static QUrl defaultServer();
    QUrl server() const;

    // A token whose expiry lies in the future, or less than two whole hours
    // in the past (the server slides the expiry forward on every request).
    bool sessionValid() const;
    // Sends the session request; its outcome runs the queued request, if any.
    void startSession();
    void fetchThemes();
    void uploadTheme();
    // The common failure ending: alert, "themeServerResponse" with false,
    // nothing queued any more.
    void finishWithErrorWithMessage(const QString &message, const QByteArray &data = {});

    std::optional<QDateTime> expiration() const { return m_expiration; }
    bool hasQueuedAction() const { return m_queued.has_value(); }
    // Requests sent and not yet answered.
    int requestsInFlight() const { return m_inFlight; }

    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    void setCredentials(const themeserver::Credentials &credentials) { m_credentials = credentials; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setNonceSource(NonceSource source) { m_nonce = std::move(source); }

private:
    struct Reply;
    class Exchange;

    void perform(Operation operation, bool retry);
    void send(Operation operation);
    void sessionFinished(const Reply &reply, const QUrl &server);
    void listingFinished(const Reply &reply);
    void uploadFinished(const Reply &reply, const ThemePtr &theme);
    // A request answered "session gone": forget the session and run the
    // request again while starts remain. False when none remain.
    bool retryAfterLostSession(Operation operation);
    void readExpiration(const Reply &reply);
    void dropSession();
    void post(bool success);
    QDateTime now() const;
    QUrl endpoint(QLatin1StringView path) const;
    Exchange *start(const QUrl &url, const QByteArray &method, const QByteArray &body, const QByteArray &contentType,
                    bool withToken);

    ThemeManager *m_store;
    SettingsStore *m_settings;
    NotificationCenter *m_center;
    QNetworkAccessManager *m_network;
    themeserver::Credentials m_credentials = themeserver::Credentials::standard();
    Clock m_clock;
    NonceSource m_nonce;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxReplyBytes = kDefaultMaxReplyBytes;

    QString m_token;
    std::optional<QDateTime> m_expiration;
    QUrl m_sessionServer;
    std::optional<Operation> m_queued;
    bool m_sessionPending = false;
    int m_sessionStarts = 0;
    int m_inFlight = 0;
};

} // namespace lumadeck
