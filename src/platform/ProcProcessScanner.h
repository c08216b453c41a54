#pragma once

#include "core/MonotonicClock.h"
#include "platform/ProcessSource.h"
#include "platform/ReadBuffer.h"
#include "platform/UniqueFd.h"

#include <QString>

#include <chrono>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace lumadeck {

struct ProcessScannerOptions {
    QString procRoot = QStringLiteral("/proc");
    MonotonicClock clock;    // empty: steadyClock()
    long ticksPerSecond = 0; // 0: sysconf(_SC_CLK_TCK)
    long pageSize = 0;       // 0: sysconf(_SC_PAGESIZE)
};

// Both process lists from one pass over <procRoot>: for every process,
// <pid>/stat gives the name, the processor time used so far (utime + stime,
// in clock ticks) and the resident pages. One file a process rather than
// also opening <pid>/statm: generating these files in the kernel is most of
// the scan's cost. A process's
// share is its tick delta over the clock ticks that passed on the monotonic
// clock between two scans. Files are opened relative to the open /proc
// directory and read into one buffer. Processes that end during the scan
// (their files vanish or cannot be read) are skipped without a message.
// See https://docs.kernel.org/filesystems/proc.html ("Process-Specific
// Subdirectories") and proc_pid_stat(5).
class ProcProcessScanner final : public ProcessSource
{
    Q_DISABLE_COPY_MOVE(ProcProcessScanner)

public:
    using Options = ProcessScannerOptions;

    // Calls within this time of the previous scan return that scan again.
    static constexpr std::chrono::milliseconds minimumInterval{250};

    explicit ProcProcessScanner(Options options = {});
    ~ProcProcessScanner() override;

    ProcessSnapshot scan() override;

    // What the scanner takes from one stat line.
    struct StatFields {
        std::string_view name;     // points into the parsed text
        quint64 cpuTicks = 0;      // utime + stime
        quint64 startTime = 0;     // ticks after boot; tells a reused pid apart
        quint64 residentPages = 0; // rss; a negative count reads as 0
    };
    // "pid (name) state ppid ...": the name runs from the first "(" to the
    // LAST ")", since the name itself may contain ")" and spaces. Empty when
    // the line is malformed or ends before rss.
    static std::optional<StatFields> parseStat(std::string_view statText);

private:
    struct Previous {
        quint64 cpuTicks = 0;
        quint64 startTime = 0;
        quint32 generation = 0;
    };
    struct DirCloser {
        void operator()(DIR *dir) const;
    };

    bool openProc();

    Options m_options;
    std::unique_ptr<DIR, DirCloser> m_dir;
    ReadBuffer m_buffer;
    std::unordered_map<qint64, Previous> m_previous;
    quint32 m_generation = 0;
    std::optional<std::chrono::nanoseconds> m_lastScanTime;
    ProcessSnapshot m_last;
    bool m_failing = false;
};

} // namespace lumadeck
