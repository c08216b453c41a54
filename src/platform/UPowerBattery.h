#pragma once

#include "platform/Battery.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <functional>
#include <memory>

class QDBusMessage;

namespace lumadeck {

class PowerSupplyDirectory;
class SamplingThread;

// The battery as UPower reports it on the system bus
// (https://upower.freedesktop.org/docs/Device.html). open() enumerates the
// devices and keeps the first battery that powers the system; its figures
// come from the display device, UPower's summary of all batteries, when that
// is present, and capacity, cycles and health from the battery itself.
// Every call is asynchronous. The properties are read once, at open(); after
// that UPower pushes every change with PropertiesChanged, so nothing polls
// the bus. UPower has no health text, so the condition comes from the
// battery's "health" attribute in sysfs (its NativePath names the supply
// folder), where the driver has one; it is read on the sampling thread at
// open() and again at each refresh().
class UPowerBattery final : public Battery
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UPowerBattery)

public:
    // The thread is not owned and must outlive the battery.
    explicit UPowerBattery(SamplingThread *thread, const QDBusConnection &bus = QDBusConnection::systemBus(),
                           const QString &sysfsRoot = QStringLiteral("/sys"), QObject *parent = nullptr);
    ~UPowerBattery() override;

    void open() override;
    bool isOpen() const override { return m_open; }
    BatteryStatus status() const override;
    // Reads the health attribute again; the bus figures need no asking.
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
    SamplingThread *m_thread;
    // Shared with the read under way, which may outlive this object.
    std::shared_ptr<PowerSupplyDirectory> m_sysfs;
    QString m_batteryPath;
    QVariantMap m_battery;
    QVariantMap m_display;
    QVariantMap m_daemon;
    std::optional<QString> m_condition;
    bool m_open = false;
    bool m_opening = false;
    bool m_readingCondition = false;
};

} // namespace lumadeck
