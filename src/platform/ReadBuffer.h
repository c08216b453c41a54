#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <string_view>

namespace lumadeck {

// One reusable buffer for reading /proc and sysfs files. Those files report a
// size of 0 (stat and QFile::size() say nothing about their length), so the
// only way to read one whole is to read until end of file; the buffer doubles
// when it fills and keeps its size for the next file.
class ReadBuffer final
{
    Q_DISABLE_COPY_MOVE(ReadBuffer)

public:
    // Files longer than this are not the small text files the readers expect;
    // reading one fails instead of growing without bound.
    static constexpr std::size_t maximumSize = 16 * 1024 * 1024;

    explicit ReadBuffer(std::size_t initialCapacity = 4096);

    // Reads fd from offset 0 to its end with pread, so a file that is kept
    // open is read afresh: the kernel regenerates /proc text for a read at
    // offset 0. Only a read that returns 0 ends the file: the kernel fills
    // one read of a /proc file with whole records up to about a page (one
    // pread(4096) of a 14 KB /proc/self/maps returns 3.9 KB), so a short read
    // says nothing about what follows. A pipe, which has no offsets, is read
    // from where it stands. False on a read error (errno is kept) or an
    // over-long file; the contents are then empty.
    bool readAll(int fd);

    std::string_view view() const { return {m_data.get(), m_size}; }
    std::size_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

} // namespace lumadeck
