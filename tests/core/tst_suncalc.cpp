/*
 * Checks SunCalc against a reference table in fixtures/suntimes.txt. Each row gives a name, an
 * input line of time, latitude and longitude, and sixteen expected instants or nan. The same table
 * is fed to the command-line program named by LUMADECK_SUNTIMES, whose printed output must match
 * it. Further tests check the shape of an equinox day on the equator, a polar day, and a few sun
 * and moon positions.
 */
#include "core/SunCalc.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <cmath>

using namespace lumadeck;

namespace {

QString fixture()
{
    // A non-empty LUMADECK_TEST_DATA overrides the source directory that is built in at compile
    // time.
    const QByteArray data = qgetenv("LUMADECK_TEST_DATA");
    return QString::fromLocal8Bit(data.isEmpty() ? QByteArray(QT_TESTCASE_SOURCEDIR) : data) +
           QStringLiteral("/fixtures/suntimes.txt");
}

// Rows of the reference table: name | input line | sixteen expected instants,
// made with the published JavaScript SunCalc 1.9.0 (the header of the file
// says how).
struct Row {
    QString name;
    QString input;
    QStringList expected;
};

QList<Row> referenceRows()
{
    QFile file(fixture());
    // A missing table stops the whole run instead of giving zero rows, which would pass silently.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(fixture()));
    QList<Row> rows;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('|'));
        // Any line that is not blank or a # comment must split into exactly three parts on |, or
        // the run stops.
        if (parts.size() != 3)
            qFatal("bad fixture line: %s", qPrintable(line));
        rows.append({parts[0], parts[1], parts[2].split(QLatin1Char(' '))});
    }
    return rows;
}

// The order must match the columns of the table and the fields the command-line program prints,
// since both are compared by position.
QList<double> instants(const SunCalc &sun)
{
    return {sun.sunrise,      sun.sunriseEnd, sun.goldenHourEnd, sun.solarNoon, sun.goldenHour, sun.sunsetStart,
            sun.sunset,       sun.dusk,       sun.nauticalDusk,  sun.night,     sun.nadir,      sun.nightEnd,
            sun.nauticalDawn, sun.dawn,       sun.blueHourEnd,   sun.blueHour};
}

// Instants are in seconds, so the tolerance is ten milliseconds.
constexpr double kToleranceSeconds = 0.01;

} // namespace

class TestSunCalc final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesTheReference_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        for (const Row &row : referenceRows())
            QTest::newRow(qPrintable(row.name)) << row.input << row.expected;
    }

    void matchesTheReference()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        const QStringList in = input.split(QLatin1Char(' '));
        const SunCalc sun(in[0].toDouble(), in[1].toDouble(), in[2].toDouble());
        const QList<double> actual = instants(sun);
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            // NaN never compares equal, so an undefined instant is checked with isnan instead of
            // by difference.
            if (expected[i] == u"nan") {
                QVERIFY2(std::isnan(actual[i]), qPrintable(QStringLiteral("field %1: %2").arg(i).arg(actual[i])));
            } else {
                QVERIFY2(
                    std::abs(actual[i] - expected[i].toDouble()) < kToleranceSeconds,
                    qPrintable(
                        QStringLiteral("field %1: %2, expected %3").arg(i).arg(actual[i], 0, 'f', 3).arg(expected[i])));
            }
        }
    }

    void dayShapeAtTheEquinoxOnTheEquator()
    {
        const SunCalc sun(1774008000, 0, 0); // 2026-03-20 12:00 UTC
        // The day lasts 12 hours within 15 minutes, and noon lies midway between sunrise and
        // sunset within a millisecond.
        QVERIFY(std::abs((sun.sunset - sun.sunrise) - 12 * 3600) < 15 * 60);
        QVERIFY(std::abs((sun.sunrise + sun.sunset) / 2 - sun.solarNoon) < 1e-3);
        // The comparison is exact, so nadir must be computed as exactly half a day before noon.
        QCOMPARE(sun.solarNoon - sun.nadir, 43200.0);
        // Each altitude lower than the last comes earlier in the morning.
        QVERIFY(sun.nightEnd < sun.nauticalDawn && sun.nauticalDawn < sun.dawn && sun.dawn < sun.blueHourEnd &&
                sun.blueHourEnd < sun.sunrise && sun.sunrise < sun.sunriseEnd && sun.sunriseEnd < sun.goldenHourEnd);
    }

    void polarDayLeavesOnlyTheRowsTheSunCannotReachUndefined()
    {
        const SunCalc sun(1782043200, 69.6496, 18.956); // Tromsø, 2026-06-21
        // In polar day the instants tied to the sun crossing the horizon, and to night, are
        // undefined, while golden hour, noon and nadir still have values.
        QVERIFY(std::isnan(sun.sunrise) && std::isnan(sun.sunset) && std::isnan(sun.night));
        QVERIFY(std::isfinite(sun.goldenHourEnd) && std::isfinite(sun.goldenHour));
        QVERIFY(std::isfinite(sun.solarNoon) && std::isfinite(sun.nadir));
    }

    void sunAndMoonPositions()
    {
        // The sun stands nearly overhead at noon on the equator at the
        // equinox, and far below the horizon at midnight.
        const SunPosition noon = SunCalc::sunPosition(1774008530, 0, 0);
        QVERIFY(noon.altitude > 88 * Constants::rad);
        const SunPosition midnight = SunCalc::sunPosition(1774008530 - 43200, 0, 0);
        QVERIFY(midnight.altitude < -80 * Constants::rad);

        // 2026-01-03 10:03 UTC is a full moon, 2026-01-18 19:52 UTC a new one.
        const MoonIllumination full = SunCalc::moonIllumination(1767434580);
        QVERIFY(full.fraction > 0.99);
        QVERIFY(std::abs(full.phase - 0.5) < 0.02);
        const MoonIllumination dark = SunCalc::moonIllumination(1768765920);
        QVERIFY(dark.fraction < 0.01);

        const MoonPosition moon = SunCalc::moonPosition(1767434580, 51.5, 0);
        QVERIFY(moon.distance > 356000 && moon.distance < 407000);
        QVERIFY(std::abs(moon.altitude) <= Constants::pi / 2 + 0.01);
    }

    void commandLineProgramPrintsTheTable()
    {
        QProcess suntimes;
        suntimes.start(QStringLiteral(LUMADECK_SUNTIMES));
        QVERIFY(suntimes.waitForStarted());
        QByteArray input;
        QByteArray expected;
        for (const Row &row : referenceRows()) {
            input += row.input.toUtf8() + '\n';
            expected += row.expected.join(QLatin1Char(' ')).toUtf8() + '\n';
        }
        // The last line is invalid. The program must exit with code 1 and report it on stderr by
        // its 1-based number, one past the number of good rows.
        input += "not a line\n";
        suntimes.write(input);
        suntimes.closeWriteChannel();
        QVERIFY(suntimes.waitForFinished());
        QCOMPARE(suntimes.exitCode(), 1);
        const QByteArray badLine = "line " + QByteArray::number(referenceRows().size() + 1);
        QVERIFY(suntimes.readAllStandardError().contains(badLine));

        // The same instants, each within the tolerance, in the same places.
        const QList<QByteArray> got = suntimes.readAllStandardOutput().split('\n');
        const QList<QByteArray> want = expected.split('\n');
        QCOMPARE(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            const QList<QByteArray> g = got[i].split(' ');
            const QList<QByteArray> w = want[i].split(' ');
            QCOMPARE(g.size(), w.size());
            for (qsizetype j = 0; j < w.size(); ++j) {
                // nan fields and the final empty field must match as text. Numbers may differ by
                // the tolerance plus another millisecond.
                if (w[j] == "nan" || w[j].isEmpty())
                    QCOMPARE(g[j], w[j]);
                else
                    QVERIFY2(std::abs(g[j].toDouble() - w[j].toDouble()) < kToleranceSeconds + 0.001,
                             QByteArray(g[j] + " against " + w[j]).constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSunCalc)
#include "tst_suncalc.moc"
