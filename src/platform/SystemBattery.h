#pragma once

#include "platform/Battery.h"

#include <QDBusConnection>

namespace lumadeck {

class SamplingThread;
class SysfsBattery;
class UPowerBattery;

// The machine's battery from the first source that has one: UPower on the
// system bus, then the kernel's power supply class (systems without UPower).
// This is the Battery the application gives the battery pane.
class SystemBattery final : public Battery
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemBattery)

public:
    // The thread, on which sysfs is read, is not owned and must outlive the
    // battery.
    explicit SystemBattery(SamplingThread *thread, const QDBusConnection &bus = QDBusConnection::systemBus(),
                           const QString &sysfsRoot = QStringLiteral("/sys"), QObject *parent = nullptr);

    void open() override;
    bool isOpen() const override { return m_active && m_active->isOpen(); }
    BatteryStatus status() const override;
    void refresh() override;

    // The source that answered; null until one has.
    const Battery *activeSource() const { return m_active; }

private:
    void tryNext(Battery *source, Battery *next);

    UPowerBattery *m_upower;
    SysfsBattery *m_sysfs;
    Battery *m_active = nullptr;
    bool m_opening = false;
};

} // namespace lumadeck
