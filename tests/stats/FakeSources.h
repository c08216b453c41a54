#pragma once

#include "platform/CpuUsageSource.h"
#include "platform/MemorySource.h"
#include "platform/ProcessSource.h"
#include "stats/NetworkRateMeter.h"

#include <chrono>
#include <deque>
#include <optional>

// Sources that answer what the test queued; with nothing queued they repeat
// their fallback.
namespace fakes {

class Cpu final : public lumadeck::CpuUsageSource
{
public:
    std::optional<lumadeck::CpuUsage> usageCPU() override
    {
        ++calls;
        if (queue.empty())
            return std::nullopt;
        auto next = queue.front();
        queue.pop_front();
        return next;
    }
    std::deque<std::optional<lumadeck::CpuUsage>> queue;
    int calls = 0;
};

class Memory final : public lumadeck::MemorySource
{
public:
    std::optional<lumadeck::MemoryUsage> memoryUsage() override { return current; }
    std::optional<lumadeck::MemoryUsage> current;
};

class Processes final : public lumadeck::ProcessSource
{
public:
    lumadeck::ProcessSnapshot scan() override
    {
        ++scans;
        return snapshot;
    }
    lumadeck::ProcessSnapshot snapshot;
    int scans = 0;
};

// Byte counters and a clock the test steps by hand.
struct Network {
    std::optional<QList<lumadeck::NetworkRateMeter::Counter>> counters = QList<lumadeck::NetworkRateMeter::Counter>{};
    std::chrono::nanoseconds now{std::chrono::seconds(1000)};
    int reads = 0;

    void set(quint64 received, quint64 sent)
    {
        counters = QList<lumadeck::NetworkRateMeter::Counter>{{QStringLiteral("eth0"), received, sent}};
    }
};

} // namespace fakes
