#pragma once

#include "platform/CpuUsageSource.h"
#include "platform/ProcFile.h"
#include "platform/ReadBuffer.h"

#include <QString>
#include <QtGlobal>

#include <string_view>

namespace lumadeck {

// Processor tick counters folded into the four states the pane shows.
struct CpuTicks {
    quint64 user = 0;
    quint64 nice = 0;
    quint64 system = 0;
    quint64 idle = 0;
};

// Processor shares from the aggregate "cpu" line of <procRoot>/stat, the
// counters of all processors since boot in clock ticks:
//   cpu  user nice system idle iowait irq softirq steal guest guest_nice
// See https://docs.kernel.org/filesystems/proc.html ("Miscellaneous kernel
// statistics in /proc/stat"). Guest time is already counted in user and
// nice, so it is not added again. iowait counts as idle: the processor was
// free to run something else, and the counter is known to be unreliable.
class ProcCpuReader final : public CpuUsageSource
{
    Q_DISABLE_COPY_MOVE(ProcCpuReader)

public:
    explicit ProcCpuReader(const QString &procRoot = QStringLiteral("/proc"));

    std::optional<CpuUsage> usageCPU() override;

    // The counters of the first line of the file's text. Older kernels
    // print fewer columns; at least user, nice, system and idle are needed.
    static std::optional<CpuTicks> parseTicks(std::string_view statText);
    // The shares of the ticks between two readings. A counter that went
    // backwards (processors taken offline drop their ticks from the sum)
    // counts as no time in that state. Empty when no tick passed.
    static std::optional<CpuUsage> shares(const CpuTicks &previous, const CpuTicks &current);

private:
    ProcFile m_file;
    ReadBuffer m_buffer;
    std::optional<CpuTicks> m_previous;
    bool m_failing = false;
};

} // namespace lumadeck
