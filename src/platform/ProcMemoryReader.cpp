/*
 * Parses the meminfo text into a MemoryUsage. Each line's key before the colon is looked up in
 * keys, whose field gives its slot in values and seen. memoryUsage reads the file into m_buffer,
 * hands it to parse and, through m_failing, warns only once per run of failures.
 */
#include "platform/ProcMemoryReader.h"

#include "platform/ProcText.h"
#include "platform/StatsLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace lumadeck {

namespace {

// Slots of values and seen; each keys entry maps one meminfo name to one of them.
enum Field {
    Total,
    Free,
    Available,
    Cached,
    Active,
    Inactive,
    Unevictable,
    SUnreclaim,
    KernelStack,
    PageTables,
    Zswap
};

struct Key {
    std::string_view name;
    Field field;
};

constexpr Key keys[] = {
    {"MemTotal", Total},          {"MemFree", Free},          {"MemAvailable", Available},
    {"Cached", Cached},           {"Active", Active},         {"Inactive", Inactive},
    {"Unevictable", Unevictable}, {"SUnreclaim", SUnreclaim}, {"KernelStack", KernelStack},
    {"PageTables", PageTables},   {"Zswap", Zswap},
};

} // namespace

ProcMemoryReader::ProcMemoryReader(const QString &procRoot)
    : m_file(QFile::encodeName(procRoot + u"/meminfo"))
    , m_buffer(8192)
{}

std::optional<MemoryUsage> ProcMemoryReader::parse(std::string_view meminfoText)
{
    quint64 values[std::size(keys)] = {};
    bool seen[std::size(keys)] = {};

    std::size_t pos = 0;
    std::string_view line;
    while (proctext::nextLine(meminfoText, pos, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, colon);
        // Linear search over the eleven keys; a line whose key matches none is skipped. A valid
        // key that appears twice keeps the later value.
        for (const Key &key : keys) {
            if (key.name != name)
                continue;
            std::size_t valuePos = colon + 1;
            quint64 value = 0;
            if (!proctext::takeUnsigned(line, valuePos, value))
                break;
            // Sizes are in kibibytes; a line without the unit is a count and
            // none of ours is one, so it is ignored.
            if (proctext::trimmed(line.substr(valuePos)) != "kB")
                break;
            // Kibibytes become bytes by a shift of 10: "MemTotal: 16384 kB" gives 16777216. A
            // value too large to shift saturates at the maximum instead of losing its top bits.
            values[key.field] = value > (~quint64(0) >> 10) ? ~quint64(0) : value << 10;
            seen[key.field] = true;
            break;
        }
    }
    // A missing or zero total is rejected, so a returned usage never has a total of 0.
    if (!seen[Total] || values[Total] == 0)
        return std::nullopt;

    MemoryUsage usage;
    usage.total = values[Total];
    usage.free = values[Free];
    usage.active = values[Active];
    usage.inactive = values[Inactive];
    // Saturating, so absurd values cannot wrap around to small ones.
    const auto add = [](quint64 a, quint64 b) { return a > ~quint64(0) - b ? ~quint64(0) : a + b; };
    // Wired memory is the sum of unevictable memory, unreclaimable slab, kernel stacks and page
    // tables.
    usage.wired = add(add(values[Unevictable], values[SUnreclaim]), add(values[KernelStack], values[PageTables]));
    usage.compressed = values[Zswap];
    usage.cached = values[Cached];
    // Without a MemAvailable line, available is left as MemoryUsage initialises it.
    if (seen[Available])
        usage.available = values[Available];
    return usage;
}

std::optional<MemoryUsage> ProcMemoryReader::memoryUsage()
{
    std::optional<MemoryUsage> usage;
    if (m_file.read(m_buffer)) {
        usage = parse(m_buffer.view());
        if (!usage && !m_failing)
            qCWarning(lcStats, "%s: no MemTotal line; no memory figures until it has one", m_file.path().constData());
    } else if (!m_failing) {
        qCWarning(lcStats, "%s: cannot read (%s); no memory figures until it can be read", m_file.path().constData(),
                  std::strerror(errno));
    }
    // Set after the warnings, so they fire only on the first of consecutive failures.
    m_failing = !usage;
    return usage;
}

} // namespace lumadeck
