/*
 * Tracks and switches the Wi-Fi radio that NetworkManager keeps on the system bus. start()
 * subscribes to owner changes, to both property-change signals and to device add and remove, then
 * calls refresh(). refresh() reads all manager properties and hands the device paths to
 * countWifiDevices(), which asks each device for its DeviceType and publishes only after the last
 * answer arrives. m_generation is shared by refresh(), countWifiDevices() and setRunning(): each
 * bumps it, and any reply from an older round is dropped. setOn() only writes WirelessEnabled; on
 * success it changes no state, so isOn() moves only when a change signal or a refresh reports it.
 */
#include "platform/NetworkManagerWifi.h"

#include "platform/DBusCalls.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QLoggingCategory>

#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcWifi, "lumadeck.wifi")

namespace lumadeck {

namespace {

const QString service = u"org.freedesktop.NetworkManager"_s;
const QString path = u"/org/freedesktop/NetworkManager"_s;
const QString interface = u"org.freedesktop.NetworkManager"_s;
const QString deviceInterface = u"org.freedesktop.NetworkManager.Device"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

// Devices may arrive as an unmarshalled QDBusArgument or as a ready list, and both are handled.
// Any other type, or an argument whose signature is not "ao", gives an empty list, which
// countWifiDevices() treats as zero devices.
QList<QString> objectPaths(const QVariant &value)
{
    QList<QString> paths;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == u"ao"_s) {
            const auto list = qdbus_cast<QList<QDBusObjectPath>>(argument);
            for (const QDBusObjectPath &p : list)
                paths << p.path();
        }
    } else if (value.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>()) {
        const auto list = value.value<QList<QDBusObjectPath>>();
        for (const QDBusObjectPath &p : list)
            paths << p.path();
    }
    return paths;
}

} // namespace

NetworkManagerWifi::NetworkManagerWifi(const QDBusConnection &systemBus, QObject *parent)
    : ToggleService(parent)
    , m_bus(systemBus)
{}

NetworkManagerWifi::~NetworkManagerWifi()
{
    // Signals are connected only in start(), so there is nothing to disconnect if it never ran.
    if (!m_started)
        return;
    m_bus.disconnect(service, path, propertiesInterface, u"PropertiesChanged"_s, this,
                     SLOT(propertiesChanged(QDBusMessage)));
    m_bus.disconnect(service, path, interface, u"PropertiesChanged"_s, this,
                     SLOT(legacyPropertiesChanged(QDBusMessage)));
    m_bus.disconnect(service, path, interface, u"DeviceAdded"_s, this, SLOT(devicesChanged()));
    m_bus.disconnect(service, path, interface, u"DeviceRemoved"_s, this, SLOT(devicesChanged()));
}

void NetworkManagerWifi::start()
{
    if (m_started)
        return;
    m_started = true;
    // Without a bus, m_running stays false and the service reports "NetworkManager is not
    // running."; no watcher or signal is set up.
    if (!m_bus.isConnected()) {
        notifyIfChanged();
        return;
    }
    // NetworkManager coming back triggers a full re-read; leaving clears every field through
    // setRunning(false).
    dbus::followOwner(m_watcher, m_bus, service, this, [this](bool present) {
        if (present)
            refresh();
        else
            setRunning(false);
    });
    // apply() ignores both signals until a refresh has completed, so connecting before the first
    // read is harmless.
    m_bus.connect(service, path, propertiesInterface, u"PropertiesChanged"_s, this,
                  SLOT(propertiesChanged(QDBusMessage)));
    // Versions before 1.2 announce changes only with a signal of their own.
    m_bus.connect(service, path, interface, u"PropertiesChanged"_s, this, SLOT(legacyPropertiesChanged(QDBusMessage)));
    m_bus.connect(service, path, interface, u"DeviceAdded"_s, this, SLOT(devicesChanged()));
    m_bus.connect(service, path, interface, u"DeviceRemoved"_s, this, SLOT(devicesChanged()));
    refresh();
}

// Checks run in order and only the first failing one is reported: with NetworkManager gone and no
// devices, the reason is only "not running".
QString NetworkManagerWifi::unavailableReason() const
{
    if (!m_running)
        return tr("NetworkManager is not running.");
    if (m_wifiDevices == 0)
        return tr("There is no Wi-Fi device.");
    if (!m_hardwareEnabled)
        return tr("Wi-Fi is switched off by a hardware switch.");
    return {};
}

void NetworkManagerWifi::refresh()
{
    // Any reply to an earlier refresh, or to a device count it started, now carries a stale
    // generation and is dropped.
    const quint64 generation = ++m_generation;
    dbus::callAsync(m_bus, dbus::propertyGetAll(service, path, interface), this,
                    [this, generation](const QDBusMessage &reply) {
                        if (generation != m_generation)
                            return;
                        if (dbus::isError(reply)) {
                            // Errors classed as missing by dbus::isMissing are not logged; all
                            // errors mark the service not running.
                            if (!dbus::isMissing(reply))
                                qCWarning(lcWifi) << "NetworkManager:" << dbus::plainError(reply);
                            setRunning(false);
                            return;
                        }
                        const QVariantMap properties = dbus::propertyMap(reply);
                        m_enabled = properties.value(u"WirelessEnabled"_s).toBool();
                        m_hardwareEnabled = properties.value(u"WirelessHardwareEnabled"_s).toBool();
                        // The two flags are stored now, but nothing is published until
                        // countWifiDevices() finishes.
                        countWifiDevices(objectPaths(properties.value(u"Devices"_s)));
                    });
}

void NetworkManagerWifi::countWifiDevices(const QList<QString> &paths)
{
    // Bumped again so the device replies of any earlier count, still in flight, cannot finish this
    // one.
    const quint64 generation = ++m_generation;
    // No devices still counts as running: the service is unavailable with "There is no Wi-Fi
    // device."
    if (paths.isEmpty()) {
        m_running = true;
        m_wifiDevices = 0;
        notifyIfChanged();
        return;
    }
    struct Count {
        qsizetype pending;
        int wifi = 0;
    };
    // Each callback holds the shared tally. With three devices of which one is Wi-Fi, pending goes
    // 3, 2, 1, 0, and at 0 m_wifiDevices becomes 1.
    auto count = std::make_shared<Count>(Count{paths.size()});
    for (const QString &device : paths) {
        dbus::callAsync(m_bus, dbus::propertyGet(service, device, deviceInterface, u"DeviceType"_s), this,
                        [this, generation, count](const QDBusMessage &reply) {
                            if (generation != m_generation)
                                return;
                            // Every reply counts down pending whatever its value, so one device
                            // that does not answer 2 still lets the count complete.
                            if (dbus::propertyValue(reply).toUInt() == kWifiDeviceType)
                                ++count->wifi;
                            if (--count->pending == 0) {
                                m_running = true;
                                m_wifiDevices = count->wifi;
                                notifyIfChanged();
                            }
                        });
    }
}

void NetworkManagerWifi::apply(const QVariantMap &properties)
{
    // Changes that arrive before a complete read, or after NetworkManager is lost, are dropped;
    // the next refresh picks up the current values.
    if (!m_running)
        return;
    // A new device list needs the per-device type queries, so a full refresh replaces the partial
    // update, including the other keys in this map.
    if (properties.contains(u"Devices"_s)) {
        // The device list changed: read everything again.
        refresh();
        return;
    }
    if (properties.contains(u"WirelessEnabled"_s))
        m_enabled = properties.value(u"WirelessEnabled"_s).toBool();
    if (properties.contains(u"WirelessHardwareEnabled"_s))
        m_hardwareEnabled = properties.value(u"WirelessHardwareEnabled"_s).toBool();
    notifyIfChanged();
}

void NetworkManagerWifi::propertiesChanged(const QDBusMessage &message)
{
    // The standard signal names the interface first and puts the map second; changes on other
    // interfaces are ignored. The legacy signal carries only the map.
    if (message.arguments().value(0).toString() == interface)
        apply(dbus::propertyMap(message, 1));
}

void NetworkManagerWifi::legacyPropertiesChanged(const QDBusMessage &message)
{
    apply(dbus::propertyMap(message, 0));
}

void NetworkManagerWifi::devicesChanged()
{
    // While not running, the owner callback is what triggers the next refresh.
    if (m_running)
        refresh();
}

void NetworkManagerWifi::setRunning(bool running)
{
    // Pending replies from before this change would otherwise overwrite the new state.
    ++m_generation;
    m_running = running;
    if (!running) {
        m_enabled = false;
        m_hardwareEnabled = false;
        m_wifiDevices = 0;
    }
    notifyIfChanged();
}

void NetworkManagerWifi::setOn(bool on)
{
    // Nothing is sent while unavailable; the caller hears why through failed.
    if (!isAvailable()) {
        Q_EMIT failed(unavailableReason());
        return;
    }
    dbus::callAsync(m_bus, dbus::propertySet(service, path, interface, u"WirelessEnabled"_s, on), this,
                    [this](const QDBusMessage &reply) {
                        if (dbus::isError(reply))
                            Q_EMIT failed(dbus::plainError(reply));
                    });
}

} // namespace lumadeck
