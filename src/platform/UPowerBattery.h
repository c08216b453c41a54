#pragma once

#include "platform/Battery.h"
#include "platform/PowerSupplyDirectory.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <functional>
#include <memory>

class QDBusMessage;

namespace lumadeck {

// The battery as UPower reports it on the system bus
// (https://upower.freedesktop.org/docs/Device.html). open() enumerates the
// devices and keeps the first battery that powers the system; its figures
// come from the display device, UPower's summary of all batteries, when that
// is present, and capacity, cycles and health from the battery itself.
// Every call is asynchronous; UPower pushes changes with PropertiesChanged,
// and refresh() reads everything again. UPower has no health text, so the
// condition comes from the battery's "health" attribute in sysfs (its
// NativePath names the supply folder), where the driver has one.
class UPowerBattery final : public Battery
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UPowerBattery)

public:
    explicit UPowerBattery(const QDBusConnection &bus = QDBusConnection::systemBus(),
                           const QString &sysfsRoot = QStringLiteral("/sys"), QObject *parent = nullptr);
    ~UPowerBattery() override;

    void open() override;
    bool isOpen() const override { return m_open; }
    BatteryStatus status() const override;
    void refresh() override;

    // The device in use; empty until opened.
    QString devicePath() const { return m_batteryPath; }

private Q_SLOTS:
    // PropertiesChanged of the battery, the display device or the daemon.
    void onPropertiesChanged(const QString &interface, const QVariantMap &changedProperties,
                             const QStringList &invalidated, const QDBusMessage &message);

private:
    using Reply = std::function<void(const QDBusMessage &reply)>;
    void call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments,
              Reply onReply);
    void chooseBattery(const QStringList &paths);
    void fetchAll(std::function<void()> done);
    void finishOpen(bool success);
    void readCondition();

    QDBusConnection m_bus;
    PowerSupplyDirectory m_sysfs;
    QString m_batteryPath;
    QVariantMap m_battery;
    QVariantMap m_display;
    QVariantMap m_daemon;
    std::optional<QString> m_condition;
    bool m_open = false;
    bool m_opening = false;
};

} // namespace lumadeck
