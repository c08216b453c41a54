/*
 * Reads a file the user controls into memory without ever blocking and only when it is a regular
 * file. lstat separates a missing path from a present one, stat checks what a link leads to and
 * how large it is, and fstat checks the open descriptor again before any byte is read. The read
 * buffer is one byte larger than maxBytes, so a file that grew after the size check is still
 * refused. occupied, isPlainFile and moveAside work on the entry itself through lstat and rename,
 * so a dangling link counts as present.
 */
#include "core/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck::regularfile {

namespace {

// Names the kind of a non-regular entry for the problem text; any type not matched here gets the
// generic wording.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

QString errnoText(int error)
{
    // strerror gives text in the locale's encoding, hence fromLocal8Bit.
    return QString::fromLocal8Bit(std::strerror(error));
}

ReadResult unusable(const QString &problem)
{
    return {ReadResult::Status::Unusable, {}, problem};
}

QString tooLarge(qint64 maxBytes)
{
    return QStringLiteral("larger than %1 bytes").arg(maxBytes);
}

} // namespace

ReadResult read(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {
    };
    // lstat does not follow a final link, so a dangling link is present here and is reported as
    // Unusable below rather than as Missing.
    if (::lstat(native.constData(), &st) != 0) {
        // Nothing there, or a file where a folder of the path should be.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return unusable(errnoText(errno));
    }
    // Look before opening: opening a device can have effects of its own.
    if (::stat(native.constData(), &st) != 0)
        return unusable(errno == ENOENT ? QStringLiteral("a link to nothing") : errnoText(errno));
    if (!S_ISREG(st.st_mode))
        return unusable(kindOf(st.st_mode));
    // The size from stat is only a first guess, because the file can change before it is read; the
    // read loop applies the limit again.
    if (st.st_size > maxBytes)
        return unusable(tooLarge(maxBytes));

    // O_NONBLOCK: whatever was swapped in since the look, opening returns.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return unusable(errnoText(errno));
    ReadResult result;
    if (::fstat(fd, &st) != 0) {
        result = unusable(errnoText(errno));
    } else if (!S_ISREG(st.st_mode)) {
        result = unusable(kindOf(st.st_mode));
    } else {
        // One byte more than allowed tells a file that grew past the limit.
        QByteArray data(qsizetype(std::min<qint64>(st.st_size, maxBytes) + 1), Qt::Uninitialized);
        qsizetype filled = 0;
        for (;;) {
            // Example: st_size 100 and maxBytes 1000 give a 101-byte buffer. A file still 100
            // bytes long reaches end of file at 100; one that grew fills all 101 bytes and the
            // buffer is enlarged.
            if (filled == data.size()) {
                if (data.size() > maxBytes)
                    break;
                // Doubles the buffer but never past maxBytes + 1. With maxBytes 1000 it goes 101,
                // 202, 404, 808, 1001; once that last byte fills, the check above ends the loop
                // and the file is refused as too large.
                data.resize(std::min<qsizetype>(data.size() * 2, qsizetype(maxBytes) + 1));
            }
            const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
            // A read cut short by a signal is retried without counting anything.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = unusable(errnoText(errno));
                break;
            }
            // Zero bytes means end of file.
            if (n == 0)
                break;
            filled += n;
        }
        if (result.status != ReadResult::Status::Unusable) {
            // Drops the unused tail of the buffer, so the size now counts the bytes actually read.
            data.truncate(filled);
            if (data.size() > maxBytes)
                result = unusable(tooLarge(maxBytes));
            else
                result = {ReadResult::Status::Read, data, {}};
        }
    }
    ::close(fd);
    return result;
}

bool occupied(const QString &path)
{
    struct stat st {
    };
    // lstat succeeds for any entry, a dangling link included, because the link is not followed.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isPlainFile(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString moveAside(const QString &path, const QString &suffix)
{
    QString target = path + suffix;
    // Example: if x.bak and x.bak-2 are both taken, the target becomes x.bak-3.
    for (int n = 2; occupied(target); ++n)
        target = path + suffix + u'-' + QString::number(n);
    // rename(2) moves the entry itself: a link, not what it points to.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        return {};
    return target;
}

} // namespace lumadeck::regularfile
