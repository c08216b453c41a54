// Feeds arbitrary bytes to the readers of /proc/stat, /proc/meminfo,
// /proc/net/dev and /proc/<pid>/stat, and to the address lookup's reply
// reader. /proc is the kernel's, but a fixture tree, a container's procfs or
// a hostile service's reply is not: besides the sanitizers' checks, every
// figure that comes out must be one the panes can show.

#include "FuzzCheck.h"

#include "platform/ProcCpuReader.h"
#include "platform/ProcMemoryReader.h"
#include "platform/ProcNetworkReader.h"
#include "platform/ProcProcessScanner.h"
#include "stats/PublicIPLookup.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <string_view>

using namespace lumadeck;

namespace {

bool isShare(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= 100.0;
}

void checkCpu(std::string_view text)
{
    // Two readings: the first half against the second.
    const std::string_view first = text.substr(0, text.size() / 2);
    const std::string_view second = text.substr(text.size() / 2);
    const std::optional<CpuTicks> before = ProcCpuReader::parseTicks(first);
    const std::optional<CpuTicks> after = ProcCpuReader::parseTicks(second);
    if (!before || !after)
        return;
    if (const std::optional<CpuUsage> usage = ProcCpuReader::shares(*before, *after)) {
        FUZZ_CHECK(isShare(usage->user) && isShare(usage->system) && isShare(usage->idle) && isShare(usage->nice));
        FUZZ_CHECK(std::abs(usage->user + usage->system + usage->idle + usage->nice - 100.0) < 1e-6);
    }
}

void checkProcessStat(std::string_view text)
{
    const std::optional<ProcProcessScanner::StatFields> fields = ProcProcessScanner::parseStat(text);
    if (!fields)
        return;
    // The name is a view into the line, between its parentheses.
    FUZZ_CHECK(fields->name.data() >= text.data());
    FUZZ_CHECK(fields->name.data() + fields->name.size() <= text.data() + text.size());
}

void checkNetwork(std::string_view text)
{
    const std::optional<QList<InterfaceCounters>> interfaces = ProcNetworkReader::parse(text);
    if (!interfaces)
        return;
    for (const InterfaceCounters &counters : *interfaces) {
        FUZZ_CHECK(!counters.name.isEmpty());
        FUZZ_CHECK(counters.name != QLatin1StringView("lo"));
    }
}

void checkLookupReply(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return;
    const PublicIPInfo info = PublicIPInfo::fromJson(document.object());
    if (info.ip)
        FUZZ_CHECK(info.ip->size() <= PublicIPInfo::kMaxTextLength);
    // "City, Country" at most.
    FUZZ_CHECK(!info.location.isEmpty());
    FUZZ_CHECK(info.location.size() <= 2 * PublicIPInfo::kMaxTextLength + 2);
    if (info.latitude)
        FUZZ_CHECK(std::isfinite(*info.latitude));
    if (info.longitude)
        FUZZ_CHECK(std::isfinite(*info.longitude));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkCpu(text);
    checkProcessStat(text);
    checkNetwork(text);
    if (const std::optional<MemoryUsage> memory = ProcMemoryReader::parse(text)) {
        if (const std::optional<double> free = memory->freePercentage())
            FUZZ_CHECK(isShare(*free));
    }
    checkLookupReply(data, size);
    return 0;
}
