#pragma once

#include "platform/Battery.h"
#include "platform/PowerSupplyDirectory.h"

namespace lumadeck {

// The battery read straight from the kernel's power supply class, for
// systems without UPower: the first supply of type "Battery" that is present
// and powers the system (scope "Device" marks a mouse's or headset's cell).
// Reads are small sysfs files, so refresh() reads at once; the signals are
// still delivered from the event loop, like those of the bus-backed battery.
class SysfsBattery final : public Battery
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SysfsBattery)

public:
    explicit SysfsBattery(const QString &sysfsRoot = QStringLiteral("/sys"), QObject *parent = nullptr);

    void open() override;
    bool isOpen() const override { return !m_name.isEmpty(); }
    BatteryStatus status() const override { return m_status; }
    void refresh() override;

    // The supply folder in use ("BAT0"); empty until opened.
    QByteArray supplyName() const { return m_name; }

private:
    QByteArray findBattery();
    BatteryStatus read();

    PowerSupplyDirectory m_directory;
    QByteArray m_name;
    BatteryStatus m_status;
};

} // namespace lumadeck
