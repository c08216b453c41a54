#include "shelf/FilesCollection.h"

namespace lumadeck {

FilesCollection::FilesCollection(QObject *parent)
    : QObject(parent)
{}

FilesCollection::~FilesCollection() = default;

DropFilePtr FilesCollection::fileAt(int index) const
{
    return index >= 0 && index < count() ? m_files.at(index) : DropFilePtr();
}

void FilesCollection::insertFile(const DropFilePtr &file, int index)
{
    if (!file)
        return;
    index = std::clamp(index, 0, count());
    m_files.insert(index, file);
    m_filesByURL.insert(file->url(), file);
    Q_EMIT filesChanged(Change::Insertion, index);
}

void FilesCollection::removeFile(const DropFilePtr &file)
{
    const qsizetype index = m_files.indexOf(file);
    if (index < 0)
        return;
    m_files.removeAt(index);
    // Only while it names this very file: a move takes a file out and puts
    // it back under the same URL.
    if (m_filesByURL.value(file->url()) == file)
        m_filesByURL.remove(file->url());
    Q_EMIT filesChanged(Change::Removal, int(index));
}

void FilesCollection::moveFile(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    const DropFilePtr file = m_files.at(from);
    removeFile(file);
    insertFile(file, to);
}

} // namespace lumadeck
