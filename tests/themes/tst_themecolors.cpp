// The colour operations the themed views build on: the graph-edge tints,
// the hexadecimal reader and the label colour a view draws on a material.
#include "ThemeTestSupport.h"

#include "core/Color.h"
#include "themes/Theme.h"

#include <QTest>

#include <cmath>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {
// Compares component by component within 1e-6, so results computed in float pass despite rounding
// where an exact QCOMPARE would fail.
bool nearlyEqual(const Color &a, const Color &b)
{
    constexpr float eps = 1e-6f;
    return std::abs(a.red() - b.red()) < eps && std::abs(a.green() - b.green()) < eps &&
           std::abs(a.blue() - b.blue()) < eps && std::abs(a.alpha() - b.alpha()) < eps;
}
} // namespace

class TestThemeColors final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // tintedWithDarker multiplies each RGB component by 1.2, or divides it by 1.2 when darker is
    // set, and replaces alpha with newAlpha. For example, 0.5 becomes 0.6 when lighter and 0.5 /
    // 1.2 ≈ 0.4167 when darker.
    void tintedWithDarker_data()
    {
        QTest::addColumn<Color>("color");
        QTest::addColumn<bool>("darker");
        QTest::addColumn<double>("newAlpha");
        QTest::addColumn<Color>("expected");

        const Color orange = Color::fromRgb(0.5, 0.25, 0.0, 0.35);
        QTest::newRow("lighter") << orange << false << 1.0 << Color::fromRgb(0.6, 0.3, 0.0, 1.0);
        QTest::newRow("darker") << orange << true << 1.0 << Color::fromRgb(0.5 / 1.2, 0.25 / 1.2, 0.0, 1.0);
        QTest::newRow("new alpha") << orange << true << 0.4 << Color::fromRgb(0.5 / 1.2, 0.25 / 1.2, 0.0, 0.4);
        // Plain multiplication: components may leave 0..1.
        QTest::newRow("lighter past 1") << Color::fromRgb(1.0, 0.9, 0.5) << false << 1.0
                                        << Color::fromRgb(1.2, 1.08, 0.6, 1.0);
    }

    void tintedWithDarker()
    {
        QFETCH(Color, color);
        QFETCH(bool, darker);
        QFETCH(double, newAlpha);
        QFETCH(Color, expected);
        const Color actual = color.tintedWithDarker(darker, newAlpha);
        QVERIFY2(nearlyEqual(actual, expected), describe(actual).constData());
    }

    // tintedColorWithDarker scales brightness instead: darker multiplies it by 0.835, and lighter
    // multiplies it by 1.2 but caps it at 1. Alpha always becomes 1.
    void tintedColorWithDarker_data()
    {
        QTest::addColumn<Color>("color");
        QTest::addColumn<bool>("darker");
        QTest::addColumn<Color>("expected");

        // Brightness is the largest component; hue and saturation stay, so
        // every component scales by the same factor.
        QTest::newRow("darker") << Color::fromRgb(0.5, 0.25, 0.0, 0.3) << true
                                << Color::fromRgb(0.5 * 0.835, 0.25 * 0.835, 0.0, 1.0);
        QTest::newRow("lighter") << Color::fromRgb(0.5, 0.25, 0.0, 0.3) << false << Color::fromRgb(0.6, 0.3, 0.0, 1.0);
        QTest::newRow("grey darker") << Color::grayColor() << true << Color::fromWhite(0.5 * 0.835);
        // A brightness of 0.9 × 1.2 = 1.08 is capped to 1, so every component scales by 1 / 0.9
        // and 0.45 becomes 0.5.
        QTest::newRow("lighter capped at 1")
            << Color::fromRgb(0.9, 0.45, 0.0) << false << Color::fromRgb(1.0, 0.5, 0.0, 1.0);
        // Brightness is already 1, so lighter leaves RGB as it is and only alpha moves to 1.
        QTest::newRow("blue lighter") << Color::fromRgb(86 / 255.0, 168 / 255.0, 1.0, 0.5) << false
                                      << Color::fromRgb(86 / 255.0, 168 / 255.0, 1.0, 1.0);
        // Zero components stay zero under any factor.
        QTest::newRow("black") << Color::blackColor() << false << Color::blackColor();
    }

    void tintedColorWithDarker()
    {
        QFETCH(Color, color);
        QFETCH(bool, darker);
        QFETCH(Color, expected);
        const Color actual = color.tintedColorWithDarker(darker);
        QVERIFY2(nearlyEqual(actual, expected), describe(actual).constData());
    }

    // Reads the text as RRGGBB, with an optional leading # and digits in either case. Shorter text
    // fills from the blue end, so "ff" is pure blue, and digits beyond six on the left are
    // dropped. Text that cannot be parsed, empty text and a lone # all give black.
    void fromHexadecimalValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Color>("expected");

        QTest::newRow("grid") << u"efefef"_s << Color::fromRgb(239 / 255.0, 239 / 255.0, 239 / 255.0);
        QTest::newRow("leading #") << u"#ff8000"_s << Color::fromRgb(1.0, 128 / 255.0, 0.0);
        QTest::newRow("upper case") << u"E1E1E1"_s << Color::fromRgb(225 / 255.0, 225 / 255.0, 225 / 255.0);
        QTest::newRow("short") << u"ff"_s << Color::fromRgb(0.0, 0.0, 1.0);
        QTest::newRow("high digits ignored") << u"12ff0000"_s << Color::fromRgb(1.0, 0.0, 0.0);
        QTest::newRow("not hexadecimal") << u"#zz0000"_s << Color::blackColor();
        QTest::newRow("empty") << QString() << Color::blackColor();
        QTest::newRow("only #") << u"#"_s << Color::blackColor();
    }

    void fromHexadecimalValue()
    {
        QFETCH(QString, text);
        QFETCH(Color, expected);
        const Color actual = Color::fromHexadecimalValue(text);
        QCOMPARE(actual, expected);
        // Every result, the black fallback included, is in device RGB.
        QCOMPARE(actual.space(), Color::Space::DeviceRGB);
    }

    // On materials 2 and 9, the platform label colours become white at 0.85 or 0.5 alpha. On other
    // materials (1, 8 and the unknown 5), and for any other colour, the input comes back as given.
    void resolvedLabelColor_data()
    {
        QTest::addColumn<Color>("color");
        QTest::addColumn<int>("material");
        QTest::addColumn<Color>("expected");

        QTest::newRow("label on dark") << Color::labelColor() << 2 << Color::fromWhite(1.0, 0.85);
        QTest::newRow("label on ultra dark") << Color::labelColor() << 9 << Color::fromWhite(1.0, 0.85);
        QTest::newRow("secondary on dark") << Color::secondaryLabelColor() << 2 << Color::fromWhite(1.0, 0.5);
        QTest::newRow("label on light") << Color::labelColor() << 1 << Color::labelColor();
        QTest::newRow("secondary on medium light") << Color::secondaryLabelColor() << 8 << Color::secondaryLabelColor();
        QTest::newRow("label on unknown material") << Color::labelColor() << 5 << Color::labelColor();
        // A colour the user picked is drawn as picked.
        QTest::newRow("non-vibrant black on dark") << Color::fromWhite(0.0, 0.86) << 9 << Color::fromWhite(0.0, 0.86);
        QTest::newRow("opaque black on dark") << Color::blackColor() << 2 << Color::blackColor();
        QTest::newRow("red on dark") << Color::fromRgb(1.0, 0.0, 0.0, 0.85) << 2 << Color::fromRgb(1.0, 0.0, 0.0, 0.85);
    }

    void resolvedLabelColor()
    {
        QFETCH(Color, color);
        QFETCH(int, material);
        QFETCH(Color, expected);
        QCOMPARE(Theme::resolvedLabelColor(color, material), expected);
    }

    void builtInsDrawReadableLabels()
    {
        // The dark built-ins draw their labels white, the light ones black.
        QCOMPARE(Theme::dark().resolvedLabelColor(), Color::fromWhite(1.0, 0.85));
        // Dark uses material 9 and Dark Glass material 2, both dark, while Light uses 1 and Light
        // Glass 8.
        QCOMPARE(Theme::darkGlass().resolvedSecondaryLabelColor(), Color::fromWhite(1.0, 0.5));
        QCOMPARE(Theme::light().resolvedLabelColor(), Color::labelColor());
        QCOMPARE(Theme::lightGlass().resolvedSecondaryLabelColor(), Color::secondaryLabelColor());
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestThemeColors)
#include "tst_themecolors.moc"
