#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QUrl>

namespace lumadeck {

// The forms in which files travel between programs on the desktop.
namespace shelfpasteboard {

inline constexpr QLatin1StringView kUriList{"text/uri-list"};
// What GNOME's file manager reads: "copy" or "cut", then one URL a line.
inline constexpr QLatin1StringView kGnomeCopiedFiles{"x-special/gnome-copied-files"};
// What KDE's file manager reads beside the URL list: "1" for a move.
inline constexpr QLatin1StringView kKdeCutSelection{"application/x-kde-cutselection"};

// The local files named by a text/uri-list (RFC 2483, as the freedesktop
// drag-and-drop convention uses it), in list order: lines starting with
// '#' are comments, blank lines are skipped, only file: URLs whose host is
// empty, "localhost" or this machine are taken, percent-encoding is decoded
// and each path comes back in one normal form (QUrl::fromLocalFile of the
// cleaned absolute path), so the same file compares equal however it was
// written. Repeated files are kept; the caller decides about them.
QList<QUrl> fileUrlsFromUriList(QByteArrayView data);

// The local files of dragged data: its text/uri-list, else the URLs the
// platform made of another form.
QList<QUrl> fileUrls(const QMimeData *data);

// The local file a URL names, in the normal form above; an empty URL when
// it names none.
QUrl normalizedFileUrl(const QUrl &url);

} // namespace shelfpasteboard

// Dragged files as other programs read them: the URL list, and GNOME's and
// KDE's copy-or-move forms. The latter follow dropAction(), which the drag
// updates as the target changes its choice, and are made when the target
// asks for them.
class FileDragData final : public QMimeData
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDragData)

public:
    explicit FileDragData(const QList<QUrl> &urls);
    ~FileDragData() override;

    Qt::DropAction dropAction() const { return m_dropAction; }
    void setDropAction(Qt::DropAction action) { m_dropAction = action; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QList<QUrl> m_urls;
    Qt::DropAction m_dropAction = Qt::CopyAction;
};

} // namespace lumadeck
