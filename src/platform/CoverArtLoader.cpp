/*
 * Loads one cover picture at a time, from a local file or over HTTP(S), and decodes it off the
 * main thread. load() cancels whatever is under way and records the address in m_url. It then
 * either queues readFile on a worker or starts fetch(); fetchEnded() passes the downloaded bytes
 * to decodeInBackground(). Every path ends in finish(), which clears the state and emits
 * finished() with the address that was loading. Stale work is recognised by identity: a reply that
 * is no longer m_reply, or a watcher that is no longer m_decoding, is ignored. The size cap is
 * checked at the header, during download, on read and on decode.
 */
#include "platform/CoverArtLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck {

CoverArtLoader::CoverArtLoader(QObject *parent)
    : QObject(parent)
{
    m_deadline.setSingleShot(true);
    // The deadline only aborts. The abort makes the reply finish with an error, and fetchEnded()
    // turns that into a null image.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

CoverArtLoader::~CoverArtLoader()
{
    // Cancelling disconnects any live reply and watcher, so neither calls back into a destroyed
    // object.
    cancel();
}

QImage CoverArtLoader::decode(const QByteArray &data)
{
    // Empty data, or data above kMaxBytes, gives a null image without reaching an image decoder.
    if (data.isEmpty() || data.size() > kMaxBytes)
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Setting a scaled size lets formats that support it decode straight to the smaller size. For
    // example, 1200x800 becomes 600x400.
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Formats that cannot report their size up front are scaled after decoding instead, with
    // smooth filtering.
    if (!image.isNull() && (image.width() > kMaxSide || image.height() > kMaxSide))
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage CoverArtLoader::readFile(const QString &path)
{
    // Opened without blocking and checked on the open descriptor, so a
    // FIFO or device named as cover art is neither waited on nor read.
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray data;
    struct stat info {
    };
    // Only a regular, non-empty file of at most kMaxBytes is read. Anything else leaves data
    // empty, and decode returns a null image.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kMaxBytes) {
        data.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
            // An interrupted read is retried. An error or end of file stops early, and truncate
            // keeps only the bytes actually read, since the file can shrink after fstat.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        data.truncate(done);
    }
    ::close(fd);
    return decode(data);
}

void CoverArtLoader::cancel()
{
    m_loading = false;
    m_url.clear();
    m_deadline.stop();
    // m_reply is cleared and the reply disconnected before the abort, so the finished() that abort
    // emits cannot reach fetchEnded().
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_decoding) {
        // The worker finishes on its own; its result is dropped.
        m_decoding->disconnect(this);
        m_decoding.reset();
    }
}

void CoverArtLoader::load(const QUrl &url)
{
    cancel();
    m_loading = true;
    m_url = url;
    const QString scheme = url.scheme().toLower();
    // isLocalFile is tested before the scheme, so file addresses never take the network path.
    if (url.isLocalFile()) {
        decodeInBackground([path = url.toLocalFile()] { return readFile(path); });
    } else if (scheme == u"http" || scheme == u"https") {
        fetch(url);
    } else {
        // Reported from the event loop, like every other outcome.
        QMetaObject::invokeMethod(
            this,
            [this, url] {
                // The report is dropped if another load or a cancel came first.
                if (m_loading && m_url == url)
                    finish({});
            },
            Qt::QueuedConnection);
    }
}

void CoverArtLoader::fetch(const QUrl &url)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Allows up to five redirects, and none from https to http.
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    // A reply announcing more than the limit, or running past it, is
    // dropped without reading the rest.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { fetchEnded(reply); });
    // m_timeoutMs is read at each fetch, so setTimeout applies from the next fetch on.
    m_deadline.start(m_timeoutMs);
}

void CoverArtLoader::fetchEnded(QNetworkReply *reply)
{
    // The reply is deleted later in every case; one that was abandoned no longer matches m_reply
    // and is ignored.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    m_deadline.stop();
    // A reply with no HTTP status gives 0 and is refused, like any status outside 200..299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        finish({});
        return;
    }
    // One byte beyond the limit is read, so oversize content reaches decode() whole enough to be
    // refused rather than cut to a prefix that might still decode.
    QByteArray data = reply->read(kMaxBytes + 1);
    decodeInBackground([data = std::move(data)] { return decode(data); });
}

void CoverArtLoader::decodeInBackground(std::function<QImage()> work)
{
    // Each load has at most one watcher. A watcher that has been replaced no longer matches
    // m_decoding.
    m_decoding = std::make_unique<QFutureWatcher<QImage>>();
    QFutureWatcher<QImage> *watcher = m_decoding.get();
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        if (m_decoding.get() != watcher)
            return;
        const QImage image = watcher->result();
        finish(image);
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void CoverArtLoader::finish(const QImage &image)
{
    // The address is copied first because finished() must name the load that ended, after m_url is
    // cleared.
    const QUrl url = m_url;
    m_loading = false;
    m_url.clear();
    m_deadline.stop();
    // The watcher may be the caller; it goes when control returns to it.
    if (m_decoding)
        m_decoding.release()->deleteLater();
    Q_EMIT finished(url, image);
}

} // namespace lumadeck
