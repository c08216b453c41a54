/*
 * Builds the production set of sources. The sampling thread is created first so that the power and
 * battery sources can be handed its pointer. The steady clock and the process-wide settings
 * instance complete the set; the settings are not owned.
 */
#include "stats/StatsSources.h"

#include "core/SettingsStore.h"
#include "platform/ProcCpuReader.h"
#include "platform/ProcMemoryReader.h"
#include "platform/ProcNetworkReader.h"
#include "platform/ProcProcessScanner.h"
#include "platform/SysfsPowerSource.h"
#include "platform/SystemBattery.h"

namespace lumadeck {

StatsSources StatsSources::system()
{
    StatsSources sources;
    sources.samplingThread = std::make_unique<SamplingThread>();
    sources.cpu = std::make_unique<ProcCpuReader>();
    sources.memory = std::make_unique<ProcMemoryReader>();
    sources.processes = std::make_unique<ProcProcessScanner>();
    sources.network = std::make_unique<ProcNetworkReader>();
    sources.power = std::make_unique<SysfsPowerSource>(sources.samplingThread.get());
    sources.battery = std::make_unique<SystemBattery>(sources.samplingThread.get());
    sources.clock = steadyClock();
    sources.settings = SettingsStore::instance();
    return sources;
}

} // namespace lumadeck
