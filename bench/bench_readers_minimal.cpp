/*
 * Gathers the Stats figures straight from /proc and sysfs: each tick runs the CPU, memory,
 * process, network and power readers in that order, and each fills m_figures from text read into
 * the one shared m_buffer. Because the buffer is shared, each reader finishes parsing before the
 * next read overwrites it. The CPU reader keeps the last busy and total counters, and the process
 * scan keeps per-pid times tagged with a generation number, so values are taken as differences
 * between consecutive ticks.
 */
#include "bench_readers_minimal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Skips n blank-separated fields.
const char *skipFields(const char *p, int n)
{
    // Each round skips the blanks, then one field, and stops early at the terminating NUL; the
    // result points at the blank after the n-th field, which strtoull then skips.
    for (int i = 0; i < n; ++i) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    return p;
}

void offer(MinimalReaders::Top (&top)[4], double key, long pid, const char *name, std::size_t length)
{
    // top stays sorted by key from high to low, with the lower pid first on equal keys; at ends
    // where the new entry belongs, and 4 means it ranks below all four. Example: keys 9,5,3,1 and
    // new key 4 give at = 2; 3 moves to slot 3 and 1 drops out. Cleared slots hold key 0 and pid
    // 0, so an entry with key 0 never takes one.
    int at = 4;
    while (at > 0 && (key > top[at - 1].key || (key == top[at - 1].key && pid < top[at - 1].pid)))
        --at;
    if (at == 4)
        return;
    for (int i = 3; i > at; --i)
        top[i] = top[i - 1];
    top[at].key = key;
    top[at].pid = pid;
    // Names are cut to 63 characters so that the terminating NUL always fits.
    length = length < sizeof top[at].name - 1 ? length : sizeof top[at].name - 1;
    std::memcpy(top[at].name, name, length);
    top[at].name[length] = 0;
}

} // namespace

MinimalReaders::MinimalReaders(const char *procRoot, const char *sysfsRoot)
{
    const std::string proc(procRoot);
    // A file that fails to open leaves -1 here; readFixed then gets nothing from pread and returns
    // 0, so that reader skips its figures.
    m_stat = ::open((proc + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    m_meminfo = ::open((proc + "/meminfo").c_str(), O_RDONLY | O_CLOEXEC);
    m_netdev = ::open((proc + "/net/dev").c_str(), O_RDONLY | O_CLOEXEC);
    m_proc = ::opendir(procRoot);
    m_supplies = ::open((std::string(sysfsRoot) + "/class/power_supply").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_pageSize = ::sysconf(_SC_PAGESIZE);
    m_previous.reserve(1024);
}

MinimalReaders::~MinimalReaders()
{
    for (int fd : {m_stat, m_meminfo, m_netdev, m_supplies}) {
        if (fd >= 0)
            ::close(fd);
    }
    if (m_proc)
        ::closedir(m_proc);
}

// Reads until pread returns 0: the kernel hands out a /proc file about a
// page of whole records at a time.
long MinimalReaders::readFixed(int fd)
{
    // Reading at an explicit offset starts at 0 on each call without seeking the kept descriptor;
    // one byte is held back for the NUL, and a read that fails or returns 0 ends the loop.
    size_t used = 0;
    ssize_t n;
    while (used < sizeof m_buffer - 1 &&
           (n = ::pread(fd, m_buffer + used, sizeof m_buffer - 1 - used, off_t(used))) > 0)
        used += size_t(n);
    m_buffer[used] = 0;
    return long(used);
}

long MinimalReaders::readAt(int dirFd, const char *path)
{
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const long n = readFixed(fd);
    ::close(fd);
    return n;
}

const MinimalReaders::Figures &MinimalReaders::tick(double elapsedTicks)
{
    cpu();
    memory();
    processes(elapsedTicks);
    network();
    power();
    return m_figures;
}

void MinimalReaders::cpu()
{
    if (readFixed(m_stat) <= 0)
        return;
    // Skips the "cpu" label of the summary line; the eight counters are user, nice, system, idle,
    // iowait, irq, softirq and steal, and iowait counts as idle.
    char *p = m_buffer + 3;
    std::uint64_t v[8] = {};
    for (auto &value : v)
        value = std::strtoull(p, &p, 10);
    const std::uint64_t idle = v[3] + v[4];
    const std::uint64_t total = v[0] + v[1] + v[2] + v[5] + v[6] + v[7] + idle;
    const std::uint64_t busy = total - idle;
    // The share is taken from the differences to the last call. Example: busy 100 to 150 and total
    // 1000 to 1200 give 50 * 100 / 200 = 25. The first call compares against zero, and if total
    // has not grown, cpuBusy keeps its old value.
    if (total > m_lastTotal)
        m_figures.cpuBusy = double(busy - m_lastBusy) * 100.0 / double(total - m_lastTotal);
    m_lastBusy = busy;
    m_lastTotal = total;
}

void MinimalReaders::memory()
{
    if (readFixed(m_meminfo) <= 0)
        return;
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    for (char *line = m_buffer; line && *line;) {
        char *next = std::strchr(line, '\n');
        if (std::strncmp(line, "MemTotal:", 9) == 0)
            total = std::strtoull(line + 9, nullptr, 10);
        else if (std::strncmp(line, "MemAvailable:", 13) == 0)
            available = std::strtoull(line + 13, nullptr, 10);
        // The figures the panes show besides these cost one comparison each.
        else if (std::strncmp(line, "MemFree:", 8) == 0 || std::strncmp(line, "Active:", 7) == 0 ||
                 std::strncmp(line, "Inactive:", 9) == 0 || std::strncmp(line, "Cached:", 7) == 0 ||
                 std::strncmp(line, "Unevictable:", 12) == 0 || std::strncmp(line, "SUnreclaim:", 11) == 0 ||
                 std::strncmp(line, "KernelStack:", 12) == 0 || std::strncmp(line, "PageTables:", 11) == 0 ||
                 std::strncmp(line, "Zswap:", 6) == 0)
            std::strtoull(std::strchr(line, ':') + 1, nullptr, 10);
        line = next ? next + 1 : nullptr;
    }
    // Available memory is only reported when MemTotal was found.
    m_figures.memAvailable = total ? available : 0;
}

void MinimalReaders::processes(double elapsedTicks)
{
    // Entries seen in this scan get the new generation; the loop at the end erases the others, so
    // the table forgets processes that have exited.
    ++m_generation;
    for (auto &t : m_figures.byCpu)
        t = Top{};
    for (auto &t : m_figures.byMemory)
        t = Top{};
    ::rewinddir(m_proc);
    const int dirFd = ::dirfd(m_proc);
    char path[32];
    while (const dirent *entry = ::readdir(m_proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const std::size_t length = std::strlen(entry->d_name);
        const long pid = std::strtol(entry->d_name, nullptr, 10);
        std::memcpy(path, entry->d_name, length);
        std::memcpy(path + length, "/stat", 6);
        if (readAt(dirFd, path) <= 0)
            continue;
        // The name may hold spaces or ')', so the last ')' marks its end; 11 fields after it lie
        // utime and stime, 6 further starttime, and 1 further rss, in pages.
        const char *open = std::strchr(m_buffer, '(');
        const char *close = std::strrchr(m_buffer, ')');
        if (!open || !close)
            continue;
        char *q = const_cast<char *>(skipFields(close + 1, 11));
        const std::uint64_t ticks = std::strtoull(q, &q, 10) + std::strtoull(q, &q, 10);
        q = const_cast<char *>(skipFields(q, 6));
        const std::uint64_t start = std::strtoull(q, &q, 10);
        q = const_cast<char *>(skipFields(q, 1));
        const long long rss = std::strtoll(q, nullptr, 10);
        const std::uint64_t resident = rss > 0 ? std::uint64_t(rss) : 0;

        Previous &previous = m_previous[pid];
        // An entry with generation 0 was just created, so a process enters the CPU ranking only
        // from its second scan on, and only if its start time is unchanged, which rules out a
        // reused pid. Example: 50 ticks over 200 elapsed give 25.
        if (previous.generation != 0 && previous.start == start && elapsedTicks > 0) {
            const double share = double(ticks - previous.ticks) * 100.0 / elapsedTicks;
            offer(m_figures.byCpu, share, pid, open + 1, std::size_t(close - open - 1));
        }
        previous = {ticks, start, m_generation};
        offer(m_figures.byMemory, double(resident * std::uint64_t(m_pageSize)), pid, open + 1,
              std::size_t(close - open - 1));
    }
    for (auto it = m_previous.begin(); it != m_previous.end();)
        it = it->second.generation != m_generation ? m_previous.erase(it) : std::next(it);
}

void MinimalReaders::network()
{
    if (readFixed(m_netdev) <= 0)
        return;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    // The first two lines of net/dev are headers; each later line gives received bytes first after
    // the colon and sent bytes 8 fields on, and the loopback "lo" is left out of the totals.
    char *line = std::strchr(m_buffer, '\n');
    line = line ? std::strchr(line + 1, '\n') : nullptr;
    while (line && *++line) {
        char *colon = std::strchr(line, ':');
        if (!colon)
            break;
        char *name = line;
        while (*name == ' ')
            ++name;
        char *p = colon + 1;
        const std::uint64_t rx = std::strtoull(p, &p, 10);
        p = const_cast<char *>(skipFields(p, 7));
        const std::uint64_t tx = std::strtoull(p, &p, 10);
        if (!(colon - name == 2 && name[0] == 'l' && name[1] == 'o')) {
            received += rx;
            sent += tx;
        }
        line = std::strchr(p, '\n');
    }
    m_figures.received = received;
    m_figures.sent = sent;
}

void MinimalReaders::power()
{
    m_figures.watts = 0;
    // Opening "." on each call gives a fresh listing on a descriptor of its own, which closedir
    // then closes.
    const int listFd = ::openat(m_supplies, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir)
        return;
    char path[300];
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::snprintf(path, sizeof path, "%s/type", entry->d_name);
        // Only entries whose type is Battery count, and a missing present file counts as present.
        if (readAt(m_supplies, path) <= 0 || std::strncmp(m_buffer, "Battery", 7) != 0)
            continue;
        std::snprintf(path, sizeof path, "%s/present", entry->d_name);
        if (readAt(m_supplies, path) > 0 && m_buffer[0] == '0')
            continue;
        std::snprintf(path, sizeof path, "%s/power_now", entry->d_name);
        const double power = readAt(m_supplies, path) > 0 ? std::strtod(m_buffer, nullptr) : -1;
        std::snprintf(path, sizeof path, "%s/voltage_now", entry->d_name);
        const double voltage = readAt(m_supplies, path) > 0 ? std::strtod(m_buffer, nullptr) : -1;
        std::snprintf(path, sizeof path, "%s/current_now", entry->d_name);
        const double current = readAt(m_supplies, path) > 0 ? std::strtod(m_buffer, nullptr) : -1;
        std::snprintf(path, sizeof path, "%s/status", entry->d_name);
        readAt(m_supplies, path);
        // sysfs gives microwatts, microvolts and microamperes: 12,000,000 µV times 1,000,000 µA
        // divided by 1e12 is 12 W. Only the first battery found is read.
        if (power >= 0)
            m_figures.watts = power / 1e6;
        else if (voltage >= 0 && current >= 0)
            m_figures.watts = voltage * current / 1e12;
        break;
    }
    ::closedir(dir);
}
