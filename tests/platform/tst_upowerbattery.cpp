/*
 * Tests the battery that reads UPower over a private system bus, and the SystemBattery wrapper
 * that falls back to the kernel's supplies. MockSystemBus runs the bus and a UPower service, and
 * the helpers here add a discharging battery and change its properties through control calls. Each
 * battery is built on the shared sampling thread with the bus connection and a sysfs root, which
 * supplies the health attribute. open() answers through opened, and later changes arrive through
 * changed. The cases cover picking the battery device, pushed changes, refresh without bus
 * traffic, mistyped values, no battery and the wrapper's order of sources.
 */
#include "platform/SamplingThread.h"
#include "platform/SysfsBattery.h"
#include "platform/SystemBattery.h"
#include "platform/UPowerBattery.h"

#include "MockSystemBus.h"
#include "ProcFixtures.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

const QString deviceInterface = u"org.freedesktop.UPower.Device"_s;

// Opens a battery and waits for its answer.
bool openOn(Battery &battery)
{
    QSignalSpy opened(&battery, &Battery::opened);
    battery.open();
    if (!opened.isEmpty())
        qFatal("opened() must not come from within open()");
    // No answer within ten seconds aborts the run with qFatal, so a false return always means
    // open() reported failure.
    if (!opened.wait(10000))
        qFatal("no answer from open()");
    return opened.constFirst().constFirst().toBool();
}

// Adds a discharging battery at 30 % with 20 minutes left, with the
// properties the template leaves out; returns its object path.
QString addBattery(const MockSystemBus &bus)
{
    // The new device's object path comes back as the reply's first argument.
    const QDBusMessage reply =
        bus.control(u"AddDischargingBattery"_s, {u"BAT0"_s, u"Model 7"_s, 30.0, qlonglong(1200)});
    const QString path = reply.arguments().value(0).toString();
    // These properties go onto the same object under the device interface, giving the battery
    // cycles, capacity and the native path used to find its health file in sysfs.
    bus.control(u"AddProperties"_s,
                {deviceInterface, QVariantMap{{u"ChargeCycles"_s, 240},
                                              {u"Capacity"_s, 80.0},
                                              {u"EnergyFullDesign"_s, 125.0},
                                              {u"NativePath"_s, u"BAT0"_s}}},
                path);
    return path;
}

void setDevice(const MockSystemBus &bus, const QString &path, const QVariantMap &properties)
{
    const QDBusMessage reply =
        bus.control(u"SetDeviceProperties"_s, {QVariant::fromValue(QDBusObjectPath(path)), properties});
    // Any reply other than a method return, such as a bus error, fails the comparison.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
}

} // namespace

class TestUPowerBattery final : public QObject
{
    Q_OBJECT

    SamplingThread m_thread;

private Q_SLOTS:
    void dischargingBattery()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        // The JSON object sets properties of the UPower service when it starts; here the machine
        // runs on battery.
        QVERIFY(bus.startUPower("{\"OnBattery\": true}"));
        bus.control(u"AddAC"_s, {u"AC"_s, u"Mains"_s}); // listed first, and not a battery
        const QString path = addBattery(bus);

        UPowerBattery battery(&m_thread, bus.connection(), fixtures::path(u"sysfs-laptop"_s));
        QSignalSpy changed(&battery, &Battery::changed);
        QVERIFY(openOn(battery));
        QCOMPARE(battery.devicePath(), path);
        // Exactly one change has arrived by the time opened is seen, carrying the bus figures; the
        // health read follows as a second change below.
        QCOMPARE(changed.count(), 1);
        const BatteryStatus s = battery.status();
        QCOMPARE(s.charge, 30.0);
        QCOMPARE(s.minutesToEmpty, 20);
        QCOMPARE(s.minutesToFull, 0);
        QVERIFY(!s.charging);
        QVERIFY(!s.acPowered);
        QCOMPARE(s.cycleCount, 240);
        // Energy-full 100 Wh against 125 Wh by design, in mWh.
        QCOMPARE(s.maxCapacity, 100000);
        QCOMPARE(s.designCapacity, 125000);
        QVERIFY(!s.energyRate);
        // BAT0/health in sysfs, read off the calling thread.
        QVERIFY(changed.wait(5000));
        QCOMPARE(battery.status().condition, u"Good"_s);
    }

    // Changes are pushed; the display device, when present, gives the
    // summary figures.
    void pushedChanges()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(bus.startUPower("{\"OnBattery\": true}"));
        const QString path = addBattery(bus);
        UPowerBattery battery(&m_thread, bus.connection(), fixtures::path(u"sysfs-desktop"_s));
        QVERIFY(openOn(battery));
        QVERIFY(!battery.status().condition); // no such supply in that tree

        QSignalSpy changed(&battery, &Battery::changed);
        // A change to the device's Percentage reaches the battery as changed with no refresh call.
        setDevice(bus, path, {{u"Percentage"_s, 25.0}});
        QVERIFY(changed.wait(5000));
        QCOMPARE(battery.status().charge, 25.0);

        QDBusMessage set = QDBusMessage::createMethodCall(MockSystemBus::service(), u"/org/freedesktop/UPower"_s,
                                                          u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
        // OnBattery is changed on the manager object through the standard Properties interface;
        // going off battery turns acPowered on.
        set.setArguments({u"org.freedesktop.UPower"_s, u"OnBattery"_s, QVariant::fromValue(QDBusVariant(false))});
        QCOMPARE(bus.connection().call(set).type(), QDBusMessage::ReplyMessage);
        // QTRY_ macros keep running the event loop and retest the condition until it holds or
        // their default timeout passes.
        QTRY_VERIFY(battery.status().acPowered);

        // Once a display device exists, its charge, state, time and rate replace the single
        // battery's figures.
        bus.control(u"SetupDisplayDevice"_s,
                    {2u, 1u, 80.0, 80.0, 100.0, 20.0, qlonglong(0), qlonglong(3600), true, u"battery"_s, 1u});
        QTRY_COMPARE(battery.status().charge, 80.0);
        QTRY_VERIFY(battery.status().charging);
        QTRY_COMPARE(battery.status().minutesToFull, 60);
        QTRY_COMPARE(battery.status().energyRate, 20.0);
        QCOMPARE(battery.status().cycleCount, 240); // still from the battery itself
    }

    // UPower pushes its changes, so refresh() asks the bus for nothing; it
    // only reads the health attribute again.
    void refreshDoesNotPoll()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(bus.startUPower());
        addBattery(bus);
        QTemporaryDir sysfs;
        QVERIFY(fixtures::write(sysfs.path(), u"class/power_supply/BAT0/health"_s, "Good\n"));
        UPowerBattery battery(&m_thread, bus.connection(), sysfs.path());
        QVERIFY(openOn(battery));
        QTRY_COMPARE(battery.status().condition, u"Good"_s);
        // takeLog hands over the log and empties it, so the read below holds only traffic after
        // open.
        QVERIFY(bus.takeLog().contains("GetAll"));

        QVERIFY(fixtures::write(sysfs.path(), u"class/power_supply/BAT0/health"_s, "Overheat\n"));
        QSignalSpy changed(&battery, &Battery::changed);
        // Three refreshes in a row; only one changed with the new health is needed, and the bus
        // must see no property reads.
        for (int i = 0; i < 3; ++i)
            battery.refresh();
        QVERIFY(changed.wait(5000));
        QCOMPARE(battery.status().condition, u"Overheat"_s);
        const QByteArray log = bus.takeLog();
        // Both a bulk GetAll and a single Get count as asking the bus; the log is the failure
        // message.
        QVERIFY2(!log.contains("GetAll") && !log.contains("Get "), log.constData());
    }

    // Values of the wrong type count as missing, not as zero or garbage.
    void mistypedValues()
    {
        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(bus.startUPower());
        const QString path = addBattery(bus);
        UPowerBattery battery(&m_thread, bus.connection(), fixtures::path(u"sysfs-desktop"_s));
        QVERIFY(openOn(battery));
        QSignalSpy changed(&battery, &Battery::changed);
        setDevice(bus, path, {{u"Percentage"_s, u"lots"_s}, {u"TimeToEmpty"_s, u"soon"_s}, {u"ChargeCycles"_s, -1}});
        // The wait covers the push; once charge is empty, the other two fields are checked at
        // once.
        QTRY_VERIFY(!battery.status().charge);
        QVERIFY(!battery.status().minutesToEmpty);
        QVERIFY(!battery.status().cycleCount); // UPower's "unknown"
    }

    void noBattery_data()
    {
        // Each setup name selects what the bus holds before the battery is opened.
        QTest::addColumn<QString>("setup");
        QTest::newRow("no devices") << u"none"_s;
        QTest::newRow("only mains") << u"ac"_s;
        QTest::newRow("battery bay empty") << u"absent"_s;
        QTest::newRow("no UPower on the bus") << u"no-service"_s;
    }

    void noBattery()
    {
        QFETCH(QString, setup);
        MockSystemBus bus;
        QVERIFY(bus.start());
        if (setup != u"no-service")
            QVERIFY(bus.startUPower());
        if (setup == u"ac")
            bus.control(u"AddAC"_s, {u"AC"_s, u"Mains"_s});
        if (setup == u"absent")
            setDevice(bus, addBattery(bus), {{u"IsPresent"_s, false}});
        UPowerBattery battery(&m_thread, bus.connection(), fixtures::path(u"sysfs-laptop"_s));
        // The laptop tree has a battery in sysfs, but UPowerBattery alone does not fall back to
        // it.
        QVERIFY(!openOn(battery));
        QVERIFY(!battery.isOpen());
        QVERIFY(!battery.status().charge);
    }

    // UPower first; the kernel's supplies when UPower has no battery or is
    // not running; no battery anywhere fails.
    void systemBatteryTriesInOrder_data()
    {
        QTest::addColumn<bool>("upower");
        QTest::addColumn<bool>("upowerBattery");
        QTest::addColumn<QString>("sysfs");
        QTest::addColumn<QString>("answers");
        // answers names the source expected to win: upower, sysfs, or empty for none.
        QTest::newRow("UPower battery") << true << true << u"sysfs-laptop"_s << u"upower"_s;
        QTest::newRow("UPower without battery") << true << false << u"sysfs-laptop"_s << u"sysfs"_s;
        // Without UPower on the bus, the charge-gauge tree answers.
        QTest::newRow("no UPower") << false << false << u"sysfs-charge"_s << u"sysfs"_s;
        // UPower runs without a battery and the desktop tree has only a mouse's battery, so
        // nothing opens.
        QTest::newRow("no battery anywhere") << true << false << u"sysfs-desktop"_s << QString();
    }

    void systemBatteryTriesInOrder()
    {
        QFETCH(bool, upower);
        QFETCH(bool, upowerBattery);
        QFETCH(QString, sysfs);
        QFETCH(QString, answers);
        MockSystemBus bus;
        QVERIFY(bus.start());
        if (upower)
            QVERIFY(bus.startUPower());
        if (upowerBattery)
            addBattery(bus);
        // SystemBattery gets both the bus connection and the sysfs root, so it can open either
        // source.
        SystemBattery battery(&m_thread, bus.connection(), fixtures::path(sysfs));
        QSignalSpy changed(&battery, &Battery::changed);
        QCOMPARE(openOn(battery), !answers.isEmpty());
        QCOMPARE(battery.isOpen(), !answers.isEmpty());
        if (answers.isEmpty()) {
            QVERIFY(!battery.activeSource());
            return;
        }
        // qobject_cast tells which concrete battery is active; with a non-empty answers exactly
        // one of the two matches.
        QCOMPARE(bool(qobject_cast<const UPowerBattery *>(battery.activeSource())), answers == u"upower");
        QCOMPARE(bool(qobject_cast<const SysfsBattery *>(battery.activeSource())), answers == u"sysfs");
        // changed may come after opened, so the count is polled until at least one has arrived.
        QTRY_COMPARE_GE(changed.count(), 1);
        QVERIFY(battery.status().charge);
    }
};

QTEST_GUILESS_MAIN(TestUPowerBattery)
#include "tst_upowerbattery.moc"
