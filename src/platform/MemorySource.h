#pragma once

#include <QtGlobal>

#include <optional>

namespace lumadeck {

// Memory figures in bytes.
struct MemoryUsage {
    quint64 total = 0;      // physical memory usable by the system
    quint64 free = 0;       // not used at all
    quint64 active = 0;     // recently used, kept in memory
    quint64 inactive = 0;   // not recently used: the first to be reclaimed
    quint64 wired = 0;      // cannot be paged out: unevictable pages, kernel slabs, stacks and page tables
    quint64 compressed = 0; // held compressed in memory (zswap); 0 without zswap
    quint64 cached = 0;     // file contents kept in the page cache
    // Estimate of what can be given to new work without swapping; empty when
    // the kernel does not report it.
    std::optional<quint64> available;

    // The system-wide free-memory percentage, available / total x 100; the
    // memory pane's pressure is 100 minus it. Empty without an estimate.
    std::optional<double> freePercentage() const
    {
        if (!available || total == 0)
            return std::nullopt;
        return qMin(100.0, double(*available) * 100.0 / double(total));
    }
};

// Source of the memory pane's figures. Reading is cheap and has no state, so
// one source may serve several panes.
class MemorySource
{
public:
    virtual ~MemorySource() = default;

    // The current figures; empty when they cannot be read (the pane leaves
    // its figures as they are).
    virtual std::optional<MemoryUsage> memoryUsage() = 0;
};

} // namespace lumadeck
