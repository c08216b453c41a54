#pragma once

#include "shelf/DropFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

namespace lumadeck {

// The files on the shelf, in the order the shelf shows them. Every change
// is one insertion or one removal at one index, announced by filesChanged()
// after it is made; a move is a removal followed by an insertion. Lives in
// memory only: the shelf starts empty at every launch.
//
// files() holds each URL at most once as long as callers look in
// fileForURL() before they insert, as drops do.
class FilesCollection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilesCollection)

public:
    enum class Change { Insertion, Removal };
    Q_ENUM(Change)

    explicit FilesCollection(QObject *parent = nullptr);
    ~FilesCollection() override;

    const QList<DropFilePtr> &files() const { return m_files; }
    int count() const { return int(m_files.size()); }
    DropFilePtr fileAt(int index) const;
    // The shelved file with that URL, or null.
    DropFilePtr fileForURL(const QUrl &url) const { return m_filesByURL.value(url); }

    // index is clamped to 0..count().
    void insertFile(const DropFilePtr &file, int index);
    void addFile(const DropFilePtr &file) { insertFile(file, count()); }
    // Takes the file off the shelf and out of the URL index, so that it can
    // be dropped again later. A file not on the shelf is ignored.
    void removeFile(const DropFilePtr &file);
    // Moves the file at from so that it ends up at to: one removal, then
    // one insertion. A move to where it is, or with an index out of range,
    // does nothing.
    void moveFile(int from, int to);

Q_SIGNALS:
    void filesChanged(lumadeck::FilesCollection::Change change, int index);

private:
    QList<DropFilePtr> m_files;
    QHash<QUrl, DropFilePtr> m_filesByURL;
};

} // namespace lumadeck
