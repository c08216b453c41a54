#pragma once

#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumadeck {

// One file on the shelf: a reference to where the file already is on disk.
// The type, the modification date and the icon are read once, when the
// DropFile is made, and never refreshed; a look-up that fails leaves its
// field empty. Nothing here opens or watches the file.
class DropFile final
{
public:
    explicit DropFile(const QUrl &url);

    QUrl url() const { return m_url; }
    // The file's MIME type name ("text/plain", "inode/directory", ...);
    // empty when the file could not be looked at.
    QString fileType() const { return m_fileType; }
    // The last change of the file's contents; none when it could not be read.
    std::optional<QDateTime> dateLastUpdated() const { return m_dateLastUpdated; }
    // The icon theme's generic icon for the file's type (not a preview);
    // null when the theme has none.
    QIcon icon() const { return m_icon; }
    // The full local path the URL names.
    QString path() const { return m_url.toLocalFile(); }

    // The last path component, and the same without its last extension.
    QString filename() const;
    QString filenameWithoutExtension() const;

private:
    QUrl m_url;
    QString m_fileType;
    std::optional<QDateTime> m_dateLastUpdated;
    QIcon m_icon;
};

using DropFilePtr = std::shared_ptr<const DropFile>;

} // namespace lumadeck
