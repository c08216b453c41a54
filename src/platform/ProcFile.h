#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>

namespace lumadeck {

class ReadBuffer;

// A /proc or sysfs file that is sampled again and again (/proc/stat,
// /proc/meminfo, /proc/net/dev): opened once and re-read from offset 0 at
// each sample, which saves an open and a close per tick. A failed read closes
// it, so the next read opens it again.
class ProcFile final
{
    Q_DISABLE_COPY_MOVE(ProcFile)

public:
    explicit ProcFile(QByteArray path);

    // Reads the whole file into buffer. False when it cannot be opened or
    // read (errno tells why).
    bool read(ReadBuffer &buffer);
    const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
    UniqueFd m_fd;
};

// Opens relativePath below the directory dirFd, reads it whole into buffer
// and closes it. Used for the short-lived per-process files, so the path is
// resolved from an already open /proc instead of from the root each time.
bool readFileAt(int dirFd, const char *relativePath, ReadBuffer &buffer);

} // namespace lumadeck
