/*
 * Scans the process folders under procRoot and keeps the top processes by processor share and by
 * resident memory. scan throttles itself to minimumInterval, walks a cached directory stream, and
 * reads and parses each numeric entry's stat file into m_buffer. m_previous holds each pid's last
 * tick count and start time, so the next scan can turn the difference into a share. Two fixed-size
 * TopLists keep only the best listLength candidates. They copy names into their own storage,
 * because each parsed name points into m_buffer, which the next read overwrites.
 */
#include "platform/ProcProcessScanner.h"

#include "platform/ProcFile.h"
#include "platform/ProcText.h"
#include "platform/StatsLog.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace lumadeck {

namespace {

// Names are copied only for the processes that make a list. The kernel's
// names are short (16 bytes for programs, up to 64 for kernel workers); a
// longer one is cut.
constexpr std::size_t nameCapacity = 128;

// One list slot; key is the value it is ranked by, either the processor share or the resident
// bytes.
struct Candidate {
    double key = 0;
    qint64 pid = 0;
    double cpuPercent = 0;
    quint64 residentBytes = 0;
    std::size_t nameLength = 0;
    std::array<char, nameCapacity> name;
};

// The best listLength candidates seen so far, best first.
class TopList final
{
public:
    // A candidate is taken while slots are free, and otherwise only if it beats the last and worst
    // one.
    bool wants(double key, qint64 pid) const { return m_count < m_items.size() || better(key, pid, m_items.back()); }

    void offer(double key, qint64 pid, double cpuPercent, quint64 residentBytes, std::string_view name)
    {
        if (!wants(key, pid))
            return;
        // When the list is full, the worst slot is given up and the newcomer moves up from there.
        // Items shift down one place until the one above is at least as good.
        std::size_t at = m_count < m_items.size() ? m_count++ : m_items.size() - 1;
        while (at > 0 && better(key, pid, m_items[at - 1])) {
            m_items[at] = m_items[at - 1];
            --at;
        }
        Candidate &c = m_items[at];
        c.key = key;
        c.pid = pid;
        c.cpuPercent = cpuPercent;
        c.residentBytes = residentBytes;
        // Names longer than nameCapacity are cut; the copy is not terminated, and nameLength
        // bounds it.
        c.nameLength = qMin(name.size(), nameCapacity);
        std::memcpy(c.name.data(), name.data(), c.nameLength);
    }

    QList<ProcessFigure> figures() const
    {
        QList<ProcessFigure> list;
        list.reserve(qsizetype(m_count));
        for (std::size_t i = 0; i < m_count; ++i) {
            const Candidate &c = m_items[i];
            list.append(
                {c.pid, QString::fromUtf8(c.name.data(), qsizetype(c.nameLength)), c.cpuPercent, c.residentBytes});
        }
        return list;
    }

private:
    static bool better(double key, qint64 pid, const Candidate &than)
    {
        // A higher key ranks first; equal keys go by the lower pid, so ties keep the same order
        // from scan to scan.
        return key > than.key || (key == than.key && pid < than.pid);
    }

    std::array<Candidate, ProcessSnapshot::listLength> m_items;
    std::size_t m_count = 0;
};

} // namespace

void ProcProcessScanner::DirCloser::operator()(DIR *dir) const
{
    ::closedir(dir);
}

ProcProcessScanner::ProcProcessScanner(Options options)
    : m_options(std::move(options))
    , m_buffer(1024)
{
    // Fills in defaults for what Options leaves unset. sysconf returns -1 on failure, so qMax
    // keeps both values at least 1 for the division and multiplication in scan.
    if (!m_options.clock)
        m_options.clock = steadyClock();
    if (m_options.ticksPerSecond <= 0)
        m_options.ticksPerSecond = qMax(1L, ::sysconf(_SC_CLK_TCK));
    if (m_options.pageSize <= 0)
        m_options.pageSize = qMax(1L, ::sysconf(_SC_PAGESIZE));
    m_previous.reserve(1024);
}

ProcProcessScanner::~ProcProcessScanner() = default;

std::optional<ProcProcessScanner::StatFields> ProcProcessScanner::parseStat(std::string_view statText)
{
    // The name lies between the first '(' and the last ')', since a program's name may itself
    // contain parentheses and blanks.
    const std::size_t open = statText.find('(');
    // memrchr rather than rfind: the name is near the start of a long line.
    const void *last = ::memrchr(statText.data(), ')', statText.size());
    if (open == std::string_view::npos || !last)
        return std::nullopt;
    const auto close = std::size_t(static_cast<const char *>(last) - statText.data());
    if (close < open)
        return std::nullopt;

    StatFields fields;
    fields.name = statText.substr(open + 1, close - open - 1);
    // The fields after the name are numbered from 3 (state); utime and stime
    // are 14 and 15, starttime is 22, vsize 23 and rss 24.
    std::size_t pos = close + 1;
    // Skips fields 3 to 13.
    for (int field = 3; field < 14; ++field) {
        if (!proctext::skipField(statText, pos))
            return std::nullopt;
    }
    quint64 utime = 0;
    quint64 stime = 0;
    if (!proctext::takeUnsigned(statText, pos, utime) || !proctext::takeUnsigned(statText, pos, stime))
        return std::nullopt;
    for (int field = 16; field < 22; ++field) {
        if (!proctext::skipField(statText, pos))
            return std::nullopt;
    }
    if (!proctext::takeUnsigned(statText, pos, fields.startTime) || !proctext::skipField(statText, pos))
        return std::nullopt;
    // rss is signed in the kernel; a transiently negative count means none.
    qint64 rss = 0;
    if (!proctext::takeSigned(statText, pos, rss))
        return std::nullopt;
    fields.residentPages = rss > 0 ? quint64(rss) : 0;
    // Sum of user and system ticks, saturating instead of wrapping.
    fields.cpuTicks = utime > ~quint64(0) - stime ? ~quint64(0) : utime + stime;
    return fields;
}

bool ProcProcessScanner::openProc()
{
    // The stream stays open across scans; scan restarts it with rewinddir.
    if (m_dir)
        return true;
    const QByteArray path = QFile::encodeName(m_options.procRoot);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (!m_failing)
            qCWarning(lcStats, "%s: cannot open (%s); no process lists until it can be opened", path.constData(),
                      std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        m_failing = true;
        return false;
    }
    m_failing = false;
    m_dir.reset(dir);
    return true;
}

ProcessSnapshot ProcProcessScanner::scan()
{
    const std::chrono::nanoseconds now = m_options.clock();
    // Within minimumInterval of the last scan, the previous snapshot is returned. A clock that
    // went backwards, making now earlier, forces a fresh scan.
    if (m_lastScanTime && now - *m_lastScanTime < minimumInterval && now >= *m_lastScanTime)
        return m_last;
    // When the folder cannot be opened, the result is an empty snapshot, not the last one.
    if (!openProc())
        return {};

    double elapsedTicks = 0;
    // Example: 2 s since the last scan at 100 ticks per second gives 200 ticks, so a process that
    // used 50 ticks in that time shows 25 percent.
    if (m_lastScanTime)
        elapsedTicks = std::chrono::duration<double>(now - *m_lastScanTime).count() * double(m_options.ticksPerSecond);
    // The first scan has no interval, so no process gets a share and byCpu stays empty, while
    // byMemory is still filled.
    const bool measured = elapsedTicks > 0;
    const auto pageSize = static_cast<quint64>(m_options.pageSize);
    // Each pid seen in this pass is stamped with this generation; the sweep after the loop drops
    // the rest.
    ++m_generation;

    TopList byCpu;
    TopList byMemory;
    ::rewinddir(m_dir.get());
    const int dirFd = ::dirfd(m_dir.get());
    // "<pid>/stat" with a pid of at most 19 digits.
    char path[32];
    while (const dirent *entry = ::readdir(m_dir.get())) {
        const char *name = entry->d_name;
        std::size_t length = 0;
        qint64 pid = 0;
        // Only all-digit entry names are processes. At most 19 digits are read, and the check
        // below skips any longer or non-numeric name.
        while (length < 19 && name[length] >= '0' && name[length] <= '9') {
            pid = pid * 10 + (name[length] - '0');
            ++length;
        }
        if (length == 0 || name[length] != '\0')
            continue;
        std::memcpy(path, name, length);

        std::memcpy(path + length, "/stat", 6);
        // A process that exits between readdir and this read fails here and is skipped.
        if (!readFileAt(dirFd, path, m_buffer))
            continue;
        const std::optional<StatFields> stat = parseStat(m_buffer.view());
        if (!stat)
            continue;

        double cpuPercent = 0;
        bool hasShare = false;
        auto [it, inserted] = m_previous.try_emplace(pid);
        Previous &previous = it->second;
        // A share needs an earlier entry for the same pid with the same start time; a different
        // start time means a new process reused the pid. Counters that went backwards count as 0
        // ticks.
        if (!inserted && previous.startTime == stat->startTime && measured) {
            const quint64 used = stat->cpuTicks > previous.cpuTicks ? stat->cpuTicks - previous.cpuTicks : 0;
            cpuPercent = double(used) * 100.0 / elapsedTicks;
            hasShare = true;
        }
        // New and reused pids start from these counters, and the entry is marked as seen in this
        // pass.
        previous = {stat->cpuTicks, stat->startTime, m_generation};

        const quint64 residentPages = stat->residentPages;
        // Pages become bytes, saturating instead of wrapping on overflow.
        const quint64 residentBytes = residentPages > ~quint64(0) / pageSize ? ~quint64(0) : residentPages * pageSize;
        if (hasShare)
            byCpu.offer(cpuPercent, pid, cpuPercent, residentBytes, stat->name);
        byMemory.offer(double(residentBytes), pid, cpuPercent, residentBytes, stat->name);
    }

    // Drops the pids not seen in this pass, so m_previous holds only processes still listed.
    for (auto it = m_previous.begin(); it != m_previous.end();) {
        if (it->second.generation != m_generation)
            it = m_previous.erase(it);
        else
            ++it;
    }

    // Recorded only after a full pass; the throttle and the next elapsed time measure from it.
    m_lastScanTime = now;
    m_last.byCpu = byCpu.figures();
    m_last.byMemory = byMemory.figures();
    return m_last;
}

} // namespace lumadeck
