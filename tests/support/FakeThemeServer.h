/*
 * Runs a loopback HTTP server on a system-chosen port that answers a signed session login and a
 * token-guarded record store. Incoming bytes are buffered per socket in read(), split into Request
 * values, logged, then passed to answer(). answer() first pops any reply queued by script() for
 * that path and otherwise dispatches to session() or data(). session() checks the HMAC, freshness
 * and nonce, then issues a token whose expiry lives in m_tokens; data() needs a live token, pushes
 * its expiry two hours ahead, and lists or stores records through create(). Every time comparison
 * goes through now(), so setClock() governs both expiry and freshness.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// A loopback stand-in for the hosted theme server, speaking its REST
// protocol as the real one does: POST /session.json with a signed form
// body, GET and POST /data/Theme.json with a QB-Token header, status codes
// 201/200/401/403/422, both error body shapes, the token's expiry in a
// "QB-Token-ExpirationDate: yyyy-MM-dd HH:mm:ss UTC" header that slides two
// hours forward on every authenticated request and is left off 401 replies
// about the token.
//
// The signature is checked independently of the client: every received
// pair but "signature", sorted by name, raw values, HMAC-SHA1 keyed with
// the secret.
//
// Tests can script the next reply to a path (hostile bodies, dripping,
// huge replies), bend the expiry header, and expire every token.
class FakeThemeServer final : public QTcpServer
{
    Q_OBJECT

public:
    // One parsed request as kept in requests(); query holds the raw text after '?', still
    // percent-encoded.
    struct Request {
        QByteArray method;
        QByteArray path; // without the query
        QByteArray query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // A reply given instead of the protocol's answer.
    struct Scripted {
        int status = 200;
        QByteArray body;
        // Appended after the fixed header lines from head(), so a name given here is sent in
        // addition to a fixed one, not instead of it.
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sends this many body bytes of 'x' after the headers instead of
        // body, as fast as the client reads them.
        qint64 streamBytes = 0;
        // Declares streamBytes in Content-Length; otherwise the body ends
        // when the connection closes.
        bool declareLength = true;
        // Sends body one byte every dripMs milliseconds.
        int dripMs = 0;
    };

    // Used by session(): application_id and auth_key must match exactly, authSecret keys the HMAC,
    // and login and password decide between 201 and 401.
    QByteArray appId = "12345";
    QByteArray authKey = "testAuthKey";
    QByteArray authSecret = "testAuthSecret";
    QByteArray login = "alice";
    QByteArray password = "s3cret";

    // Left off session replies when false.
    bool sendExpiryOnSession = true;
    // The expiry header tells this many seconds from now instead of the
    // token's real expiry (a server whose clock is off).
    std::optional<qint64> expiryHeaderOffset;
    // The "session" object of a session reply lacks its token.
    bool omitToken = false;

    // Port 0 is passed by default, so the system picks a free port; url() reads it back through
    // serverPort().
    FakeThemeServer() { listen(QHostAddress::LocalHost); }

    // Serves TLS with the given certificate and key from now on.
    void useTls(const QSslConfiguration &configuration) { m_tls = configuration; }

    QUrl url() const
    {
        // The scheme follows m_tls, so useTls() has to come before url() is read for a TLS client.
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? u"https" : u"http").arg(serverPort()));
    }

    // Falls back to the real UTC clock when no clock is set; setting an empty function restores
    // that fallback.
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Replies queue per exact path with the query excluded, are used first in first out, one per
    // request, and take precedence over protocol handling.
    void script(const QByteArray &path, const Scripted &reply) { m_scripted[path].push_back(reply); }
    void expireAllTokens()
    {
        // Each known token's expiry becomes one second before now(), so data()'s "<= now()" check
        // rejects it with 401; tokens issued later are unaffected.
        for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
            it.value() = now().addSecs(-1);
    }
    // Stores a record as if someone had uploaded it.
    QJsonObject addRecord(const QJsonObject &fields) { return create(fields); }

    const QList<Request> &requests() const { return m_requests; }
    // Method and path of each logged request in arrival order, e.g. "POST /session.json"; query
    // and body are left out.
    QList<QByteArray> requestLines() const
    {
        QList<QByteArray> lines;
        for (const Request &r : m_requests)
            lines << r.method + ' ' + r.path;
        return lines;
    }
    QList<QByteArray> issuedTokens() const { return m_issued; }
    const QJsonArray &records() const { return m_records; }
    // Counted before socket setup, so connections whose descriptor cannot be adopted are included.
    int connectionsSeen() const { return m_connections; }

protected:
    // Each socket is built here, wrapped in TLS once useTls() has been called, and wired straight
    // to read(); nothing is added to the pending-connection queue.
    void incomingConnection(qintptr descriptor) override
    {
        ++m_connections;
        QTcpSocket *socket = nullptr;
        if (m_tls) {
            auto *ssl = new QSslSocket(this);
            ssl->setSslConfiguration(*m_tls);
            if (!ssl->setSocketDescriptor(descriptor)) {
                delete ssl;
                return;
            }
            // Starts the server side of the handshake at once; readyRead then delivers decrypted
            // bytes to read().
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Dropping the buffer on disconnect keeps a later socket at the same address from
            // inheriting leftover bytes; deleteLater defers deletion until the signal has
            // returned.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }

private:
    static QByteArray hex24(int n)
    {
        // A fixed 8-digit hex prefix followed by n padded with zeros to 16 hex digits; e.g. n =
        // 1001 gives the prefix then 00000000000003e9.
        return QByteArray::number(0x6553a0c0, 16) + QByteArray::number(n, 16).rightJustified(16, '0');
    }

    static QByteArray utcText(const QDateTime &when)
    {
        // Converts to UTC first, so a clock returning local time still yields UTC text.
        return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + " UTC";
    }

    // Serves every complete request in the buffer, so pipelined requests on one connection are
    // answered in order; an incomplete head or body stays buffered until the next readyRead.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            // Splitting on '\n' leaves a '\r' at the end of each line; the trimmed() calls below
            // remove it.
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            const QByteArray target = first.value(1);
            const qsizetype q = target.indexOf('?');
            request.path = q < 0 ? target : target.left(q);
            request.query = q < 0 ? QByteArray() : target.mid(q + 1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Lines with nothing before a colon are ignored; a repeated header keeps its last
                // value because insert() replaces.
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing Content-Length, or one toLongLong() cannot parse, gives 0, meaning no
            // body.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // Example: a head ending at end = 100 with Content-Length 20 needs 124 buffered bytes
            // (100, plus 4 for the blank line, plus 20) before the request is taken.
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            m_requests << request;
            answer(socket, request);
        }
    }

    void answer(QTcpSocket *socket, const Request &request)
    {
        // operator[] leaves an empty queue for unscripted paths; a scripted reply is used whatever
        // the method, even on paths the protocol knows.
        auto &queue = m_scripted[request.path];
        if (!queue.empty()) {
            const Scripted scripted = queue.front();
            queue.pop_front();
            sendScripted(socket, scripted);
            return;
        }
        // Only POST reaches session(); any method on Theme.json goes to data(), which answers
        // unknown methods with 404 only after the token check.
        if (request.path == "/session.json" && request.method == "POST")
            return session(socket, request);
        if (request.path == "/data/Theme.json")
            return data(socket, request);
        // Any other class under /data/ is refused with 403, while paths outside it get 404.
        if (request.path.startsWith("/data/"))
            return send(socket, 403, R"({"errors":["Undefined class"]})", {});
        send(socket, 404, R"({"errors":["Not found"]})", {});
    }

    // Decodes a form body: '+' becomes a space before percent-decoding, so an encoded %2B survives
    // as '+'. Pairs without '=' are skipped, and a repeated name keeps its last value.
    static QHash<QByteArray, QByteArray> formPairs(const QByteArray &body)
    {
        QHash<QByteArray, QByteArray> pairs;
        for (const QByteArray &pair : body.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq < 0)
                continue;
            QByteArray key = pair.left(eq), value = pair.mid(eq + 1);
            key.replace('+', ' ');
            value.replace('+', ' ');
            pairs.insert(QByteArray::fromPercentEncoding(key), QByteArray::fromPercentEncoding(value));
        }
        return pairs;
    }

    // App id, key, signature and freshness are all checked before the credentials, so a bad
    // signature gives 422 even with a wrong password; a nonce is spent once the signature passes,
    // even if the login then fails with 401.
    void session(QTcpSocket *socket, const Request &request)
    {
        const QHash<QByteArray, QByteArray> pairs = formPairs(request.body);
        QList<QByteArray> names = pairs.keys();
        names.removeAll("signature");
        // QByteArray compares bytes, so upper-case names sort before lower-case ones.
        std::sort(names.begin(), names.end());
        QByteArray text;
        for (const QByteArray &name : std::as_const(names))
            text += (text.isEmpty() ? "" : "&") + name + '=' + pairs.value(name);
        const QByteArray expected =
            QMessageAuthenticationCode::hash(text, authSecret, QCryptographicHash::Sha1).toHex();
        const qint64 timestamp = pairs.value("timestamp").toLongLong();
        const QByteArray nonceKey = pairs.value("timestamp") + '/' + pairs.value("nonce");
        // Timestamps within 3600 s of now() on either side pass, e.g. now 10000 accepts 6400 to
        // 13600. The key joins timestamp and nonce, so a reused nonce with a new timestamp is
        // still fresh.
        const bool fresh = std::abs(now().toSecsSinceEpoch() - timestamp) <= 3600 && !m_nonces.contains(nonceKey);
        if (pairs.value("application_id") != appId || pairs.value("auth_key") != authKey ||
            pairs.value("signature") != expected || !fresh) {
            send(socket, 422, R"({"errors":{"base":["Unexpected signature"]}})", {});
            return;
        }
        m_nonces.insert(nonceKey);
        const QDateTime expiry = now().addSecs(2 * 3600);
        if (pairs.value("user[login]") != login || pairs.value("user[password]") != password) {
            // Formatted with utcText() rather than expiryHeader(), so expiryHeaderOffset does not
            // bend this header and sendExpiryOnSession does not drop it.
            send(socket, 401, R"({"errors":["Unauthorized"]})", {{"QB-Token-ExpirationDate", utcText(expiry)}});
            return;
        }
        // Hashing the nonce key with the count of issued tokens gives each session its own
        // 40-hex-digit token, since an accepted nonce key cannot be used again.
        const QByteArray token = QCryptographicHash::hash(QByteArray(nonceKey + QByteArray::number(m_issued.size())),
                                                          QCryptographicHash::Sha1)
                                     .toHex();
        m_issued << token;
        m_tokens.insert(token, expiry);
        // _id uses the count after appending, so the first session gets hex24(1); application_id
        // is sent as a number, and a non-numeric appId becomes 0.
        QJsonObject object{{u"_id"_s, QString::fromLatin1(hex24(int(m_issued.size())))},
                           {u"application_id"_s, appId.toInt()},
                           {u"created_at"_s, now().toString(Qt::ISODate)},
                           {u"device_id"_s, 0},
                           {u"nonce"_s, pairs.value("nonce").toInt()},
                           {u"ts"_s, timestamp},
                           {u"updated_at"_s, now().toString(Qt::ISODate)},
                           {u"user_id"_s, 777},
                           {u"id"_s, 18862}};
        // With omitToken set, the token is still issued and accepted by data(); only its copy in
        // the body is left out.
        if (!omitToken)
            object.insert(u"token"_s, QString::fromLatin1(token));
        QList<QPair<QByteArray, QByteArray>> headers;
        if (sendExpiryOnSession)
            headers.append({"QB-Token-ExpirationDate", expiryHeader(expiry)});
        send(socket, 201, QJsonDocument(QJsonObject{{u"session"_s, object}}).toJson(QJsonDocument::Compact), headers);
    }

    QByteArray expiryHeader(const QDateTime &expiry) const
    {
        // With an offset set, the header reports now() plus the offset, e.g. -60 gives a time
        // already past, while the stored expiry stays as it is.
        return utcText(expiryHeaderOffset ? now().addSecs(*expiryHeaderOffset) : expiry);
    }

    // A missing header and an unknown or expired token both get 401 without an expiry header.
    // Otherwise the expiry slides to now() plus two hours before the method is looked at, so even
    // a 404 or 422 from here refreshes the token.
    void data(QTcpSocket *socket, const Request &request)
    {
        const QByteArray token = request.headers.value("qb-token");
        if (token.isEmpty()) {
            send(socket, 401, R"({"errors":["Token is required"]})", {});
            return;
        }
        const auto it = m_tokens.find(token);
        // An expiry equal to now() already counts as expired.
        if (it == m_tokens.end() || it.value() <= now()) {
            send(socket, 401, R"({"errors":{"base":["Required session does not exist"]}})", {});
            return;
        }
        it.value() = now().addSecs(2 * 3600);
        const QList<QPair<QByteArray, QByteArray>> headers{{"QB-Token-ExpirationDate", expiryHeader(it.value())}};
        if (request.method == "GET") {
            const QUrlQuery query(QString::fromLatin1(request.query));
            // Absent values default to skip 0 and limit 100; a non-numeric value gives 0, so
            // limit=abc returns no items.
            const int skip =
                query.hasQueryItem(QStringLiteral("skip")) ? query.queryItemValue(QStringLiteral("skip")).toInt() : 0;
            const int limit = query.hasQueryItem(QStringLiteral("limit"))
                                  ? query.queryItemValue(QStringLiteral("limit")).toInt()
                                  : 100;
            QJsonArray items;
            // Example: with 5 records, skip=3 and limit=10 return records 3 and 4; the reply
            // echoes skip and limit as requested, not the number returned.
            for (qsizetype i = skip; i < m_records.size() && items.size() < limit; ++i)
                items.append(m_records.at(i));
            const QJsonObject body{
                {u"class_name"_s, u"Theme"_s}, {u"skip"_s, skip}, {u"limit"_s, limit}, {u"items"_s, items}};
            send(socket, 200, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
            return;
        }
        if (request.method == "POST") {
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            // Invalid JSON or a top-level array gets 422 and stores nothing.
            if (!document.isObject()) {
                send(socket, 422, R"({"errors":{"base":["Invalid data"]}})", headers);
                return;
            }
            send(socket, 201, QJsonDocument(create(document.object())).toJson(QJsonDocument::Compact), headers);
            return;
        }
        send(socket, 404, R"({"errors":["Not found"]})", headers);
    }

    // Record ids start at hex24(1000) and follow the record's position. Timestamps here are epoch
    // seconds, while session replies use ISO text.
    QJsonObject create(const QJsonObject &fields)
    {
        // The class's fields; those not sent become null, others are dropped.
        static const char *const kFields[] = {"name",
                                              "author",
                                              "material",
                                              "panelColor",
                                              "tintColor",
                                              "controlColor",
                                              "activeColor",
                                              "labelColor",
                                              "secondaryLabelColor",
                                              "buttonColor",
                                              "buttonDetailColor",
                                              "activeButtonDetailColor",
                                              "knobColor",
                                              "graphColor",
                                              "graphBorderStyle",
                                              "enableVibrancy"};
        const qint64 stamp = now().toSecsSinceEpoch();
        QJsonObject record{{u"_id"_s, QString::fromLatin1(hex24(int(m_records.size()) + 1000))},
                           {u"_parent_id"_s, QJsonValue::Null},
                           {u"created_at"_s, stamp},
                           {u"updated_at"_s, stamp},
                           {u"user_id"_s, 777}};
        for (const char *field : kFields) {
            const QString key = QString::fromLatin1(field);
            record.insert(key, fields.contains(key) ? fields.value(key) : QJsonValue(QJsonValue::Null));
        }
        m_records.append(record);
        // Permissions go on a copy only, so records() and later GET listings lack them.
        QJsonObject reply = record;
        reply.insert(u"permissions"_s, QJsonObject{{u"read"_s, QJsonObject{{u"access"_s, u"open"_s}}},
                                                   {u"update"_s, QJsonObject{{u"access"_s, u"owner"_s}}},
                                                   {u"delete"_s, QJsonObject{{u"access"_s, u"owner"_s}}}});
        return reply;
    }

    static QByteArray reason(int status)
    {
        // A code not listed, such as 500 from a scripted reply, gets the phrase "Status".
        switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 422: return "Unprocessable Entity";
        default: return "Status";
        }
    }

    // Leaves the head unterminated, so callers can still append Content-Length or Connection
    // before the blank line.
    static QByteArray head(int status, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        const QByteArray line = QByteArray::number(status) + ' ' + reason(status);
        QByteArray out = "HTTP/1.1 " + line + "\r\n";
        out += "Content-Type: application/json; charset=utf-8\r\n";
        out += "QuickBlox-REST-API-Version: 0.1.1\r\nCache-Control: no-cache\r\nAccess-Control-Allow-Origin: *\r\n";
        out += "Status: " + line + "\r\n";
        for (const auto &[name, value] : headers)
            out += name + ": " + value + "\r\n";
        return out;
    }

    void send(QTcpSocket *socket, int status, const QByteArray &body,
              const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        // Always declares the body length, so the connection stays open for further requests.
        socket->write(head(status, headers) + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    // Streaming takes precedence when streamBytes > 0 and ignores body and dripMs; otherwise
    // dripMs > 0 drips the body, and otherwise the body goes at once. The declared length is
    // streamBytes when streaming, else the body size.
    void sendScripted(QTcpSocket *socket, const Scripted &s)
    {
        QByteArray out = head(s.status, s.headers);
        const qint64 length = s.streamBytes > 0 ? s.streamBytes : s.body.size();
        if (s.declareLength)
            out += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
        else
            out += "Connection: close\r\n\r\n";
        socket->write(out);
        // Lets the delayed callbacks notice a socket that was deleted after disconnecting.
        QPointer<QTcpSocket> guard(socket);
        if (s.streamBytes > 0) {
            auto left = std::make_shared<qint64>(s.streamBytes);
            auto pump = [guard, left, close = !s.declareLength] {
                if (!guard)
                    return;
                const QByteArray chunk(64 * 1024, 'x');
                // Refills only while fewer than four 64 KiB chunks wait to be written, and again
                // on each bytesWritten, so a huge reply is produced only as fast as the client
                // reads it.
                while (*left > 0 && guard->bytesToWrite() < 4 * chunk.size()) {
                    const qint64 n = std::min<qint64>(*left, chunk.size());
                    guard->write(chunk.constData(), n);
                    *left -= n;
                }
                // Only an undeclared-length stream closes when done, since the close is what ends
                // its body.
                if (*left == 0 && close)
                    guard->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
            return;
        }
        if (s.dripMs > 0) {
            // Parented to the socket, so the timer is deleted with it; it stops once every byte
            // has gone out. Example: body "abc" with dripMs 50 takes three ticks, about 150 ms.
            auto *timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [guard, timer, sent, body = s.body] {
                if (!guard || *sent >= body.size()) {
                    timer->stop();
                    return;
                }
                guard->write(body.mid((*sent)++, 1));
            });
            timer->start(s.dripMs);
            return;
        }
        socket->write(s.body);
        // Without a declared length, closing the connection tells the client that the body has
        // ended.
        if (!s.declareLength)
            socket->disconnectFromHost();
    }

    // Set by useTls(); only connections accepted afterwards use TLS.
    std::optional<QSslConfiguration> m_tls;
    std::function<QDateTime()> m_clock;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Keyed by path without the query; an entry stays as an empty queue once answer() has looked
    // it up.
    QHash<QByteArray, std::deque<Scripted>> m_scripted;
    QList<Request> m_requests;
    // Token to expiry; entries are never removed, only moved forward by data() or back by
    // expireAllTokens().
    QHash<QByteArray, QDateTime> m_tokens;
    // Timestamp/nonce pairs that passed the signature check; a second use is answered with 422.
    QSet<QByteArray> m_nonces;
    // Tokens in order of issue; its size also feeds the next token and the next session _id.
    QList<QByteArray> m_issued;
    QJsonArray m_records;
    int m_connections = 0;
};
