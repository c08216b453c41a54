/*
 * Follows the power state of a BlueZ Bluetooth adapter over the system bus and switches it.
 * start() watches the service's owner and the object manager's InterfacesAdded/InterfacesRemoved
 * signals, and each of these leads to refresh(), which reads GetManagedObjects and picks an
 * adapter. follow() then subscribes to that adapter's PropertiesChanged, so later Powered changes
 * arrive without another refresh. A generation counter drops replies overtaken by a newer refresh
 * or by the service going away. setOn() writes Powered asynchronously and reports only failures.
 */
#include "platform/BluezBluetooth.h"

#include "platform/DBusCalls.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QLoggingCategory>

#include <map>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcBluetooth, "lumadeck.bluetooth")

namespace lumadeck {

namespace {

const QString service = u"org.bluez"_s;
const QString adapterInterface = u"org.bluez.Adapter1"_s;
const QString objectManagerInterface = u"org.freedesktop.DBus.ObjectManager"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

// a{oa{sa{sv}}}, read by hand: only Adapter1 objects and their Powered.
std::map<QString, bool> adapters(const QDBusMessage &reply)
{
    // Any reply of an unexpected type or signature yields an empty map, which refresh treats as no
    // adapter.
    std::map<QString, bool> found;
    const QVariant value = reply.arguments().value(0);
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return found;
    const auto objects = value.value<QDBusArgument>();
    // The signature is checked before streaming; reading a differently shaped argument with these
    // operators would misread it.
    if (objects.currentSignature() != u"a{oa{sa{sv}}}"_s)
        return found;
    // Walks object path to interface name to properties; every begin call is paired with its end
    // before the next entry is read.
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString name;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> name >> properties;
            objects.endMapEntry();
            interfaces.insert(name, properties);
        }
        objects.endMap();
        objects.endMapEntry();
        // Objects without Adapter1 are skipped; an adapter with no Powered property counts as off.
        const auto adapter = interfaces.constFind(adapterInterface);
        if (adapter != interfaces.cend())
            found[path.path()] = adapter->value(u"Powered"_s).toBool();
    }
    objects.endMap();
    // std::map keeps the paths sorted, so "first adapter" in refresh means the lowest path.
    return found;
}

} // namespace

BluezBluetooth::BluezBluetooth(const QDBusConnection &systemBus, QObject *parent)
    : ToggleService(parent)
    , m_bus(systemBus)
{}

BluezBluetooth::~BluezBluetooth()
{
    // Only what start() connected is undone; an object that never started has nothing to
    // disconnect.
    if (!m_started)
        return;
    // Drops the adapter's PropertiesChanged subscription before the object-manager subscriptions.
    follow({});
    m_bus.disconnect(service, u"/"_s, objectManagerInterface, u"InterfacesAdded"_s, this, SLOT(objectsChanged()));
    m_bus.disconnect(service, u"/"_s, objectManagerInterface, u"InterfacesRemoved"_s, this, SLOT(objectsChanged()));
}

void BluezBluetooth::start()
{
    // Repeated calls do nothing, so the bus signals are never connected twice.
    if (m_started)
        return;
    m_started = true;
    // Without a bus the state is reported as it is, with m_running false, so the reason given is
    // that the service is not running.
    if (!m_bus.isConnected()) {
        notifyIfChanged();
        return;
    }
    // The service appearing triggers a full read; the service vanishing clears the state.
    dbus::followOwner(m_watcher, m_bus, service, this, [this](bool present) {
        if (present)
            refresh();
        else
            setGone();
    });
    m_bus.connect(service, u"/"_s, objectManagerInterface, u"InterfacesAdded"_s, this, SLOT(objectsChanged()));
    m_bus.connect(service, u"/"_s, objectManagerInterface, u"InterfacesRemoved"_s, this, SLOT(objectsChanged()));
    // Initial read; the owner watcher alone does not provide the first state here.
    refresh();
}

QString BluezBluetooth::unavailableReason() const
{
    // The service check comes before the adapter check, so a stopped service is never reported as
    // a missing adapter.
    if (!m_running)
        return tr("The Bluetooth service is not running.");
    if (m_adapter.isEmpty())
        return tr("There is no Bluetooth adapter.");
    return {};
}

void BluezBluetooth::refresh()
{
    // Example: a refresh takes generation 3, then setGone makes it 4; the reply for 3 then finds a
    // mismatch and is ignored.
    const quint64 generation = ++m_generation;
    dbus::callAsync(m_bus, dbus::methodCall(service, u"/"_s, objectManagerInterface, u"GetManagedObjects"_s), this,
                    [this, generation](const QDBusMessage &reply) {
                        if (generation != m_generation)
                            return;
                        if (dbus::isError(reply)) {
                            // Errors for which dbus::isMissing holds are not logged, but every
                            // error clears the state.
                            if (!dbus::isMissing(reply))
                                qCWarning(lcBluetooth) << "BlueZ:" << dbus::plainError(reply);
                            setGone();
                            return;
                        }
                        const std::map<QString, bool> found = adapters(reply);
                        // Any well-formed reply means the service runs, even when it lists no
                        // adapter.
                        m_running = true;
                        // No adapter: drop the subscription and report off.
                        if (found.empty()) {
                            follow({});
                            m_powered = false;
                        } else {
                            // With several adapters, the one with the lowest path is followed and
                            // the others are ignored.
                            follow(found.begin()->first);
                            m_powered = found.begin()->second;
                        }
                        notifyIfChanged();
                    });
}

void BluezBluetooth::setGone()
{
    // Bumping the generation here makes any refresh still in flight discard its reply.
    ++m_generation;
    m_running = false;
    m_powered = false;
    follow({});
    notifyIfChanged();
}

void BluezBluetooth::follow(const QString &adapter)
{
    // The same path keeps its subscription, so repeated refreshes do not stack duplicate
    // connections.
    if (adapter == m_adapter)
        return;
    // The old adapter is unsubscribed before switching, so signals from it stop arriving.
    if (!m_adapter.isEmpty()) {
        m_bus.disconnect(service, m_adapter, propertiesInterface, u"PropertiesChanged"_s, this,
                         SLOT(propertiesChanged(QDBusMessage)));
    }
    m_adapter = adapter;
    if (!m_adapter.isEmpty()) {
        m_bus.connect(service, m_adapter, propertiesInterface, u"PropertiesChanged"_s, this,
                      SLOT(propertiesChanged(QDBusMessage)));
    }
}

void BluezBluetooth::objectsChanged()
{
    // While the service is down, this does nothing; the owner watcher brings it back with its own
    // refresh.
    if (m_running)
        refresh();
}

void BluezBluetooth::propertiesChanged(const QDBusMessage &message)
{
    // Only signals for the followed adapter's Adapter1 interface count; argument 0 names the
    // interface.
    if (message.path() != m_adapter || message.arguments().value(0).toString() != adapterInterface)
        return;
    // Argument 1 holds the changed values; a change without Powered leaves the state as it is.
    const QVariantMap changed = dbus::propertyMap(message, 1);
    if (!changed.contains(u"Powered"_s))
        return;
    // The value is taken straight from the signal, without another GetManagedObjects call.
    m_powered = changed.value(u"Powered"_s).toBool();
    notifyIfChanged();
}

void BluezBluetooth::setOn(bool on)
{
    // Fails at once, with the same text unavailableReason gives, when there is no service or
    // adapter.
    if (!isAvailable()) {
        Q_EMIT failed(unavailableReason());
        return;
    }
    dbus::callAsync(m_bus, dbus::propertySet(service, m_adapter, adapterInterface, u"Powered"_s, on), this,
                    [this, on](const QDBusMessage &reply) {
                        // Success emits nothing; the state shown only changes when
                        // propertiesChanged or a refresh reports it.
                        if (!dbus::isError(reply))
                            return;
                        const QString name = reply.errorName();
                        // The rfkill advice is only given when turning on, matched by BlueZ's
                        // Blocked error name or by "rfkill" in the message.
                        if (on && (name == u"org.bluez.Error.Blocked"_s ||
                                   reply.errorMessage().contains(u"rfkill"_s, Qt::CaseInsensitive))) {
                            Q_EMIT failed(tr("Bluetooth is blocked (rfkill). Unblock it with the wireless switch "
                                             "or with \"rfkill unblock bluetooth\", then try again."));
                            return;
                        }
                        // Any other error is passed on in the form dbus::plainError gives.
                        Q_EMIT failed(dbus::plainError(reply));
                    });
}

} // namespace lumadeck
