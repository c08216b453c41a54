/*
 * Table-driven tests fix the exact output of the statstext formatting helpers and the trimming
 * rule of SampleHistory. The helpers covered are durations, battery mode and remaining time, whole
 * and decimal percents, integer ratios, watts and byte rates. Each *_data slot declares columns
 * and rows, and the slot of the same name fetches one row at a time and compares the helper's
 * result with it.
 */
#include "stats/SampleHistory.h"
#include "stats/StatsText.h"

#include <QTest>

#include <limits>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestStatsText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows show the rules of formatTime: hours and minutes are split and singular or plural is
    // chosen for each, a zero minute part is left out ("1 hour"), hours never roll into days, and
    // negative input clamps to "0 minutes".
    void formatTime_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0 minutes"_s;
        QTest::newRow("1") << qint64(1) << u"1 minute"_s;
        QTest::newRow("45") << qint64(45) << u"45 minutes"_s;
        QTest::newRow("60") << qint64(60) << u"1 hour"_s;
        QTest::newRow("61") << qint64(61) << u"1 hour, 1 minute"_s;
        QTest::newRow("119") << qint64(119) << u"1 hour, 59 minutes"_s;
        QTest::newRow("120") << qint64(120) << u"2 hours"_s;
        QTest::newRow("135") << qint64(135) << u"2 hours, 15 minutes"_s;
        // 1441 = 24 × 60 + 1, so the hour count keeps growing past a day.
        QTest::newRow("a day and a minute") << qint64(1441) << u"24 hours, 1 minute"_s;
        QTest::newRow("negative") << qint64(-5) << u"0 minutes"_s;
    }

    void formatTime()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(statstext::formatTime(minutes), text);
    }

    // powerMode looks at ac first, then charging: AC gives "AC Powered" whatever charging says.
    // remaining never prints a minute figure while on AC. Off AC, it uses toFull when charging and
    // toEmpty otherwise, and a zero estimate reads "Calculating...".
    void batteryTexts_data()
    {
        QTest::addColumn<bool>("ac");
        QTest::addColumn<bool>("charging");
        QTest::addColumn<qint64>("toEmpty");
        QTest::addColumn<qint64>("toFull");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("on battery, estimating")
            << false << false << qint64(0) << qint64(0) << u"Discharging"_s << u"Calculating..."_s;
        QTest::newRow("on battery") << false << false << qint64(135) << qint64(0) << u"Discharging"_s
                                    << u"2 hours, 15 minutes"_s;
        QTest::newRow("AC, full") << true << false << qint64(0) << qint64(0) << u"AC Powered"_s << u"Fully charged"_s;
        // On AC with a zero time to full, the text is "Fully charged" even though toEmpty is 300.
        QTest::newRow("AC, charging, full estimate 0")
            << true << true << qint64(300) << qint64(0) << u"AC Powered"_s << u"Fully charged"_s;
        // On AC and charging with 42 minutes to full, the text is still "Unknown", not "42
        // minutes".
        QTest::newRow("AC, charging, 42 to full")
            << true << true << qint64(0) << qint64(42) << u"AC Powered"_s << u"Unknown"_s;
        // Charging without AC prints toFull; the 500 minutes in toEmpty are ignored.
        QTest::newRow("charging without AC")
            << false << true << qint64(500) << qint64(42) << u"Charging"_s << u"42 minutes"_s;
        QTest::newRow("charging without AC, estimating")
            << false << true << qint64(500) << qint64(0) << u"Charging"_s << u"Calculating..."_s;
    }

    void batteryTexts()
    {
        QFETCH(bool, ac);
        QFETCH(bool, charging);
        QFETCH(qint64, toEmpty);
        QFETCH(qint64, toFull);
        QFETCH(QString, mode);
        QFETCH(QString, remaining);
        QCOMPARE(statstext::powerMode(ac, charging), mode);
        QCOMPARE(statstext::remaining(ac, charging, toEmpty, toFull), remaining);
    }

    // wholePercent truncates toward zero (37.99 → 37, -3.7 → -3) and turns infinity and NaN into
    // 0%. decimalPercent keeps at least one decimal (5 → 5.0%), prints every digit the double
    // needs (0.1 + 0.2 → 0.30000000000000004%) and writes non-finite values as inf and nan.
    void percentTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("12.3") << 12.3 << u"12%"_s << u"12.3%"_s;
        QTest::newRow("5") << 5.0 << u"5%"_s << u"5.0%"_s;
        QTest::newRow("0") << 0.0 << u"0%"_s << u"0.0%"_s;
        QTest::newRow("37.99") << 37.99 << u"37%"_s << u"37.99%"_s;
        QTest::newRow("two processors") << 200.0 << u"200%"_s << u"200.0%"_s;
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0%"_s << u"0.30000000000000004%"_s;
        QTest::newRow("negative") << -3.7 << u"-3%"_s << u"-3.7%"_s;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"0%"_s << u"inf%"_s;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << u"0%"_s << u"nan%"_s;
    }

    void percentTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, whole);
        QFETCH(QString, decimal);
        QCOMPARE(statstext::wholePercent(value), whole);
        QCOMPARE(statstext::decimalPercent(value), decimal);
    }

    // ratioPercent returns an optional. It is empty when whole is 0, and value_or turns that into
    // an empty QString for the compare. Results above 100% are kept (5100 / 5000 → 102%), and
    // fractions are truncated (1024 / 16384 = 6.25% → 6%).
    void ratioPercent_data()
    {
        QTest::addColumn<quint64>("part");
        QTest::addColumn<quint64>("whole");
        QTest::addColumn<QString>("text"); // empty: no text
        constexpr quint64 MiB = 1024 * 1024;
        QTest::newRow("capacity 4500 of 5000") << quint64(4500) << quint64(5000) << u"90%"_s;
        QTest::newRow("worn past design") << quint64(5100) << quint64(5000) << u"102%"_s;
        QTest::newRow("1024 MiB of 16384 MiB") << 1024 * MiB << 16384 * MiB << u"6%"_s;
        QTest::newRow("no design capacity") << quint64(4500) << quint64(0) << QString();
        // 2^62 × 100 exceeds 2^64, so this row passes only if the helper does not multiply part by
        // 100 in 64-bit integers first. The expected result is 2^62 / 2^63 = 50%.
        QTest::newRow("huge, no overflow") << (quint64(1) << 62) << (quint64(1) << 63) << u"50%"_s;
    }

    void ratioPercent()
    {
        QFETCH(quint64, part);
        QFETCH(quint64, whole);
        QFETCH(QString, text);
        QCOMPARE(statstext::ratioPercent(part, whole).value_or(QString()), text);
    }

    // wattsFrom ignores the sign of the current: 12000 mV × 1500 mA / 10^6 = 18 W in both
    // directions. watts() drops the fraction, so 11400 × 850 / 10^6 = 9.69 W is printed as "9 W".
    void power_data()
    {
        QTest::addColumn<double>("millivolts");
        QTest::addColumn<double>("milliamperes");
        QTest::addColumn<double>("watts");
        QTest::addColumn<QString>("text");
        QTest::newRow("discharging") << 12000.0 << -1500.0 << 18.0 << u"18 W"_s;
        QTest::newRow("charging") << 12000.0 << 1500.0 << 18.0 << u"18 W"_s;
        QTest::newRow("fraction dropped") << 11400.0 << -850.0 << 9.69 << u"9 W"_s;
        QTest::newRow("nothing flows") << 12000.0 << 0.0 << 0.0 << u"0 W"_s;
    }

    void power()
    {
        QFETCH(double, millivolts);
        QFETCH(double, milliamperes);
        QFETCH(double, watts);
        QFETCH(QString, text);
        const double computed = statstext::wattsFrom(millivolts, milliamperes);
        QCOMPARE(computed, watts);
        QCOMPARE(statstext::watts(computed), text);
    }

    // The units step by 1024, and a unit is picked only after rounding. 1048575 bytes/s is one
    // byte short of 1 MiB yet reads "1 MB/s", while 1024000 bytes/s stays at "1000 KB/s". A rate
    // of 1 takes the singular "byte", and negative or NaN rates read "0 bytes/s".
    void rates_data()
    {
        QTest::addColumn<double>("bytesPerSecond");
        QTest::addColumn<QString>("text");
        QTest::newRow("idle") << 0.0 << u"0 bytes/s"_s;
        QTest::newRow("one byte") << 1.0 << u"1 byte/s"_s;
        QTest::newRow("under a kilobyte") << 1023.0 << u"1023 bytes/s"_s;
        QTest::newRow("one kilobyte") << 1024.0 << u"1 KB/s"_s;
        QTest::newRow("2048000 bytes over 2 s") << 1024000.0 << u"1000 KB/s"_s;
        QTest::newRow("rounds up into MB") << 1048575.0 << u"1 MB/s"_s;
        QTest::newRow("1.5 MB") << 1.5 * 1024 * 1024 << u"1.5 MB/s"_s;
        QTest::newRow("2.25 GB") << 2.25 * 1024 * 1024 * 1024 << u"2.25 GB/s"_s;
        QTest::newRow("negative") << -4096.0 << u"0 bytes/s"_s;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"0 bytes/s"_s;
    }

    void rates()
    {
        QFETCH(double, bytesPerSecond);
        QFETCH(QString, text);
        QCOMPARE(statstext::rate(bytesPerSecond), text);
    }

    // SampleHistory(capacity) keeps only the newest capacity values. After appending 1..samples,
    // the oldest kept value is samples − capacity + 1 once the history is full; for example, 21
    // samples in a capacity of 20 keep 2..21.
    void historyKeepsTheNewestSamples_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("oldest");
        QTest::newRow("CPU: 20 samples") << 20 << 20 << 20 << 1.0;
        QTest::newRow("CPU: the 21st drops the first") << 20 << 21 << 20 << 2.0;
        QTest::newRow("memory: 21 samples") << 21 << 21 << 21 << 1.0;
        QTest::newRow("memory: 22 samples keep 21") << 21 << 22 << 21 << 2.0;
        QTest::newRow("not yet full") << 20 << 3 << 3 << 1.0;
    }

    void historyKeepsTheNewestSamples()
    {
        QFETCH(int, capacity);
        QFETCH(int, samples);
        QFETCH(int, size);
        QFETCH(double, oldest);
        SampleHistory history(capacity);
        for (int i = 1; i <= samples; ++i)
            history.append(i);
        QCOMPARE(history.size(), size);
        // values() runs from oldest to newest, so the last value is always the newest one
        // appended.
        QCOMPARE(history.values().first(), oldest);
        QCOMPARE(history.values().last(), double(samples));
    }
};

QTEST_GUILESS_MAIN(TestStatsText)
#include "tst_statstext.moc"
