/*
 * Checks the value NightCurve produces across a night. The first data-driven test gives
 * nightTarget a sunrise at 06:00 and an evening at 18:00 of the same UTC day. The second gives
 * target real coordinates and instants. The last places instants in a London night that SunCalc
 * works out. The expectations show 6500 at midday and at both ends of the night, 1900 at its
 * middle, and a fall between them that follows a square root of the distance from the nearer end.
 */
#include "core/NightCurve.h"
#include "core/SunCalc.h"

#include <QTest>

#include <cmath>

using namespace lumadeck;

class TestNightCurve final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void curveAcrossTheNight_data()
    {
        // Evening at 18:00 and sunrise at 06:00 (seconds of one day).
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        const double evening = 18 * 3600.0;
        QTest::newRow("midday") << 12 * 3600.0 << 6500.0 << 0.0;
        // Midnight is six hours after the previous evening and six hours before sunrise, the exact
        // middle of a twelve-hour night, so 1900 is expected with no tolerance.
        QTest::newRow("middle of the night, after midnight") << 24 * 3600.0 + 0 << 1900.0 << 0.0;
        // Sixty seconds inside either end of the night the value has only begun to fall from 6500,
        // so these two rows allow 20 either way instead of an exact match.
        QTest::newRow("just after the evening") << evening + 60 << 6500.0 << 20.0;
        QTest::newRow("just before sunrise") << 6 * 3600.0 - 60 << 6500.0 << 20.0;
        // Three hours into a twelve-hour night is a quarter of it. The expected value is traced as
        // 4600 (6500 minus 1900) times sqrt(0.5), about 3252.6, truncated to 3252, giving 3248.
        QTest::newRow("quarter of the night") << evening + 3 * 3600 << 6500 - std::trunc(4600 * std::sqrt(0.5)) << 0.0;
        // At 03:00 the evening passed in is the one still ahead, later today, yet the instant lies
        // in the night that began the previous evening. It sits three hours before sunrise, a
        // quarter from the night's end, so the expected value matches the quarter row.
        QTest::newRow("early morning, before the day's sunrise")
            << 3 * 3600.0 << 6500 - std::trunc(4600 * std::sqrt(0.5)) << 0.0;
    }

    void curveAcrossTheNight()
    {
        QFETCH(double, now);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        // The day's own times, as a calculation for "now" gives them: the
        // sunrise of now's day and its evening.
        const double day = std::floor(now / 86400) * 86400;
        // The day is the UTC day holding now, so sunrise and evening are always that day's, even
        // when now comes before both. This is how a calculation made for now hands them over.
        const double target = NightCurve::nightTarget(now, day + 6 * 3600, day + 18 * 3600);
        QVERIFY2(std::abs(target - expected) <= tolerance, qPrintable(QString::number(target)));
    }

    void placesOnEarth_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("expected");
        // 2026-06-21 and 2026-12-21, 12:00 UTC.
        QTest::newRow("midnight sun") << 1782043200.0 << 69.65 << 18.96 << 6500.0;
        QTest::newRow("polar night") << 1797854400.0 << 69.65 << 18.96 << 1900.0;
        QTest::newRow("polar night, south, June") << 1782043200.0 << -77.85 << 166.68 << 1900.0;
        QTest::newRow("London noon") << 1782043200.0 << 51.5 << -0.13 << 6500.0;
    }

    void placesOnEarth()
    {
        QFETCH(double, now);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, expected);
        // An exact comparison is used, so these cases must land on the plain 6500 or 1900 with no
        // rounding left over.
        QCOMPARE(NightCurve::target(now, latitude, longitude), expected);
    }

    void solarMidnightIsTheColdestInLondon()
    {
        // 2026-06-21 in London: the night's middle lies near the nadir.
        const SunCalc sun(1782043200, 51.5, -0.13);
        // The middle is taken between the sunsetStart of this day and the next day's sunrise,
        // approximated as this sunrise plus 86400. The thresholds of 1910 and 6470 leave room for
        // the night target measures not matching these SunCalc instants exactly.
        const double middle = (sun.sunsetStart + sun.sunrise + 86400) / 2;
        QVERIFY(NightCurve::target(middle, 51.5, -0.13) < 1910);
        QVERIFY(NightCurve::target(sun.sunsetStart + 30, 51.5, -0.13) > 6470);
        QVERIFY(NightCurve::target(sun.sunrise + 86400 - 30, 51.5, -0.13) > 6470);
    }
};

QTEST_GUILESS_MAIN(TestNightCurve)
#include "tst_nightcurve.moc"
