#pragma once

#include <optional>

namespace lumadeck {

// Shares of processor time, in percent (0 to 100), spent in each state since
// the previous sample of the same source. They add up to 100. The load drawn
// by the CPU pane is system + user, or 100 - idle.
struct CpuUsage {
    double system = 0; // kernel work, interrupts and time stolen by a hypervisor
    double user = 0;
    double idle = 0; // idle, including time spent waiting for I/O
    double nice = 0; // user time of processes with a raised nice value
};

// Source of the CPU pane's load figures. Keep one per pane: each call
// measures against the previous call on the same object.
class CpuUsageSource
{
public:
    virtual ~CpuUsageSource() = default;

    // The shares since the previous call. Empty when no sample can be taken:
    // on the first call (it only records the starting point), when the
    // counters cannot be read, or when no processor time passed since the
    // previous call. The pane then leaves its figures as they are.
    virtual std::optional<CpuUsage> usageCPU() = 0;
};

} // namespace lumadeck
