/*
 * Turns the aggregate processor counters of the stat file into percentage shares between
 * successive calls. usageCPU reads the file into m_buffer, parseTicks folds its first line into
 * four counters, and shares compares them with the counters kept from the previous call. The first
 * successful call therefore only stores counters and returns empty. m_failing makes a failure warn
 * once, until a read succeeds again.
 */
#include "platform/ProcCpuReader.h"

#include "platform/ProcText.h"
#include "platform/StatsLog.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

namespace lumadeck {

ProcCpuReader::ProcCpuReader(const QString &procRoot)
    : m_file(QFile::encodeName(procRoot + u"/stat"))
    , m_buffer(8192)
{}

std::optional<CpuTicks> ProcCpuReader::parseTicks(std::string_view statText)
{
    std::size_t pos = 0;
    std::string_view line;
    if (!proctext::nextLine(statText, pos, line))
        return std::nullopt;
    // "cpu" must be followed by a blank, so a per-processor line such as "cpu0" is refused.
    if (line.size() < 4 || line.substr(0, 3) != "cpu" || (line[3] != ' ' && line[3] != '\t'))
        return std::nullopt;

    // user nice system idle iowait irq softirq steal
    std::array<quint64, 8> v{};
    std::size_t count = 0;
    std::size_t linePos = 3;
    // Columns the kernel does not print stay 0 in v, so with only four columns irq, softirq and
    // steal add nothing.
    while (count < v.size() && proctext::takeUnsigned(line, linePos, v[count]))
        ++count;
    if (count < 4)
        return std::nullopt;

    CpuTicks ticks;
    ticks.user = v[0];
    ticks.nice = v[1];
    ticks.system = v[2] + v[5] + v[6] + v[7];
    ticks.idle = v[3] + v[4];
    return ticks;
}

std::optional<CpuUsage> ProcCpuReader::shares(const CpuTicks &previous, const CpuTicks &current)
{
    const auto delta = [](quint64 before, quint64 after) { return after > before ? double(after - before) : 0.0; };
    const double user = delta(previous.user, current.user);
    const double nice = delta(previous.nice, current.nice);
    const double system = delta(previous.system, current.system);
    const double idle = delta(previous.idle, current.idle);
    const double total = user + nice + system + idle;
    if (total <= 0)
        return std::nullopt;
    // Example: deltas of user 100, nice 0, system 50 and idle 850 give a total of 1000 and shares
    // of system 5, user 10, idle 85 and nice 0.
    return CpuUsage{system * 100 / total, user * 100 / total, idle * 100 / total, nice * 100 / total};
}

std::optional<CpuUsage> ProcCpuReader::usageCPU()
{
    std::optional<CpuTicks> ticks;
    if (m_file.read(m_buffer)) {
        ticks = parseTicks(m_buffer.view());
        if (!ticks && !m_failing)
            qCWarning(lcStats, "%s: no processor counters in the first line; no CPU figures until it has them",
                      m_file.path().constData());
    } else if (!m_failing) {
        qCWarning(lcStats, "%s: cannot read (%s); no CPU figures until it can be read", m_file.path().constData(),
                  std::strerror(errno));
    }
    m_failing = !ticks;
    if (!ticks)
        return std::nullopt;

    std::optional<CpuUsage> usage;
    if (m_previous)
        usage = shares(*m_previous, *ticks);
    // Stored even when shares gave nothing, so the next call measures from this reading.
    m_previous = ticks;
    return usage;
}

} // namespace lumadeck
