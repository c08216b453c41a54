/*
 * Turns dragged data into local file URLs and supplies the data that a drag from the shelf offers.
 * normalizedFileUrl is the one gate that both parsers pass every candidate through: it rejects
 * anything that is not a local absolute file path and rebuilds the URL from the cleaned path.
 * FileDragData builds its three formats only when they are asked for, reading the drop action at
 * that moment.
 */
#include "shelf/ShelfPasteboard.h"

#include <QDir>
#include <QSysInfo>

namespace lumadeck {

namespace shelfpasteboard {

QUrl normalizedFileUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"file")
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return {};
    const QString path = url.path(QUrl::FullyDecoded);
    // The decoded path must be absolute and free of NUL characters, which a "%00" would decode to.
    if (!path.startsWith(u'/') || path.contains(QChar(0)))
        return {};
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

QList<QUrl> fileUrlsFromUriList(QByteArrayView data)
{
    QList<QUrl> urls;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        // Trimming also strips the '\r' left by CRLF line ends. A last line with no newline ends
        // at data.size(), and the loop then stops.
        const QByteArrayView line = data.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // StrictMode turns badly encoded lines into invalid URLs, which normalizedFileUrl then
        // drops.
        const QUrl url = normalizedFileUrl(QUrl::fromEncoded(line.toByteArray(), QUrl::StrictMode));
        if (!url.isEmpty())
            urls.append(url);
    }
    return urls;
}

QList<QUrl> fileUrls(const QMimeData *data)
{
    if (!data)
        return {};
    // When a uri-list is present it alone is used, even if it yields no files.
    if (data->hasFormat(kUriList))
        return fileUrlsFromUriList(data->data(kUriList));
    QList<QUrl> urls;
    for (const QUrl &url : data->urls()) {
        const QUrl file = normalizedFileUrl(url);
        if (!file.isEmpty())
            urls.append(file);
    }
    return urls;
}

} // namespace shelfpasteboard

FileDragData::FileDragData(const QList<QUrl> &urls)
    : m_urls(urls)
{}

FileDragData::~FileDragData() = default;

QStringList FileDragData::formats() const
{
    return {shelfpasteboard::kUriList, shelfpasteboard::kGnomeCopiedFiles, shelfpasteboard::kKdeCutSelection};
}

bool FileDragData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant FileDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    // Every format is returned as bytes, whatever type is requested.
    Q_UNUSED(type)
    const bool move = m_dropAction == Qt::MoveAction;
    if (mimeType == shelfpasteboard::kUriList) {
        QByteArray list;
        for (const QUrl &url : m_urls)
            list += url.toEncoded() + "\r\n";
        return list;
    }
    if (mimeType == shelfpasteboard::kGnomeCopiedFiles) {
        // The first line is "cut" for a move and "copy" otherwise, with each URL on its own line
        // after it and no trailing newline.
        QByteArray text = move ? "cut" : "copy";
        for (const QUrl &url : m_urls)
            text += '\n' + url.toEncoded();
        return text;
    }
    if (mimeType == shelfpasteboard::kKdeCutSelection)
        return QByteArray(move ? "1" : "0");
    return {};
}

} // namespace lumadeck
