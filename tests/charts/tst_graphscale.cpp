/*
 * Data-driven QtTest checks of three chart helpers: computeGraphScale, which turns graph values
 * and GraphScaleOptions into a min, max and grid step; axisLabelIndexes, which picks the element
 * indexes that get an axis label; and byteCountGraphText, which formats a byte count. Each *_data
 * slot builds a table whose rows QtTest feeds, one at a time, to the slot of the same name without
 * the suffix. That slot reads the columns back with QFETCH by name and type.
 */
#include "charts/GraphScale.h"
#include "charts/GraphText.h"

#include <QTest>

#include <limits>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestGraphScale final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scale_data();
    void scale();
    void axisLabels_data();
    void axisLabels();
    void byteCounts_data();
    void byteCounts();
};

void TestGraphScale::scale_data()
{
    QTest::addColumn<QList<GraphValues>>("graphs");
    QTest::addColumn<bool>("percentage");
    QTest::addColumn<bool>("useMinValue");
    QTest::addColumn<float>("minValue");
    QTest::addColumn<int>("roundTo");
    QTest::addColumn<float>("expectedMin");
    QTest::addColumn<float>("expectedMax");

    using G = QList<GraphValues>;
    // A double NaN inside GraphValues; the "gaps and NaN" row expects it to be skipped, so only
    // 3.0 counts and the maximum rounds up to 10.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("23.4 rounds up to 30") << G{{23.4}} << false << true << 0.0f << 10 << 0.0f << 30.0f;
    QTest::newRow("percentage at least 100") << G{{23.4}} << true << true << 0.0f << 10 << 0.0f << 100.0f;
    QTest::newRow("130 percent stays 130") << G{{130.0, 20.0}} << true << true << 0.0f << 10 << 0.0f << 130.0f;
    QTest::newRow("130.5 percent goes to 140") << G{{130.5}} << true << true << 0.0f << 10 << 0.0f << 140.0f;
    QTest::newRow("exact multiple stays") << G{{40.0}} << false << true << 0.0f << 10 << 0.0f << 40.0f;
    QTest::newRow("18 watts to 20") << G{{18.0}} << false << true << 0.0f << 10 << 0.0f << 20.0f;
    QTest::newRow("all zero") << G{{0.0, 0.0, 0.0}} << false << true << 0.0f << 10 << 0.0f << 0.0f;
    QTest::newRow("no graphs") << G{} << false << true << 0.0f << 10 << 0.0f << 0.0f;
    // The maximum is taken over every graph: 57 from the second graph rounds up to 60, and its
    // nullopt element is ignored.
    QTest::newRow("largest over all graphs")
        << G{{5.0}, {57.0, std::nullopt}} << false << true << 0.0f << 10 << 0.0f << 60.0f;
    QTest::newRow("gaps and NaN take no part")
        << G{{std::nullopt, nan, 3.0}} << false << true << 0.0f << 10 << 0.0f << 10.0f;
    QTest::newRow("floor from minValue") << G{{1.0, 50.0}} << false << true << 5.0f << 10 << 5.0f << 50.0f;
    // With step 25, the maximum 51 rounds up to the next multiple, 75.
    QTest::newRow("rounding step 25") << G{{51.0}} << false << true << 0.0f << 25 << 0.0f << 75.0f;
    QTest::newRow("rounding step 0 keeps the maximum") << G{{51.5}} << false << true << 0.0f << 0 << 0.0f << 51.5f;
    // Without the floor: the smallest value, starting from 0.5 or the last
    // value of a graph.
    QTest::newRow("floor from the data") << G{{3.0, 2.0, 7.0}} << false << false << 0.0f << 10 << 2.0f << 10.0f;
    QTest::newRow("last value a gap: floor from 0.5")
        << G{{3.0, std::nullopt}} << false << false << 0.0f << 10 << 0.5f << 10.0f;
    QTest::newRow("floor from last value") << G{{30.0, 20.0}} << false << false << 0.0f << 10 << 20.0f << 30.0f;
    QTest::newRow("negative floor from the data") << G{{-4.0, 8.0}} << false << false << 0.0f << 10 << -4.0f << 10.0f;
}

void TestGraphScale::scale()
{
    QFETCH(QList<GraphValues>, graphs);
    QFETCH(bool, percentage);
    QFETCH(bool, useMinValue);
    QFETCH(float, minValue);
    QFETCH(int, roundTo);
    QFETCH(float, expectedMin);
    QFETCH(float, expectedMax);

    GraphScaleOptions options;
    options.isPercentage = percentage;
    options.useMinValue = useMinValue;
    options.minValue = minValue;
    options.roundGridYTo = roundTo;
    // The gridStep check below holds only if the default gridYCount splits the range into five,
    // e.g. 0..30 gives a step of 6.
    const GraphScale s = computeGraphScale(graphs, options);
    QCOMPARE(s.min, expectedMin);
    QCOMPARE(s.max, expectedMax);
    QCOMPARE(s.gridStep, (expectedMax - expectedMin) / 5.0f);

    // With no grid lines the step must be 0 for every row, including the zero-range rows.
    options.gridYCount = 0;
    QCOMPARE(computeGraphScale(graphs, options).gridStep, 0.0f);
}

void TestGraphScale::axisLabels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("indexes");

    QTest::newRow("none") << 0 << QList<int>{};
    QTest::newRow("under six: all") << 5 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("6: divisions 5") << 6 << QList<int>{0, 1, 2, 3, 4, 5};
    // 13 elements span indexes 0..12; 12 divides by 6 into steps of 2, giving seven labels.
    QTest::newRow("13: divisions 6") << 13 << QList<int>{0, 2, 4, 6, 8, 10, 12};
    QTest::newRow("15: divisions 7") << 15 << QList<int>{0, 2, 4, 6, 8, 10, 12, 14};
    // Index 19 splits evenly by none of 5, 6 or 7, so the expected step is 4 and the last label is
    // 16, not 19.
    QTest::newRow("20: none divides 19") << 20 << QList<int>{0, 4, 8, 12, 16};
    // 20 divides by 5, so the step is again 4 but index 20 is labelled.
    QTest::newRow("21: divisions 5") << 21 << QList<int>{0, 4, 8, 12, 16, 20};
}

void TestGraphScale::axisLabels()
{
    QFETCH(int, count);
    QFETCH(QList<int>, indexes);
    QCOMPARE(axisLabelIndexes(count), indexes);
}

void TestGraphScale::byteCounts_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");

    // Zero is expected in kilobytes, not bytes; 512 stays in bytes, and 12600 rounds to 13 KB.
    QTest::newRow("zero") << 0.0 << u"0 KB"_s;
    QTest::newRow("bytes") << 512.0 << u"512 b"_s;
    QTest::newRow("kilobytes") << 12000.0 << u"12 KB"_s;
    QTest::newRow("kilobytes rounded") << 12600.0 << u"13 KB"_s;
    // 999600 is 999.6 KB, which rounds up to the next unit and is expected to show as 1 MB.
    QTest::newRow("just under a megabyte") << 999600.0 << u"1 MB"_s;
    QTest::newRow("megabytes") << 1500000.0 << u"1.5 MB"_s;
    QTest::newRow("gigabytes") << 2.25e9 << u"2.25 GB"_s;
}

void TestGraphScale::byteCounts()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(byteCountGraphText(bytes), text);
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestGraphScale)
#include "tst_graphscale.moc"
