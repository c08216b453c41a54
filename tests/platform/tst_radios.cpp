/*
 * Tests the Wi-Fi and Bluetooth toggle services against python-dbusmock's NetworkManager and BlueZ
 * templates, running on a private bus from MockSystemBus. Helpers send raw D-Bus calls to drive
 * the mocks: adding devices and adapters, setting properties, and replacing Properties.Set with a
 * method that raises. They also read properties back to check what a service wrote. Each test
 * starts a service, changes the mock behind its back, and polls with QTRY_* until isAvailable,
 * isOn and unavailableReason follow. Refused writes are seen through the failed signal, while the
 * reported state must match the bus.
 */
#include "platform/BluezBluetooth.h"
#include "platform/NetworkManagerWifi.h"

#include "MockSystemBus.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// QTRY_* returns as soon as its condition holds, so this bound only delays a run that is failing.
constexpr int kWaitMs = 10000;

const QString nm = u"org.freedesktop.NetworkManager"_s;
const QString nmPath = u"/org/freedesktop/NetworkManager"_s;
const QString bluez = u"org.bluez"_s;
const QString properties = u"org.freedesktop.DBus.Properties"_s;
const QString mockInterface = u"org.freedesktop.DBus.Mock"_s;

// The call is synchronous and returns either the reply or an error message. Callers compare type()
// with ReplyMessage to tell the two apart.
QDBusMessage call(const MockSystemBus &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.connection().call(message);
}

// Properties.Get answers with one variant wrapped in QDBusVariant, so it is unwrapped twice. A
// failed call yields an invalid QVariant, which then fails the comparison.
QVariant busProperty(const MockSystemBus &bus, const QString &service, const QString &path, const QString &interface,
                     const QString &name)
{
    return call(bus, service, path, properties, u"Get"_s, {interface, name})
        .arguments()
        .value(0)
        .value<QDBusVariant>()
        .variant();
}

// Wrapping in QDBusVariant sends the value as a D-Bus variant, the type SetProperty and
// Properties.Set expect for the value.
QVariant variant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

bool startNetworkManager(MockSystemBus &bus)
{
    return bus.startScript(u"-m"_s, {u"dbusmock"_s, u"--system"_s, u"--template"_s, u"networkmanager"_s}, nm);
}

bool addWifiDevice(const MockSystemBus &bus)
{
    // Device state 100: activated.
    return call(bus, nm, nmPath, mockInterface, u"AddWiFiDevice"_s, {u"wlan0"_s, u"wlan0"_s, 100u}).type() ==
           QDBusMessage::ReplyMessage;
}

bool startBlueZ(MockSystemBus &bus)
{
    return bus.startScript(u"-m"_s, {u"dbusmock"_s, u"--system"_s, u"--template"_s, u"bluez5"_s}, bluez);
}

bool addAdapter(const MockSystemBus &bus)
{
    // The arguments are the device name and an alias. The adapter then appears at /org/bluez/hci0,
    // as checked below.
    return call(bus, bluez, u"/"_s, u"org.bluez.Mock"_s, u"AddAdapter"_s, {u"hci0"_s, u"lumadeck-test"_s}).type() ==
           QDBusMessage::ReplyMessage;
}

// Makes the object's Properties.Set answer with an error, the way polkit's
// refusal or an rfkill block comes back.
bool refuseChanges(const MockSystemBus &bus, const QString &service, const QString &path, const QString &error)
{
    // The AddMethod arguments are the interface, method name, input signature "ssv", an empty
    // output signature and the Python body. Every property write on that object then fails with
    // the given error name.
    return call(bus, service, path, mockInterface, u"AddMethod"_s,
                {properties, u"Set"_s, u"ssv"_s, u""_s,
                 u"raise dbus.exceptions.DBusException('refused by the test', name='%1')"_s.arg(error)})
               .type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestRadios final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Devices, both radio switches and NetworkManager itself coming and
    // going, all followed without a restart.
    void wifiFollowsNetworkManager()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        NetworkManagerWifi wifi(bus.connection());
        wifi.start();
        // The service starts before NetworkManager exists and must report that in its reason.
        QTRY_VERIFY_WITH_TIMEOUT(wifi.unavailableReason().contains(u"NetworkManager is not running"_s), kWaitMs);

        QVERIFY(startNetworkManager(bus));
        QTRY_VERIFY_WITH_TIMEOUT(wifi.unavailableReason().contains(u"no Wi-Fi device"_s), kWaitMs);
        QVERIFY(call(bus, nm, nmPath, mockInterface, u"AddEthernetDevice"_s, {u"eth0"_s, u"eth0"_s, 100u}).type() ==
                QDBusMessage::ReplyMessage);
        // Nothing is expected to change here, so a fixed wait is used. A QTRY poll cannot show
        // that something stays false.
        QTest::qWait(300);
        QVERIFY(!wifi.isAvailable());
        QVERIFY(addWifiDevice(bus));
        QTRY_VERIFY_WITH_TIMEOUT(wifi.isAvailable(), kWaitMs);
        QVERIFY(wifi.isOn());

        wifi.setOn(false);
        QTRY_VERIFY_WITH_TIMEOUT(!wifi.isOn(), kWaitMs);
        // Reading WirelessEnabled back shows that setOn reached NetworkManager rather than only
        // changing local state.
        QCOMPARE(busProperty(bus, nm, nmPath, nm, u"WirelessEnabled"_s), QVariant(false));

        // Switched on elsewhere (nmcli, the desktop's network menu).
        call(bus, nm, nmPath, mockInterface, u"SetProperty"_s, {nmPath, nm, u"WirelessEnabled"_s, variant(true)});
        QTRY_VERIFY_WITH_TIMEOUT(wifi.isOn(), kWaitMs);

        // The hardware switch blocks the radio.
        call(bus, nm, nmPath, mockInterface, u"SetProperty"_s,
             {nmPath, nm, u"WirelessHardwareEnabled"_s, variant(false)});
        QTRY_VERIFY_WITH_TIMEOUT(!wifi.isAvailable(), kWaitMs);
        QVERIFY(wifi.unavailableReason().contains(u"hardware switch"_s));
        call(bus, nm, nmPath, mockInterface, u"SetProperty"_s,
             {nmPath, nm, u"WirelessHardwareEnabled"_s, variant(true)});
        QTRY_VERIFY_WITH_TIMEOUT(wifi.isAvailable(), kWaitMs);

        // NetworkManager restarts.
        QVERIFY(bus.stopMock());
        // Stopping the mock drops its bus name, and the service must notice without being
        // restarted.
        QTRY_VERIFY_WITH_TIMEOUT(!wifi.isAvailable(), kWaitMs);
        QVERIFY(wifi.unavailableReason().contains(u"NetworkManager is not running"_s));
        QVERIFY(startNetworkManager(bus));
        // The restarted mock starts without devices, so the Wi-Fi device has to be added again.
        QVERIFY(addWifiDevice(bus));
        QTRY_VERIFY_WITH_TIMEOUT(wifi.isAvailable(), kWaitMs);
        QVERIFY(wifi.isOn());
    }

    void refusedWifiChangeKeepsRealState()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(startNetworkManager(bus));
        QVERIFY(addWifiDevice(bus));
        NetworkManagerWifi wifi(bus.connection());
        // The spy exists before start() and setOn(), so no emission of failed is missed.
        QSignalSpy failed(&wifi, &ToggleService::failed);
        wifi.start();
        QTRY_VERIFY_WITH_TIMEOUT(wifi.isOn(), kWaitMs);

        QVERIFY(refuseChanges(bus, nm, nmPath, u"org.freedesktop.DBus.Error.AccessDenied"_s));
        wifi.setOn(false);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QVERIFY(failed.at(0).at(0).toString().contains(u"not allowed"_s));
        // After the refusal, both the service and the bus still say on, so the failed write left
        // no change behind.
        QVERIFY(wifi.isOn());
        QCOMPARE(busProperty(bus, nm, nmPath, nm, u"WirelessEnabled"_s), QVariant(true));
    }

    void bluetoothFollowsBlueZ()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(startBlueZ(bus));
        BluezBluetooth bluetooth(bus.connection());
        bluetooth.start();
        QTRY_VERIFY_WITH_TIMEOUT(bluetooth.unavailableReason().contains(u"no Bluetooth adapter"_s), kWaitMs);

        QVERIFY(addAdapter(bus));
        QTRY_VERIFY_WITH_TIMEOUT(bluetooth.isAvailable(), kWaitMs);
        QCOMPARE(bluetooth.adapter(), u"/org/bluez/hci0"_s);
        QVERIFY(bluetooth.isOn());

        bluetooth.setOn(false);
        QTRY_VERIFY_WITH_TIMEOUT(!bluetooth.isOn(), kWaitMs);
        // The Powered read-back confirms the write went to the adapter object.
        QCOMPARE(busProperty(bus, bluez, u"/org/bluez/hci0"_s, u"org.bluez.Adapter1"_s, u"Powered"_s), QVariant(false));
        // Powered on elsewhere (bluetoothctl).
        call(bus, bluez, u"/org/bluez/hci0"_s, properties, u"Set"_s,
             {u"org.bluez.Adapter1"_s, u"Powered"_s, variant(true)});
        QTRY_VERIFY_WITH_TIMEOUT(bluetooth.isOn(), kWaitMs);

        // The adapter is unplugged, then BlueZ restarts with it.
        call(bus, bluez, u"/"_s, u"org.bluez.Mock"_s, u"RemoveAdapter"_s, {u"hci0"_s});
        // The adapter is removed while BlueZ keeps running, which must already make the service
        // unavailable.
        QTRY_VERIFY_WITH_TIMEOUT(!bluetooth.isAvailable(), kWaitMs);
        QVERIFY(bus.stopMock());
        QTRY_VERIFY_WITH_TIMEOUT(bluetooth.unavailableReason().contains(u"not running"_s), kWaitMs);
        QVERIFY(startBlueZ(bus));
        QVERIFY(addAdapter(bus));
        QTRY_VERIFY_WITH_TIMEOUT(bluetooth.isAvailable(), kWaitMs);
    }

    void blockedAdapterReportsRfkill()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(startBlueZ(bus));
        QVERIFY(addAdapter(bus));
        // The adapter is powered off before the service exists, so the service's first view shows
        // it off.
        call(bus, bluez, u"/org/bluez/hci0"_s, properties, u"Set"_s,
             {u"org.bluez.Adapter1"_s, u"Powered"_s, variant(false)});
        BluezBluetooth bluetooth(bus.connection());
        QSignalSpy failed(&bluetooth, &ToggleService::failed);
        bluetooth.start();
        QTRY_VERIFY_WITH_TIMEOUT(bluetooth.isAvailable(), kWaitMs);
        QVERIFY(!bluetooth.isOn());

        // A Blocked error must be turned into a message that mentions rfkill.
        QVERIFY(refuseChanges(bus, bluez, u"/org/bluez/hci0"_s, u"org.bluez.Error.Blocked"_s));
        bluetooth.setOn(true);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QVERIFY(failed.at(0).at(0).toString().contains(u"rfkill"_s));
        QVERIFY(!bluetooth.isOn());
    }
};

QTEST_GUILESS_MAIN(TestRadios)
#include "tst_radios.moc"
