#pragma once

#include "platform/CpuUsageSource.h"
#include "platform/MemorySource.h"
#include "platform/MonotonicClock.h"
#include "platform/ProcessSource.h"
#include "stats/NetworkRateMeter.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumadeck {

class SettingsStore;

// Everything the Stats page reads the machine through. The page owns the
// sources for its whole life; tests hand it fakes.
struct StatsSources {
    std::unique_ptr<CpuUsageSource> cpu;
    std::unique_ptr<MemorySource> memory;
    // One scan feeds both process lists.
    std::unique_ptr<ProcessSource> processes;
    // Per-interface byte counters, loopback left out; nullopt when they
    // cannot be read.
    std::function<std::optional<QList<NetworkRateMeter::Counter>>()> networkCounters;
    MonotonicClock clock;
    // Not owned.
    SettingsStore *settings = nullptr;

    // The Linux readers over /proc and /sys, and the process-wide settings.
    static StatsSources system();
};

} // namespace lumadeck
