#pragma once

#include <cstdint>
#include <dirent.h>
#include <unordered_map>

// The yardstick for the system figure readers: the least code that gathers
// the same figures from the same files. The fixed files are kept open and
// re-read with pread, per-process files are opened relative to the /proc
// descriptor, and only the needed fields are parsed, with no allocation but
// the table of previous process times. It assumes the standard layouts.
class MinimalReaders final
{
public:
    struct Top {
        double key = 0;
        long pid = 0;
        char name[64] = {};
    };
    struct Figures {
        double cpuBusy = 0;
        std::uint64_t memAvailable = 0;
        Top byCpu[4];
        Top byMemory[4];
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        double watts = 0;
    };

    MinimalReaders(const char *procRoot, const char *sysfsRoot);
    ~MinimalReaders();
    MinimalReaders(const MinimalReaders &) = delete;
    MinimalReaders &operator=(const MinimalReaders &) = delete;

    // One sampling tick; elapsedTicks is the clock ticks since the last one.
    const Figures &tick(double elapsedTicks);

private:
    long readFixed(int fd);
    long readAt(int dirFd, const char *path);
    void cpu();
    void memory();
    void processes(double elapsedTicks);
    void network();
    void power();

    struct Previous {
        std::uint64_t ticks = 0;
        std::uint64_t start = 0;
        std::uint32_t generation = 0;
    };

    int m_stat = -1;
    int m_meminfo = -1;
    int m_netdev = -1;
    DIR *m_proc = nullptr;
    int m_supplies = -1;
    long m_pageSize = 4096;
    std::uint64_t m_lastBusy = 0;
    std::uint64_t m_lastTotal = 0;
    std::uint32_t m_generation = 0;
    std::unordered_map<long, Previous> m_previous;
    Figures m_figures;
    char m_buffer[65536];
};
