/*
 * Reports the power draw from the first power supply whose attributes yield one. powerStatus()
 * takes the list from PowerSupplyDirectory at every call and hands each entry to read(), which
 * turns the raw micro-unit attributes into watts, millivolts and signed milliamps.
 */
#include "platform/SysfsPowerReader.h"

#include "platform/ProcText.h"

#include <cmath>

namespace lumadeck {

SysfsPowerReader::SysfsPowerReader(const QString &sysfsRoot)
    : m_directory(sysfsRoot)
{}

std::optional<PowerStatus> SysfsPowerReader::powerStatus()
{
    const QList<PowerSupplyDirectory::Supply> supplies = m_directory.supplies();
    for (const PowerSupplyDirectory::Supply &supply : supplies) {
        if (std::optional<PowerStatus> status = read(supply))
            return status;
    }
    return std::nullopt;
}

std::optional<PowerStatus> SysfsPowerReader::read(const PowerSupplyDirectory::Supply &supply)
{
    // A battery bay that is empty still has its folder.
    if (m_directory.number(supply.name, "present") == 0)
        return std::nullopt;
    const std::optional<qint64> power = m_directory.number(supply.name, "power_now");
    const std::optional<qint64> voltage = m_directory.number(supply.name, "voltage_now");
    const std::optional<qint64> current = m_directory.number(supply.name, "current_now");

    PowerStatus status;
    status.supply = QString::fromUtf8(supply.name);
    if (power) {
        status.watts = std::abs(double(*power)) / 1e6;
    } else if (voltage && current) {
        // µV x µA is in 1e-12 W: 12,000,000 x 1,000,000 gives 12 W.
        status.watts = std::abs(double(*voltage) * double(*current)) / 1e12;
    } else {
        return std::nullopt;
    }
    if (voltage)
        status.voltage = proctext::roundedInt64(double(*voltage) / 1000.0);
    // Drivers disagree on the sign of current_now; the status says which way
    // the charge flows.
    std::optional<double> milliamps;
    if (current)
        milliamps = std::abs(double(*current)) / 1000.0;
    else if (power && voltage && *voltage != 0)
        milliamps = std::abs(double(*power) / double(*voltage)) * 1000.0;
    if (milliamps) {
        const bool discharging = m_directory.text(supply.name, "status") == QByteArrayLiteral("Discharging");
        // The current is negative only when the status is exactly Discharging.
        status.amperage = proctext::roundedInt64(discharging ? -*milliamps : *milliamps);
    }
    return status;
}

} // namespace lumadeck
