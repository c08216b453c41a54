/*
 * Reads a whole descriptor into one growing heap block. It uses pread at the current fill level,
 * so each call starts at offset 0, and falls back to plain read for a pipe.
 */
#include "platform/ReadBuffer.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace lumadeck {

// Capacity is at least 64 bytes, so a requested capacity of 0 still gives a buffer that can
// double.
ReadBuffer::ReadBuffer(std::size_t initialCapacity)
    : m_data(new char[qMax<std::size_t>(initialCapacity, 64)])
    , m_capacity(qMax<std::size_t>(initialCapacity, 64))
{}

bool ReadBuffer::readAll(int fd)
{
    // Cleared first, so that any failure below leaves view() empty.
    m_size = 0;
    std::size_t used = 0;
    bool sequential = false;
    for (;;) {
        if (used == m_capacity) {
            if (m_capacity >= maximumSize) {
                errno = EFBIG;
                return false;
            }
            // Doubling from 4096 reaches 16 MiB after 12 steps; qMin caps a starting capacity that
            // is not a power of two.
            const std::size_t grown = qMin(m_capacity * 2, maximumSize);
            std::unique_ptr<char[]> bigger(new char[grown]);
            std::memcpy(bigger.get(), m_data.get(), used);
            m_data = std::move(bigger);
            m_capacity = grown;
        }
        const ssize_t n = sequential ? ::read(fd, m_data.get() + used, m_capacity - used)
                                     : ::pread(fd, m_data.get() + used, m_capacity - used, static_cast<off_t>(used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A pipe has no offsets; a freshly opened one is read from its
            // start anyway.
            if (errno == ESPIPE && !sequential && used == 0) {
                sequential = true;
                continue;
            }
            return false;
        }
        if (n == 0)
            break;
        // The next read starts at this offset, so data already read is never requested twice.
        used += static_cast<std::size_t>(n);
    }
    m_size = used;
    return true;
}

} // namespace lumadeck
