/*
 * Data-driven tests pin the exact strings that percentageText and durationText give for a range of
 * doubles, including NaN, infinities, negative zero and extreme magnitudes. Percentages scale the
 * fraction by 100, drop the fractional part and add "%". Durations use the shortest digits that
 * read back to the same double, keep ".0" on whole numbers, switch to exponent form for very small
 * or very large values, and end in "s".
 */
#include "app/preferences/PreferenceTexts.h"

#include <QTest>

#include <limits>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestPreferenceTexts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void percentage_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"0%"_s;
        QTest::newRow("default show") << 0.25 << u"25%"_s;
        QTest::newRow("half") << 0.5 << u"50%"_s;
        QTest::newRow("default hide") << 0.8 << u"80%"_s;
        // 0.999 × 100 is 99.9, and dropping the fraction gives 99, so a value just short of full
        // never shows as 100%.
        QTest::newRow("truncated, not rounded") << 0.999 << u"99%"_s;
        // 0.0099 × 100 is 0.99, which truncates to 0.
        QTest::newRow("just under one percent") << 0.0099 << u"0%"_s;
        QTest::newRow("full") << 1.0 << u"100%"_s;
        // 0.29 × 100 and 0.57 × 100 fall just short of a whole number in
        // binary; the label must still say what the slider says.
        QTest::newRow("0.29") << 0.29 << u"29%"_s;
        QTest::newRow("0.57") << 0.57 << u"57%"_s;
        QTest::newRow("0.58") << 0.58 << u"58%"_s;
        // -0.257 × 100 is -25.7; truncation goes toward zero and gives -25, where flooring would
        // give -26.
        QTest::newRow("negative truncates toward zero") << -0.257 << u"-25%"_s;
        // NaN has no percentage, so the label falls back to 0% rather than printing "nan%".
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"0%"_s;
    }

    void percentage()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(percentageText(value), text);
    }

    void duration_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 0.2 << u"0.2s"_s;
        QTest::newRow("whole") << 1.0 << u"1.0s"_s;
        QTest::newRow("zero") << 0.0 << u"0.0s"_s;
        // The sign of negative zero survives into the text.
        QTest::newRow("negative zero") << -0.0 << u"-0.0s"_s;
        QTest::newRow("hundredths") << 0.05 << u"0.05s"_s;
        QTest::newRow("negative") << -2.5 << u"-2.5s"_s;
        QTest::newRow("hundred") << 100.0 << u"100.0s"_s;
        // 0.1 + 0.2 is not exactly 0.3 in binary, so the shortest round-trip form needs all 17
        // significant digits.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << u"0.30000000000000004s"_s;
        QTest::newRow("many digits") << 123456.789 << u"123456.789s"_s;
        QTest::newRow("small, decimal") << 0.0001 << u"0.0001s"_s;
        // 0.0001 still prints in decimal, but 0.00001 switches to an exponent with at least two
        // exponent digits.
        QTest::newRow("small, exponent") << 0.00001 << u"1e-05s"_s;
        QTest::newRow("small with digits") << 1.5e-7 << u"1.5e-07s"_s;
        QTest::newRow("large, decimal") << 1e15 << u"1000000000000000.0s"_s;
        // 1e15 prints as a whole number with ".0", while 1e16 crosses into exponent form.
        QTest::newRow("large, exponent") << 1e16 << u"1e+16s"_s;
        QTest::newRow("huge") << 1.7976931348623157e308 << u"1.7976931348623157e+308s"_s;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << u"nans"_s;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << u"infs"_s;
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << u"-infs"_s;
    }

    void duration()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(durationText(value), text);
    }
};

// The functions under test need no QApplication, so the appless main is enough.
QTEST_APPLESS_MAIN(TestPreferenceTexts)
#include "tst_preferences_texts.moc"
