/*
 * The yardstick of bench/stats_idle.py --compare: the least a program can do
 * to show the Stats page's figures every 2 seconds. Each time it opens, reads
 * to the end and closes /proc/stat (processor load), /proc/meminfo (memory
 * use), /proc/net/dev (received and sent bytes over every interface but
 * loopback) and /proc/<pid>/stat of every process (the four busiest and the
 * four largest), parses only the fields it needs and prints one line.
 *
 *   bench_minimal_reader [interval-seconds]
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Shared by every read: read_file fills it and each parser works on it before the next read
   overwrites it, with one byte kept for the terminating zero. */
static char buffer[1 << 16];

/* Reads path (relative to dir) to its end: the kernel hands out /proc files
 * about a page at a time. */
static long read_file(int dir, const char *path)
{
    /* dir is the /proc descriptor opened in main, so "stat" and "123/stat" resolve under it. */
    int fd = openat(dir, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t used = 0;
    ssize_t n;
    /* Loops because each read returns only part of the file; it stops at end of file, on an error
       or when the buffer is full, so longer files are cut at 65535 bytes. */
    while (used < sizeof buffer - 1 && (n = read(fd, buffer + used, sizeof buffer - 1 - used)) > 0)
        used += (size_t)n;
    close(fd);
    buffer[used] = 0;
    return (long)used;
}

/* Skips leading spaces, parses a decimal number and moves *p past it; with no digits strtoull
   leaves *p where it was and returns 0. */
static uint64_t field(const char **p)
{
    while (**p == ' ')
        ++*p;
    uint64_t v = strtoull(*p, (char **)p, 10);
    return v;
}

/* Moves past the given number of space-separated fields, stopping at the string's end. */
static void skip(const char **p, int fields)
{
    while (fields-- > 0) {
        while (**p == ' ')
            ++*p;
        while (**p && **p != ' ')
            ++*p;
    }
}

/* A key of -1 marks an empty place; names longer than 19 characters are cut. */
struct top {
    double key;
    char name[20];
};

/* Keeps the four highest keys in descending order: at walks up from the end past every smaller
   key. With keys {9,5,3,-1} and key 4, at ends at 2, 3 moves to the last place, -1 drops out and 4
   takes place 2. A key not above the fourth returns at once, and ties keep the earlier entry
   ahead. */
static void offer(struct top *list, double key, const char *name, size_t length)
{
    int at = 4;
    while (at > 0 && key > list[at - 1].key)
        --at;
    if (at == 4)
        return;
    memmove(list + at + 1, list + at, sizeof *list * (size_t)(3 - at));
    list[at].key = key;
    if (length >= sizeof list[at].name)
        length = sizeof list[at].name - 1;
    memcpy(list[at].name, name, length);
    list[at].name[length] = 0;
}

/* Processor times by pid, open addressing: each scan fills a fresh table
 * and looks up the previous one, so ended processes drop out. */
#define SLOTS 16384
struct times {
    long pid;
    uint64_t ticks, start;
};
static struct times tables[2][SLOTS];

/* Probes one slot at a time from pid mod SLOTS and returns the slot holding pid or the first empty
   one (pid 0) where it belongs; pid 16390 starts at slot 6. */
static struct times *slot_of(struct times *table, long pid)
{
    unsigned slot = (unsigned)pid % SLOTS;
    while (table[slot].pid && table[slot].pid != pid)
        slot = (slot + 1) % SLOTS;
    return &table[slot];
}

/* Cleared by the SIGTERM and SIGINT handler, which ends the loop after the current pass. */
static int running = 1;
static void stop(int signal)
{
    (void)signal;
    running = 0;
}

int main(int argc, char **argv)
{
    const double interval = argc > 1 ? atof(argv[1]) : 2.0;
    /* hz turns process ticks into seconds and page turns resident pages into bytes. */
    const long hz = sysconf(_SC_CLK_TCK), page = sysconf(_SC_PAGESIZE);
    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    /* fdopendir takes over the descriptor it is given, so it gets a duplicate and proc stays open
       for openat. */
    DIR *dir = fdopendir(dup(proc));
    if (proc < 0 || !dir)
        return 1;
    uint64_t last_busy = 0, last_total = 0, last_rx = 0, last_tx = 0;
    /* previous holds the last scan's ticks by pid; current is cleared and refilled, then the two
       are swapped. */
    struct times *previous = tables[0], *current = tables[1];
    struct timespec next, last = {0, 0};
    clock_gettime(CLOCK_MONOTONIC, &next);

    while (running) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        /* Zero on the first pass, which leaves the rates and per-process shares, needing two
           readings, at 0. */
        const double elapsed = last.tv_sec ? (double)(now.tv_sec - last.tv_sec) + (now.tv_nsec - last.tv_nsec) / 1e9 : 0;
        last = now;

        /* Processor: user nice system idle iowait irq softirq steal. */
        double load = 0;
        if (read_file(proc, "stat") > 0) {
            /* Skips "cpu" to the first counter of the summed line. */
            const char *p = buffer + 3;
            uint64_t v[8];
            for (int i = 0; i < 8; ++i)
                v[i] = field(&p);
            /* iowait counts as idle; load is the busy share of the ticks since the last reading,
               so busy rising by 30 while total rises by 200 gives 15%. */
            const uint64_t idle = v[3] + v[4], total = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
            if (total > last_total)
                load = 100.0 * (double)((total - idle) - last_busy) / (double)(total - last_total);
            last_busy = total - idle;
            last_total = total;
        }

        /* Memory. */
        uint64_t mem_total = 0, mem_available = 0;
        if (read_file(proc, "meminfo") > 0) {
            /* The values are in kB; 9 and 13 are the lengths of the two labels. */
            const char *p = strstr(buffer, "MemTotal:"), *q = strstr(buffer, "MemAvailable:");
            if (p) {
                p += 9;
                mem_total = field(&p);
            }
            if (q) {
                q += 13;
                mem_available = field(&q);
            }
        }

        /* Network: bytes received (first column) and sent (ninth). */
        uint64_t rx = 0, tx = 0;
        if (read_file(proc, "net/dev") > 0) {
            /* Skips the two header lines. */
            const char *line = strchr(buffer, '\n');
            line = line ? strchr(line + 1, '\n') : NULL;
            while (line && *++line) {
                const char *colon = strchr(line, ':');
                if (!colon)
                    break;
                const char *name = line;
                while (*name == ' ')
                    ++name;
                const char *p = colon + 1;
                const uint64_t received = field(&p);
                /* Passes the seven other receive columns to reach the sent byte count. */
                skip(&p, 7);
                const uint64_t sent = field(&p);
                if (!(colon - name == 2 && name[0] == 'l' && name[1] == 'o')) {
                    rx += received;
                    tx += sent;
                }
                line = strchr(p, '\n');
            }
        }
        /* Bytes per second; a total that fell, as when an interface goes away, gives 0 rather than
           a wrapped difference. */
        const double down = elapsed > 0 && rx >= last_rx ? (double)(rx - last_rx) / elapsed : 0;
        const double up = elapsed > 0 && tx >= last_tx ? (double)(tx - last_tx) / elapsed : 0;
        last_rx = rx;
        last_tx = tx;

        /* Processes. */
        struct top by_cpu[4] = {{-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}};
        struct top by_memory[4] = {{-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}};
        memset(current, 0, sizeof tables[0]);
        rewinddir(dir);
        struct dirent *entry;
        char path[300];
        while ((entry = readdir(dir))) {
            if (!isdigit((unsigned char)entry->d_name[0]))
                continue;
            snprintf(path, sizeof path, "%s/stat", entry->d_name);
            if (read_file(proc, path) <= 0)
                continue;
            /* The last ')' ends the name, since a name may itself hold parentheses or spaces. */
            const char *open = strchr(buffer, '('), *close = strrchr(buffer, ')');
            if (!open || !close)
                continue;
            const char *p = close + 1;
            /* Passes from the state field to utime, then from cutime to starttime, then vsize to
               rss. */
            skip(&p, 11);
            const uint64_t ticks = field(&p) + field(&p);
            skip(&p, 6);
            const uint64_t start = field(&p);
            skip(&p, 1);
            const uint64_t rss = field(&p);
            const long pid = atol(entry->d_name);
            const struct times *before = slot_of(previous, pid);
            /* A matching start time proves the pid was not reused. The share is percent of one
               processor: 50 ticks over 2 s at hz 100 gives 25. */
            if (before->pid == pid && before->start == start && elapsed > 0)
                offer(by_cpu, (double)(ticks - before->ticks) * 100.0 / (elapsed * (double)hz), open + 1,
                      (size_t)(close - open - 1));
            *slot_of(current, pid) = (struct times){pid, ticks, start};
            offer(by_memory, (double)(rss * (uint64_t)page), open + 1, (size_t)(close - open - 1));
        }
        struct times *swap = previous;
        previous = current;
        current = swap;

        printf("%.0f%% %.0f%% %.0f %.0f | %s %.1f %s %.1f %s %.1f %s %.1f | %s %s %s %s\n", load,
               mem_total ? 100.0 - 100.0 * (double)mem_available / (double)mem_total : 0.0, down, up, by_cpu[0].name,
               by_cpu[0].key, by_cpu[1].name, by_cpu[1].key, by_cpu[2].name, by_cpu[2].key, by_cpu[3].name,
               by_cpu[3].key, by_memory[0].name, by_memory[1].name, by_memory[2].name, by_memory[3].name);
        fflush(stdout);

        /* Advanced from the previous target rather than from now, so reading time does not drift
           the cadence; 1.5 adds 1 s and 500000000 ns. */
        next.tv_sec += (time_t)interval;
        next.tv_nsec += (long)((interval - (double)(time_t)interval) * 1e9);
        if (next.tv_nsec >= 1000000000L) {
            next.tv_sec += 1;
            next.tv_nsec -= 1000000000L;
        }
        /* Any failed sleep, such as one interrupted by a signal, is retried until running clears. */
        while (running && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) != 0) {
        }
    }
    return 0;
}
