#include "shelf/DropFile.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace lumadeck {

namespace {

// One icon per type for the whole shelf: the theme is searched once per
// type, and cells that share an icon share its pixmaps.
QIcon typeIcon(const QMimeType &type)
{
    static QHash<QString, QIcon> icons;
    const auto found = icons.constFind(type.name());
    if (found != icons.cend())
        return *found;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    icons.insert(type.name(), icon);
    return icon;
}

} // namespace

DropFile::DropFile(const QUrl &url)
    : m_url(url)
{
    const QString localPath = path();
    const QFileInfo info(localPath);
    QMimeDatabase mimes;
    QMimeType type;
    if (!localPath.isEmpty() && info.exists()) {
        // Looks at the contents only when the name does not settle the type;
        // special files (FIFOs, devices) are told apart without reading them.
        type = mimes.mimeTypeForFile(info);
        if (type.isValid())
            m_fileType = type.name();
        const QDateTime modified = info.lastModified();
        if (modified.isValid())
            m_dateLastUpdated = modified;
    }
    if (!type.isValid())
        type = mimes.mimeTypeForFile(filename(), QMimeDatabase::MatchExtension);
    if (type.isValid())
        m_icon = typeIcon(type);
}

QString DropFile::filename() const
{
    const QString localPath = path();
    const QString name = QFileInfo(localPath).fileName();
    // The root folder has no last component of its own.
    return name.isEmpty() ? localPath : name;
}

QString DropFile::filenameWithoutExtension() const
{
    const QString name = filename();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot marks a hidden file, not an extension.
    return dot > 0 ? name.left(dot) : name;
}

} // namespace lumadeck
