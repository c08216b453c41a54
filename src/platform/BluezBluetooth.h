#pragma once

#include "platform/ToggleService.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace lumadeck {

// The Bluetooth adapter as BlueZ keeps it on the system bus: the first
// adapter (org.bluez.Adapter1, lowest object path) among BlueZ's managed
// objects, on when its Powered property is. Unavailable while BlueZ is not
// on the bus or has no adapter. Follows adapters added and removed, their
// power, and BlueZ leaving the bus and coming back. A refused change (an
// adapter blocked by rfkill, a user the bus policy keeps out) is reported
// through failed() in plain words.
class BluezBluetooth final : public ToggleService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BluezBluetooth)

public:
    explicit BluezBluetooth(const QDBusConnection &systemBus, QObject *parent = nullptr);
    ~BluezBluetooth() override;

    void start() override;
    bool isAvailable() const override { return m_running && !m_adapter.isEmpty(); }
    QString unavailableReason() const override;
    bool isOn() const override { return isAvailable() && m_powered; }
    void setOn(bool on) override;

    // Object path of the adapter switched; empty when there is none.
    QString adapter() const { return m_adapter; }

private Q_SLOTS:
    void objectsChanged();
    void propertiesChanged(const QDBusMessage &message);

private:
    void refresh();
    // BlueZ left the bus or could not be asked: no adapter, nothing on.
    void setGone();
    void follow(const QString &adapter);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    QString m_adapter;
    bool m_started = false;
    bool m_running = false;
    bool m_powered = false;
    quint64 m_generation = 0;
};

} // namespace lumadeck
