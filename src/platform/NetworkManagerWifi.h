#pragma once

#include "platform/ToggleService.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace lumadeck {

// The Wi-Fi radio as NetworkManager keeps it on the system bus: on when
// WirelessEnabled is true, switched by writing it (polkit decides whether
// this user may). Unavailable while NetworkManager is not on the bus, while
// it has no Wi-Fi device, and while a hardware switch or rfkill blocks the
// radio (WirelessHardwareEnabled false). Follows property changes, devices
// coming and going, and NetworkManager leaving the bus and coming back.
class NetworkManagerWifi final : public ToggleService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkManagerWifi)

public:
    // NMDeviceType of Wi-Fi devices.
    static constexpr uint kWifiDeviceType = 2;

    explicit NetworkManagerWifi(const QDBusConnection &systemBus, QObject *parent = nullptr);
    ~NetworkManagerWifi() override;

    void start() override;
    bool isAvailable() const override { return m_running && m_wifiDevices > 0 && m_hardwareEnabled; }
    QString unavailableReason() const override;
    bool isOn() const override { return isAvailable() && m_enabled; }
    void setOn(bool on) override;

private Q_SLOTS:
    void propertiesChanged(const QDBusMessage &message);
    void legacyPropertiesChanged(const QDBusMessage &message);
    void devicesChanged();

private:
    void refresh();
    void apply(const QVariantMap &properties);
    void countWifiDevices(const QList<QString> &paths);
    void setRunning(bool running);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_started = false;
    bool m_running = false;
    bool m_enabled = false;
    bool m_hardwareEnabled = false;
    int m_wifiDevices = 0;
    quint64 m_generation = 0;
};

} // namespace lumadeck
