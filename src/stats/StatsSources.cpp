#include "stats/StatsSources.h"

#include "app/SettingsStore.h"
#include "platform/ProcCpuReader.h"
#include "platform/ProcMemoryReader.h"
#include "platform/ProcProcessScanner.h"

namespace lumadeck {

StatsSources StatsSources::system()
{
    StatsSources sources;
    sources.cpu = std::make_unique<ProcCpuReader>();
    sources.memory = std::make_unique<ProcMemoryReader>();
    sources.processes = std::make_unique<ProcProcessScanner>();
    sources.networkCounters = [] { return std::optional<QList<NetworkRateMeter::Counter>>(); };
    sources.clock = steadyClock();
    sources.settings = SettingsStore::instance();
    return sources;
}

} // namespace lumadeck
