#pragma once

#include "core/MonotonicClock.h"
#include "platform/Battery.h"
#include "platform/CpuUsageSource.h"
#include "platform/MemorySource.h"
#include "platform/NetworkCounterSource.h"
#include "platform/PowerSource.h"
#include "platform/ProcessSource.h"
#include "platform/SamplingThread.h"

#include <memory>

namespace lumadeck {

class SettingsStore;

// Everything the Stats page reads the machine through. The page owns the
// sources for its whole life; tests hand it fakes.
struct StatsSources {
    // Where the sources that may block read; first, so that it goes last.
    std::unique_ptr<SamplingThread> samplingThread;
    std::unique_ptr<CpuUsageSource> cpu;
    std::unique_ptr<MemorySource> memory;
    // One scan feeds both process lists.
    std::unique_ptr<ProcessSource> processes;
    std::unique_ptr<NetworkCounterSource> network;
    std::unique_ptr<PowerSource> power;
    std::unique_ptr<Battery> battery;
    // Times the network readings.
    MonotonicClock clock;
    // Not owned.
    SettingsStore *settings = nullptr;

    // The Linux readers over /proc, /sys and the system bus, and the
    // process-wide settings.
    static StatsSources system();
};

} // namespace lumadeck
