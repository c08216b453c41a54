/*
 * Owns a QTcpServer on a loopback port picked by the system and answers each request head, once
 * its blank line arrives, with the next enqueue()d Reply, or with 404 and "{}" when the queue is
 * empty. Only request lines are logged, and bodies are never read by length.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <deque>

// A loopback HTTP/1.1 server that answers each request with the next
// scripted reply, so clients are tested against real sockets and real
// header parsing.
class LocalHttpServer final : public QObject
{
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Accept the request and never answer.
        bool silent = false;
        // Send no Content-Length and end the body by closing the connection.
        bool closeDelimited = false;
    };

    static Reply answer(int status, const QByteArray &body, QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        return Reply{status, body, std::move(headers), false, false};
    }

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    void enqueue(const Reply &reply) { m_replies.push_back(reply); }
    // Request lines seen so far ("GET /json HTTP/1.1").
    QList<QByteArray> requests() const { return m_requests; }

private:
    void accept()
    {
        // Drains every pending connection, since one newConnection signal can stand for several.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_requests << buffer.left(buffer.indexOf("\r\n"));
        // Clearing the whole buffer drops any body or second request that arrived in the same
        // read, so each head gets exactly one reply.
        buffer.clear();
        // One queue serves all connections, so replies go to requests in arrival order whatever
        // their socket.
        const Reply reply = m_replies.empty() ? Reply{404, "{}", {}, false, false} : m_replies.front();
        if (!m_replies.empty())
            m_replies.pop_front();
        // A silent reply still uses up its place in the queue; the client is left waiting.
        if (reply.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        if (reply.closeDelimited)
            out += "Connection: close\r\n";
        else
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Content-Type: application/json\r\n\r\n";
        out += reply.body;
        socket->write(out);
        // A close-delimited body ends only when the connection closes, so the socket is closed
        // right after writing.
        if (reply.closeDelimited)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::deque<Reply> m_replies;
    QList<QByteArray> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
