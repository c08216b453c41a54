#include "platform/ProcNetworkReader.h"

#include "platform/ProcText.h"
#include "platform/StatsLog.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

namespace lumadeck {

namespace {

constexpr std::size_t maximumGroups = 4;

// Splits text at '|' into at most maximumGroups parts.
std::size_t splitGroups(std::string_view text, std::array<std::string_view, maximumGroups> &groups)
{
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < maximumGroups) {
        const std::size_t bar = text.find('|', start);
        groups[count++] = text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return count;
}

// Index of the word "bytes" among the blank-separated words of group, and
// the number of words in it.
void findBytes(std::string_view group, std::optional<std::size_t> &bytesIndex, std::size_t &words)
{
    words = 0;
    std::size_t pos = 0;
    for (;;) {
        proctext::skipBlanks(group, pos);
        const std::size_t start = pos;
        if (!proctext::skipField(group, pos))
            break;
        if (group.substr(start, pos - start) == "bytes" && !bytesIndex)
            bytesIndex = words;
        ++words;
    }
}

struct Columns {
    std::size_t received = 0;
    std::size_t sent = 0;
};

// The header is two lines:
//   Inter-|   Receive                            |  Transmit
//    face |bytes    packets errs drop fifo ...   |bytes    packets ...
// The first names the groups, the second their columns; a data line lists
// the columns of all groups after the interface name.
std::optional<Columns> findColumns(std::string_view groupLine, std::string_view columnLine)
{
    std::array<std::string_view, maximumGroups> names;
    std::array<std::string_view, maximumGroups> columns;
    const std::size_t nameCount = splitGroups(groupLine, names);
    const std::size_t columnCount = splitGroups(columnLine, columns);
    if (columnCount < 3 || nameCount != columnCount)
        return std::nullopt;

    std::optional<std::size_t> received;
    std::optional<std::size_t> sent;
    std::size_t offset = 0;
    // Group 0 is the interface name.
    for (std::size_t g = 1; g < columnCount; ++g) {
        std::optional<std::size_t> bytes;
        std::size_t words = 0;
        findBytes(columns[g], bytes, words);
        const std::string_view name = proctext::trimmed(names[g]);
        if (bytes && name == "Receive" && !received)
            received = offset + *bytes;
        else if (bytes && name == "Transmit" && !sent)
            sent = offset + *bytes;
        offset += words;
    }
    if (!received || !sent)
        return std::nullopt;
    return Columns{*received, *sent};
}

} // namespace

ProcNetworkReader::ProcNetworkReader(const QString &procRoot)
    : m_file(QFile::encodeName(procRoot + u"/net/dev"))
    , m_buffer(4096)
{}

std::optional<QList<InterfaceCounters>> ProcNetworkReader::parse(std::string_view devText)
{
    std::size_t pos = 0;
    std::string_view groupLine;
    std::string_view columnLine;
    if (!proctext::nextLine(devText, pos, groupLine) || !proctext::nextLine(devText, pos, columnLine))
        return std::nullopt;
    const std::optional<Columns> columns = findColumns(groupLine, columnLine);
    if (!columns)
        return std::nullopt;

    QList<InterfaceCounters> list;
    std::string_view line;
    while (proctext::nextLine(devText, pos, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = proctext::trimmed(line.substr(0, colon));
        if (name.empty() || name == "lo")
            continue;

        InterfaceCounters counters;
        counters.name = QString::fromUtf8(name.data(), qsizetype(name.size()));
        // Older kernels print a large first counter right after the colon,
        // without a blank.
        std::size_t valuePos = colon + 1;
        quint64 value = 0;
        for (std::size_t column = 0; proctext::takeUnsigned(line, valuePos, value); ++column) {
            if (column == columns->received)
                counters.receivedBytes = value;
            if (column == columns->sent)
                counters.sentBytes = value;
        }
        // A column that is not a number ends the line early: the counters
        // after it stay unknown.
        list.append(std::move(counters));
    }
    return list;
}

std::optional<QList<InterfaceCounters>> ProcNetworkReader::interfaceCounters()
{
    std::optional<QList<InterfaceCounters>> counters;
    if (m_file.read(m_buffer)) {
        counters = parse(m_buffer.view());
        if (!counters && !m_failing)
            qCWarning(lcStats,
                      "%s: header names no Receive and Transmit bytes columns; no network figures until it does",
                      m_file.path().constData());
    } else if (!m_failing) {
        qCWarning(lcStats, "%s: cannot read (%s); no network figures until it can be read", m_file.path().constData(),
                  std::strerror(errno));
    }
    m_failing = !counters;
    return counters;
}

} // namespace lumadeck
