/*
 * Tests the reader that picks one power supply under a given root and turns its sysfs attributes
 * into a sample. A sample holds watts, millivolts, signed milliamps and the supply's name. Stored
 * trees cover a discharging laptop, a charging gauge and machines with no usable supply. Hand-made
 * trees written by writeSupplies cover units, the order in which supplies are chosen, empty bays,
 * and unreadable or overflowing values. powerStatus() lists the supplies anew on each call, which
 * the last test checks by adding and removing a battery between calls.
 */
#include "platform/SysfsPowerReader.h"

#include "ProcFixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

using Attributes = QList<std::pair<QString, QByteArray>>;

// Writes supply folders under root/class/power_supply: "name/attribute".
bool writeSupplies(const QString &root, const Attributes &attributes)
{
    // Each attribute gets a trailing newline, as the kernel's own files end; the first failed
    // write stops the loop and returns false.
    for (const auto &[file, value] : attributes) {
        if (!fixtures::write(root, u"class/power_supply/"_s + file, value + '\n'))
            return false;
    }
    return true;
}

} // namespace

class TestSysfsPowerReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixtureTrees_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("watts");
        QTest::addColumn<qint64>("voltage");
        QTest::addColumn<qint64>("amperage");
        QTest::addColumn<QString>("supply");
        // power_now 15 W at 12 V: 1250 mA flowing out.
        QTest::newRow("laptop, discharging")
            << u"sysfs-laptop"_s << true << 15.0 << qint64(12000) << qint64(-1250) << u"BAT0"_s;
        // 11 V x 1 A; the driver's negative current does not make a charging
        // battery look as if it were discharging.
        QTest::newRow("charge gauge, charging")
            << u"sysfs-charge"_s << true << 11.0 << qint64(11000) << qint64(1000) << u"BAT1"_s;
        // A mouse's battery reports no draw: no sample.
        QTest::newRow("desktop") << u"sysfs-desktop"_s << false << 0.0 << qint64(0) << qint64(0) << QString();
        QTest::newRow("no power supply class")
            << u"does-not-exist"_s << false << 0.0 << qint64(0) << qint64(0) << QString();
    }

    void fixtureTrees()
    {
        QFETCH(QString, tree);
        QFETCH(bool, present);
        SysfsPowerReader reader(fixtures::path(tree));
        // powerStatus() returns an optional that is empty when no supply gives a reading.
        const auto status = reader.powerStatus();
        QCOMPARE(status.has_value(), present);
        // Rows without a sample fill the remaining columns with zeros that are never fetched.
        if (!present)
            return;
        QFETCH(double, watts);
        QFETCH(qint64, voltage);
        QFETCH(qint64, amperage);
        QFETCH(QString, supply);
        QCOMPARE(status->watts, watts);
        QCOMPARE(status->voltage, voltage);
        QCOMPARE(status->amperage, amperage);
        QCOMPARE(status->supply, supply);
    }

    void handMade_data()
    {
        QTest::addColumn<Attributes>("attributes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("watts");
        QTest::addColumn<std::optional<qint64>>("voltage");
        QTest::addColumn<std::optional<qint64>>("amperage");

        // Attributes are in µV and µA: 12000000 µV gives 12000 mV and 1500000 µA gives 1500 mA,
        // made negative because the status is Discharging. 12 V × 1.5 A = 18 W.
        QTest::newRow("12 V, 1.5 A out") << Attributes{{u"BAT0/type"_s, "Battery"},
                                                       {u"BAT0/status"_s, "Discharging"},
                                                       {u"BAT0/voltage_now"_s, "12000000"},
                                                       {u"BAT0/current_now"_s, "1500000"}}
                                         << true << 18.0 << std::optional<qint64>(12000)
                                         << std::optional<qint64>(-1500);
        // power_now alone is in µW: 7250000 gives 7.25 W, with voltage and current left unset.
        QTest::newRow("power only") << Attributes{{u"BAT0/type"_s, "Battery"}, {u"BAT0/power_now"_s, "7250000"}} << true
                                    << 7.25 << std::optional<qint64>() << std::optional<qint64>();
        // A negative power reading gives its magnitude, 5 W.
        QTest::newRow("negative power") << Attributes{{u"BAT0/type"_s, "Battery"}, {u"BAT0/power_now"_s, "-5000000"}}
                                        << true << 5.0 << std::optional<qint64>() << std::optional<qint64>();
        // A zero current still yields a sample: 0 W, with 12600000 µV read as 12600 mV.
        QTest::newRow("full on AC draws nothing")
            << Attributes{{u"BAT0/type"_s, "Battery"},
                          {u"BAT0/status"_s, "Full"},
                          {u"BAT0/voltage_now"_s, "12600000"},
                          {u"BAT0/current_now"_s, "0"}}
            << true << 0.0 << std::optional<qint64>(12600) << std::optional<qint64>(0);
        // An empty bay is passed over; the UPS answers.
        QTest::newRow("empty bay, then the UPS") << Attributes{{u"BAT0/type"_s, "Battery"},
                                                               {u"BAT0/present"_s, "0"},
                                                               {u"BAT0/power_now"_s, "9000000"},
                                                               {u"ups/type"_s, "UPS"},
                                                               {u"ups/power_now"_s, "60000000"}}
                                                 << true << 60.0 << std::optional<qint64>() << std::optional<qint64>();
        // Batteries answer before other supplies, whatever their names.
        QTest::newRow("battery first") << Attributes{{u"AAA/type"_s, "UPS"},
                                                     {u"AAA/power_now"_s, "60000000"},
                                                     {u"zbat/type"_s, "Battery"},
                                                     {u"zbat/power_now"_s, "3000000"}}
                                       << true << 3.0 << std::optional<qint64>() << std::optional<qint64>();
        // power_now with trailing letters and an empty voltage are both rejected. A current of
        // 1000 µA without a voltage gives no power, so there is no sample at all.
        QTest::newRow("garbage values") << Attributes{{u"BAT0/type"_s, "Battery"},
                                                      {u"BAT0/power_now"_s, "12abc"},
                                                      {u"BAT0/voltage_now"_s, ""},
                                                      {u"BAT0/current_now"_s, "1000"}}
                                        << false << 0.0 << std::optional<qint64>() << std::optional<qint64>();
        // power_now does not fit qint64, and the expected watts are the qint64 maximum read as µW.
        // A voltage of 1 µV rounds down to 0 mV. With no current_now, the current is expected at
        // the qint64 minimum, negative because the battery is discharging.
        QTest::newRow("absurd values stay finite") << Attributes{{u"BAT0/type"_s, "Battery"},
                                                                 {u"BAT0/status"_s, "Discharging"},
                                                                 {u"BAT0/power_now"_s, "99999999999999999999999"},
                                                                 {u"BAT0/voltage_now"_s, "1"}}
                                                   << true << 9223372036854.775807 << std::optional<qint64>(0)
                                                   << std::optional<qint64>(std::numeric_limits<qint64>::min());
    }

    void handMade()
    {
        QFETCH(Attributes, attributes);
        QFETCH(bool, present);
        QTemporaryDir root;
        // Each row writes into its own temporary root, so supplies from one row never show up in
        // another.
        QVERIFY(writeSupplies(root.path(), attributes));
        SysfsPowerReader reader(root.path());
        const auto status = reader.powerStatus();
        QCOMPARE(status.has_value(), present);
        if (!present)
            return;
        QFETCH(double, watts);
        QFETCH(std::optional<qint64>, voltage);
        QFETCH(std::optional<qint64>, amperage);
        QCOMPARE(status->watts, watts);
        QCOMPARE(status->voltage, voltage);
        QCOMPARE(status->amperage, amperage);
    }

    // The supplies are listed at every sample: a battery plugged in later is
    // found, one removed is no longer read.
    void suppliesComeAndGo()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath(u"class/power_supply"_s)));
        SysfsPowerReader reader(root.path());
        // The class folder exists but is empty, so there is no sample.
        QVERIFY(!reader.powerStatus());
        QVERIFY(writeSupplies(root.path(), {{u"BAT1/type"_s, "Battery"}, {u"BAT1/power_now"_s, "4000000"}}));
        QCOMPARE(reader.powerStatus()->watts, 4.0);
        // After the folder is removed the next call finds nothing, so no supply list is carried
        // over from earlier calls.
        QVERIFY(QDir(root.filePath(u"class/power_supply/BAT1"_s)).removeRecursively());
        QVERIFY(!reader.powerStatus());
    }
};

QTEST_GUILESS_MAIN(TestSysfsPowerReader)
#include "tst_sysfspowerreader.moc"
