#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace lumadeck {

// Loads the cover art a player names by address, one picture at a time: a
// new load abandons the one under way, and only the current one reports.
//
// file:// addresses are read and decoded on a worker thread (a file on a
// stalled network mount must not stop the panel); http:// and https://
// are fetched asynchronously. Either way a picture is at most kMaxBytes and
// a fetch lasts at most the time-out; decoded pictures larger than
// kMaxSide pixels on a side are scaled down while decoding. Anything else
// (other schemes, missing or unreadable files, bad data, errors) reports a
// null image.
class CoverArtLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoverArtLoader)

public:
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    static constexpr int kTimeoutMs = 10'000;
    static constexpr int kMaxSide = 600;

    explicit CoverArtLoader(QObject *parent = nullptr);
    ~CoverArtLoader() override;

    void load(const QUrl &url);
    // Abandons the load under way, if any; it will not report.
    void cancel();
    bool isLoading() const { return m_loading; }

    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Decodes picture data (at most kMaxBytes), scaled down to kMaxSide.
    static QImage decode(const QByteArray &data);
    // Reads and decodes a local file: regular files of at most kMaxBytes.
    static QImage readFile(const QString &path);

Q_SIGNALS:
    // The load of url ended; image is null when there is no usable picture.
    void finished(const QUrl &url, const QImage &image);

private:
    void fetch(const QUrl &url);
    void fetchEnded(QNetworkReply *reply);
    void decodeInBackground(std::function<QImage()> work);
    void finish(const QImage &image);

    QUrl m_url;
    bool m_loading = false;
    int m_timeoutMs = kTimeoutMs;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    std::unique_ptr<QFutureWatcher<QImage>> m_decoding;
};

} // namespace lumadeck
