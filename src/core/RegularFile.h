#pragma once

#include <QByteArray>
#include <QString>

namespace lumadeck::regularfile {

// What reading a file the user controls gave.
struct ReadResult {
    enum class Status {
        Missing,
        Read,
        // Something is there but cannot be taken as the file: a folder, a
        // FIFO, a socket, a device, a link to nothing, a file too large or
        // one that cannot be opened. problem says which.
        Unusable,
    };
    Status status = Status::Missing;
    QByteArray data;
    QString problem;
};

// Reads a regular file of at most maxBytes without ever waiting: it is
// opened non-blocking after a check that it is a regular file (links are
// followed), and checked again on the open descriptor, so a FIFO, a socket
// or a device in its place is reported instead of read.
ReadResult read(const QString &path, qint64 maxBytes);

// True when something (a file, a folder, a link, even a dangling one) is at
// path.
bool occupied(const QString &path);
// True when path itself is a regular file (not a link to one).
bool isPlainFile(const QString &path);

// Moves whatever is at path (a dangling link or a folder included) to
// path + suffix, or to path + suffix + "-2", "-3"... when that is taken.
// Returns the new path, or an empty string when it could not be moved.
QString moveAside(const QString &path, const QString &suffix);

} // namespace lumadeck::regularfile
