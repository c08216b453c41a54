#pragma once

#include "platform/PowerSource.h"
#include "platform/PowerSupplyDirectory.h"

namespace lumadeck {

// Power draw from the kernel's power supply class. Batteries are asked
// first, then the other supplies, each in name order; the first that reports
// a draw answers: power_now (µW) where the driver has it, else voltage_now
// (µV) x current_now (µA). The list is read at every sample, so a battery
// that is plugged in or removed is seen at once.
//
// Reads block for as long as the driver takes (see SysfsPowerSource, which
// runs them on the sampling thread); one thread at a time.
class SysfsPowerReader final
{
    Q_DISABLE_COPY_MOVE(SysfsPowerReader)

public:
    explicit SysfsPowerReader(const QString &sysfsRoot = QStringLiteral("/sys"));

    // The current draw; empty when no supply reports one.
    std::optional<PowerStatus> powerStatus();

private:
    std::optional<PowerStatus> read(const PowerSupplyDirectory::Supply &supply);

    PowerSupplyDirectory m_directory;
};

} // namespace lumadeck
