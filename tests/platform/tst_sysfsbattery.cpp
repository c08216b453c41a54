/*
 * Tests the battery reader that takes its figures from the kernel's power supply class under a
 * given root, using stored fixture trees and hand-written ones. Every battery shares the test's
 * sampling thread. open() answers later through the opened signal, after which status() holds the
 * parsed BatteryStatus; refresh() rereads the files and reports through changed. The cases check
 * unit conversion, energy- and charge-based gauges, time estimates, machines without a laptop
 * battery and values outside any sensible range.
 */
#include "platform/SamplingThread.h"
#include "platform/SysfsBattery.h"

#include "ProcFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestSysfsBattery final : public QObject
{
    Q_OBJECT

    SamplingThread m_thread;

    // Opens a battery on the tree and waits for the answer.
    static bool openOn(SysfsBattery &battery)
    {
        QSignalSpy opened(&battery, &Battery::opened);
        battery.open();
        // The signal has to come from the event loop; one emitted inside open() would reach a spy
        // created before the call but not a caller that connects afterwards.
        if (!opened.isEmpty())
            qFatal("opened() must not come from within open()");
        if (!opened.wait(5000))
            return false;
        // The first argument of the first emission is the success flag; no answer within five
        // seconds counts as failure.
        return opened.constFirst().constFirst().toBool();
    }

private Q_SLOTS:
    void laptop()
    {
        SysfsBattery battery(&m_thread, fixtures::path(u"sysfs-laptop"_s));
        QSignalSpy changed(&battery, &Battery::changed);
        QVERIFY(openOn(battery));
        QVERIFY(battery.isOpen());
        QCOMPARE(battery.supplyName(), "BAT0");
        // changed may already have fired by the time opened is seen, or come shortly after, so
        // either case passes.
        QVERIFY(changed.count() == 1 || changed.wait(1000));
        const BatteryStatus s = battery.status();
        QCOMPARE(s.charge, 87.0);
        QCOMPARE(s.cycleCount, 112);
        QCOMPARE(s.maxCapacity, 45000); // µWh to mWh
        QCOMPARE(s.designCapacity, 50000);
        // Full against design capacity gives the wear figure: 45000 × 100 / 50000 = 90 %.
        QCOMPARE(*s.maxCapacity * 100 / *s.designCapacity, 90);
        QVERIFY(!s.acPowered); // the AC supply is offline
        QVERIFY(!s.charging);
        QCOMPARE(s.condition, u"Good"_s);
        // 43.5 Wh left at 15 W: 2.9 h; 1.5 Wh to full at that rate: 6 min.
        QCOMPARE(s.minutesToEmpty, 174);
        QCOMPARE(s.minutesToFull, 6);
        QCOMPARE(s.energyRate, 15.0);
    }

    // Charge-based gauge: µAh, a current with the driver's sign, no capacity
    // or cycle attribute.
    void chargeGauge()
    {
        SysfsBattery battery(&m_thread, fixtures::path(u"sysfs-charge"_s));
        QVERIFY(openOn(battery));
        const BatteryStatus s = battery.status();
        QCOMPARE(s.charge, 50.0);
        QVERIFY(!s.cycleCount);
        QCOMPARE(s.maxCapacity, 4000);
        QCOMPARE(s.designCapacity, 5000);
        QVERIFY(s.acPowered);
        QVERIFY(s.charging);
        QVERIFY(!s.condition);
        QCOMPARE(s.minutesToFull, 120);
        // 11 V × 1 A gives 11 W; the sign of the driver's current does not change the rate.
        QCOMPARE(s.energyRate, 11.0);
    }

    void noBattery_data()
    {
        QTest::addColumn<QString>("root");
        // A supply that is not the machine's own battery, such as a mouse's, is not enough to
        // open.
        QTest::newRow("only a mouse's battery") << fixtures::path(u"sysfs-desktop"_s);
        QTest::newRow("no power supply class") << fixtures::path(u"does-not-exist"_s);
    }

    void noBattery()
    {
        QFETCH(QString, root);
        SysfsBattery battery(&m_thread, root);
        QVERIFY(!openOn(battery));
        QVERIFY(!battery.isOpen());
        // charge is an optional that stays empty when nothing was opened.
        QVERIFY(!battery.status().charge);
    }

    // The driver's own estimates win; a refresh reads the files again and
    // reports the change from the event loop.
    void refreshReadsAgain()
    {
        QTemporaryDir root;
        const QString bat = u"class/power_supply/BAT0/"_s;
        QVERIFY(fixtures::write(root.path(), bat + u"type"_s, "Battery\n"));
        QVERIFY(fixtures::write(root.path(), bat + u"status"_s, "Discharging\n"));
        QVERIFY(fixtures::write(root.path(), bat + u"capacity"_s, "64\n"));
        // time_to_empty_now is in seconds: 3600 s read as 60 minutes.
        QVERIFY(fixtures::write(root.path(), bat + u"time_to_empty_now"_s, "3600\n"));
        SysfsBattery battery(&m_thread, root.path());
        QVERIFY(openOn(battery));
        QCOMPARE(battery.status().minutesToEmpty, 60);
        // While discharging, minutes to full is zero rather than unknown.
        QCOMPARE(battery.status().minutesToFull, 0);
        QVERIFY(!battery.status().acPowered); // no external supply listed: the status decides

        QVERIFY(fixtures::write(root.path(), bat + u"capacity"_s, "63\n"));
        // With "Not charging" the battery sits on mains without filling, so acPowered becomes true
        // while charging stays false.
        QVERIFY(fixtures::write(root.path(), bat + u"status"_s, "Not charging\n"));
        QSignalSpy changed(&battery, &Battery::changed);
        battery.refresh();
        // refresh() returns before the reread; the new values arrive through changed from the
        // event loop.
        QVERIFY(changed.wait(1000));
        QCOMPARE(battery.status().charge, 63.0);
        QVERIFY(battery.status().acPowered);
        QVERIFY(!battery.status().charging);
    }

    void absurdValues()
    {
        QTemporaryDir root;
        const QString bat = u"class/power_supply/BAT0/"_s;
        QVERIFY(fixtures::write(root.path(), bat + u"type"_s, "Battery\n"));
        // A percentage over 100 is expected to clamp to 100; the other values are negative or do
        // not fit a 64-bit integer.
        QVERIFY(fixtures::write(root.path(), bat + u"capacity"_s, "250\n"));
        QVERIFY(fixtures::write(root.path(), bat + u"cycle_count"_s, "-1\n"));
        QVERIFY(fixtures::write(root.path(), bat + u"energy_now"_s, "-9999999999999999999999\n"));
        QVERIFY(fixtures::write(root.path(), bat + u"energy_full"_s, "9999999999999999999999\n"));
        QVERIFY(fixtures::write(root.path(), bat + u"voltage_now"_s, "-9999999999999999999999\n"));
        QVERIFY(fixtures::write(root.path(), bat + u"current_now"_s, "9999999999999999999999\n"));
        SysfsBattery battery(&m_thread, root.path());
        QVERIFY(openOn(battery));
        const BatteryStatus s = battery.status();
        QCOMPARE(s.charge, 100.0);
        QVERIFY(!s.cycleCount);  // unknown
        QVERIFY(!s.maxCapacity); // no design capacity to compare with
        // Whatever the overflowing energy, voltage and current give, the estimates must stay
        // non-negative and the rate finite.
        QCOMPARE_GE(*s.minutesToEmpty, 0);
        QCOMPARE_GE(*s.minutesToFull, 0);
        QVERIFY(std::isfinite(*s.energyRate));
    }
};

QTEST_GUILESS_MAIN(TestSysfsBattery)
#include "tst_sysfsbattery.moc"
