/*
 * Reads whole files into a ReadBuffer, either through a descriptor ProcFile keeps open across
 * reads or through a one-shot openat below a directory descriptor.
 */
#include "platform/ProcFile.h"

#include "platform/ReadBuffer.h"

#include <cerrno>

#include <fcntl.h>

namespace lumadeck {

ProcFile::ProcFile(QByteArray path)
    : m_path(std::move(path))
{}

bool ProcFile::read(ReadBuffer &buffer)
{
    if (!m_fd.isValid()) {
        int fd;
        // The open is retried when a signal interrupts it.
        do {
            fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return false;
        m_fd.reset(fd);
    }
    if (buffer.readAll(m_fd.get()))
        return true;
    // errno is saved around closing the descriptor, so the caller still sees why the read failed.
    const int error = errno;
    m_fd.reset();
    errno = error;
    return false;
}

bool readFileAt(int dirFd, const char *relativePath, ReadBuffer &buffer)
{
    int fd;
    do {
        fd = ::openat(dirFd, relativePath, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Closes fd on every return path.
    const UniqueFd owner(fd);
    return buffer.readAll(fd);
}

} // namespace lumadeck
