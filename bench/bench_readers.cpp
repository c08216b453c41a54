// One sampling tick of the Stats page's readers (processor, memory, process
// scan, network, power) against MinimalReaders, the least code reading the
// same files, at the machine's own process count and with extra idle
// processes. See bench/README.md.
#include "bench_readers_minimal.h"

#include "platform/ProcCpuReader.h"
#include "platform/ProcMemoryReader.h"
#include "platform/ProcNetworkReader.h"
#include "platform/ProcProcessScanner.h"
#include "platform/SysfsPowerReader.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace lumadeck;

namespace {

// Power is read from a fixture laptop tree: this machine may have no
// battery, and the tick should include the power reader's work.
const QString sysfsRoot = QStringLiteral(LUMADECK_SOURCE_DIR "/tests/platform/fixtures/sysfs-laptop");
const char *const sysfsRootC = LUMADECK_SOURCE_DIR "/tests/platform/fixtures/sysfs-laptop";

// Idle children ("sleep") that make the process scan longer.
class IdleChildren final
{
public:
    ~IdleChildren() { resize(0); }

    void resize(std::size_t count)
    {
        while (m_pids.size() > count) {
            const pid_t pid = m_pids.back();
            m_pids.pop_back();
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        while (m_pids.size() < count) {
            char sleep[] = "sleep";
            char duration[] = "100000";
            char *argv[] = {sleep, duration, nullptr};
            pid_t pid = 0;
            if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) {
                std::perror("posix_spawnp sleep");
                std::exit(1);
            }
            m_pids.push_back(pid);
        }
    }

private:
    std::vector<pid_t> m_pids;
};

IdleChildren children;

// Processes listed in /proc now.
int pidCount()
{
    int count = 0;
    DIR *dir = ::opendir("/proc");
    while (const dirent *entry = dir ? ::readdir(dir) : nullptr)
        count += entry->d_name[0] >= '0' && entry->d_name[0] <= '9';
    if (dir)
        ::closedir(dir);
    return count;
}

// The clock the scanner sees moves 2 s per tick, as the panes' timers do,
// so every tick is a full scan with a measured interval.
std::chrono::nanoseconds fakeNow{std::chrono::hours(1)};

struct Readers {
    ProcCpuReader cpu;
    ProcMemoryReader memory;
    ProcProcessScanner scanner{ProcessScannerOptions{QStringLiteral("/proc"), [] { return fakeNow; }, 0, 0}};
    ProcNetworkReader network;
    SysfsPowerReader power{sysfsRoot};
};

} // namespace

// Out of line and unmangled, so that callgrind can count exactly these.
extern "C" __attribute__((noinline)) void readersTick(Readers *r)
{
    fakeNow += std::chrono::seconds(2);
    benchmark::DoNotOptimize(r->cpu.usageCPU());
    benchmark::DoNotOptimize(r->memory.memoryUsage());
    benchmark::DoNotOptimize(r->scanner.scan());
    benchmark::DoNotOptimize(r->network.interfaceCounters());
    benchmark::DoNotOptimize(r->power.powerStatus());
}

extern "C" __attribute__((noinline)) void minimalTick(MinimalReaders *m)
{
    benchmark::DoNotOptimize(&m->tick(200.0));
}

namespace {

void BM_ReadersTick(benchmark::State &state)
{
    children.resize(std::size_t(state.range(0)));
    Readers readers;
    readersTick(&readers);
    for (auto _ : state)
        readersTick(&readers);
    state.counters["pids"] = double(pidCount());
}

void BM_MinimalTick(benchmark::State &state)
{
    children.resize(std::size_t(state.range(0)));
    MinimalReaders minimal("/proc", sysfsRootC);
    minimalTick(&minimal);
    for (auto _ : state)
        minimalTick(&minimal);
    state.counters["pids"] = double(pidCount());
}

// Both variants at one process count before the next count, so that each
// pair sees the same machine.
BENCHMARK(BM_ReadersTick)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimalTick)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadersTick)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimalTick)->Arg(500)->Unit(benchmark::kMicrosecond);

// --ticks=<readers|minimal>,<extra processes>,<count>: runs that many ticks
// and nothing else, for valgrind --tool=callgrind --toggle-collect=...
int runTicks(const char *option)
{
    char which[16] = {};
    int extra = 0;
    int count = 0;
    if (std::sscanf(option, "%15[a-z],%d,%d", which, &extra, &count) != 3 || extra < 0 || count <= 0) {
        std::fprintf(stderr, "--ticks=<readers|minimal>,<extra processes>,<count>\n");
        return 2;
    }
    children.resize(std::size_t(extra));
    if (std::strcmp(which, "readers") == 0) {
        auto readers = std::make_unique<Readers>();
        for (int i = 0; i <= count; ++i) // the first tick sets the baselines
            readersTick(readers.get());
    } else {
        auto minimal = std::make_unique<MinimalReaders>("/proc", sysfsRootC);
        for (int i = 0; i <= count; ++i)
            minimalTick(minimal.get());
    }
    children.resize(0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--ticks=", 8) == 0)
        return runTicks(argv[1] + 8);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    children.resize(0);
    return 0;
}
