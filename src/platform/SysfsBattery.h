#pragma once

#include "platform/Battery.h"

#include <memory>

namespace lumadeck {

class PowerSupplyDirectory;
class SamplingThread;

// The battery read straight from the kernel's power supply class, for
// systems without UPower: the first supply of type "Battery" that is present
// and powers the system (scope "Device" marks a mouse's or headset's cell).
// The attributes are read on the sampling thread, since on many laptops each
// read waits on the embedded controller; the figures arrive with changed().
class SysfsBattery final : public Battery
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SysfsBattery)

public:
    // The thread is not owned and must outlive the battery.
    explicit SysfsBattery(SamplingThread *thread, const QString &sysfsRoot = QStringLiteral("/sys"),
                          QObject *parent = nullptr);
    ~SysfsBattery() override;

    void open() override;
    bool isOpen() const override { return !m_name.isEmpty(); }
    BatteryStatus status() const override { return m_status; }
    // A refresh asked for while one is under way is answered by that one.
    void refresh() override;

    // The supply folder in use ("BAT0"); empty until opened.
    QByteArray supplyName() const { return m_name; }

    // The battery's supply folder on the tree; empty when there is none.
    static QByteArray findBattery(PowerSupplyDirectory &directory);
    // The figures of supply name. Blocks for as long as the driver takes.
    static BatteryStatus read(PowerSupplyDirectory &directory, const QByteArray &name);

private:
    SamplingThread *m_thread;
    // Shared with the job under way, which may outlive this object.
    std::shared_ptr<PowerSupplyDirectory> m_directory;
    QByteArray m_name;
    BatteryStatus m_status;
    bool m_opening = false;
    bool m_refreshing = false;
};

} // namespace lumadeck
