/*
 * Tests how VibrantSlider maps pointer positions to values and back, how presses on the track and
 * on the knob behave, which changes emit userChanged, how animateToValue interacts with a held
 * knob, and how the track and knob are painted under custom and themed colours. Each test builds a
 * Fixture that pairs a ThemeFixture with a 221x21 slider on the range 0 to 100. The pixel
 * positions in the tests follow from that geometry: a knob centre at x = 10.5 + 2 * value.
 */
#include "ThemeFixture.h"
#include "UiTestSupport.h"

#include "ui/VibrantSlider.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {

// 221 wide with a 21-pixel knob: the knob's left edge travels 0..200, so
// on a 0..100 range each value is two pixels.
struct Fixture {
    // Declared before slider, so the theme fixture is constructed first and destroyed last.
    ThemeFixture themes;
    VibrantSlider slider;
    Fixture()
    {
        slider.resize(221, 21);
        slider.setRange(0, 100);
    }
};

// Pure, fully opaque colours, so the filled track, the empty track and the knob each show a
// distinct exact pixel.
const Color kOn = Color::fromRgb(1.0, 0.0, 0.0);
const Color kOff = Color::fromRgb(0.0, 0.0, 1.0);
const Color kKnob = Color::fromRgb(0.0, 1.0, 0.0);

// Row 10 runs through the middle of the 3-pixel track (rows 9 to 11).
constexpr int kTrackRow = 10;

} // namespace

class TestVibrantSlider final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // x is a pointer position read as the knob centre, so value = (x - 10.5) / 2 within the
    // travel. For example, 60.5 gives 25 and 110.5 gives 50, and positions beyond either end clamp
    // to 0 or 100.
    void positionsMapToValues_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<int>("value");
        QTest::newRow("knob centre at the left end") << qreal(10.5) << 0;
        QTest::newRow("left of the travel") << qreal(-40) << 0;
        QTest::newRow("middle") << qreal(110.5) << 50;
        QTest::newRow("a quarter") << qreal(60.5) << 25;
        QTest::newRow("right end") << qreal(210.5) << 100;
        QTest::newRow("right of the travel") << qreal(400) << 100;
    }

    void positionsMapToValues()
    {
        QFETCH(qreal, x);
        QFETCH(int, value);
        Fixture f;
        QCOMPARE(f.slider.valueAt(x), value);
        f.slider.setValue(value);
        // And back: the knob of that value sits where the row says (within the
        // travel).
        QCOMPARE(f.slider.knobRect().center().x(), std::clamp(x, 10.5, 210.5));
        QCOMPARE(f.slider.knobRect().size(), QSizeF(21, 21));
    }

    // A track press at 160.5 jumps straight to (160.5 - 10.5) / 2 = 75 and reports once, but it
    // does not count as dragging until the pointer moves. The move to 60.5 gives 25 and a second
    // report, and sliderPressed and sliderReleased each fire once.
    void aPressOnTheTrackMovesTheKnobThere()
    {
        Fixture f;
        QSignalSpy user(&f.slider, &VibrantSlider::userChanged);
        QSignalSpy pressed(&f.slider, &QSlider::sliderPressed);
        QSignalSpy released(&f.slider, &QSlider::sliderReleased);
        press(&f.slider, QPointF(160.5, 10));
        QCOMPARE(f.slider.value(), 75);
        QCOMPARE(user.size(), 1);
        QCOMPARE(user.last().first().toInt(), 75);
        QVERIFY(!f.slider.dragging());

        move(&f.slider, QPointF(60.5, 10));
        QVERIFY(f.slider.dragging());
        QCOMPARE(f.slider.value(), 25);
        release(&f.slider, QPointF(60.5, 10));
        QVERIFY(!f.slider.dragging());
        QCOMPARE(user.size(), 2);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(released.size(), 1);
    }

    // A press on the knob keeps the value and reports nothing. The 6-pixel offset from the centre
    // is preserved, so a 20-pixel move shifts the knob 20 pixels, which is ten values: 50 to 60.
    void aPressOnTheKnobKeepsTheGrabPoint()
    {
        Fixture f;
        f.slider.setValue(50); // knob 100..121, centre 110.5
        QSignalSpy user(&f.slider, &VibrantSlider::userChanged);
        press(&f.slider, QPointF(116.5, 10)); // 6 right of the centre
        QCOMPARE(f.slider.value(), 50);
        QCOMPARE(user.size(), 0);
        move(&f.slider, QPointF(136.5, 10)); // 20 further: ten values
        QCOMPARE(f.slider.value(), 60);
        release(&f.slider, QPointF(136.5, 10));
    }

    // setValue and animateToValue never emit userChanged, but key presses do. The second End finds
    // the value already at 100 and reports nothing.
    void onlyTheUsersChangesAreReported()
    {
        Fixture f;
        QSignalSpy user(&f.slider, &VibrantSlider::userChanged);
        f.slider.setValue(30);
        QCOMPARE(user.size(), 0);
        QTest::keyClick(&f.slider, Qt::Key_Right);
        QCOMPARE(f.slider.value(), 31);
        QCOMPARE(user.size(), 1);
        QTest::keyClick(&f.slider, Qt::Key_End);
        QTest::keyClick(&f.slider, Qt::Key_End); // already there: no report
        QCOMPARE(user.size(), 2);

        f.slider.animateToValue(40);
        QTRY_COMPARE(f.slider.valueAnimation().state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.slider.value(), 40);
        QCOMPARE(user.size(), 2);
    }

    // The animation target is clamped to the maximum, and it runs for 250 ms with an InOutQuad
    // curve. A track press stops it and sets 25. A later animateToValue(80) while the knob is held
    // does not start, so the value stays 25.
    void animationEasesAndYieldsToTheUser()
    {
        Fixture f;
        f.slider.animateToValue(500); // beyond the range: to the maximum
        const QPropertyAnimation &animation = f.slider.valueAnimation();
        QCOMPARE(animation.state(), QAbstractAnimation::Running);
        QCOMPARE(animation.endValue().toInt(), 100);
        QCOMPARE(animation.duration(), 250);
        QCOMPARE(animation.easingCurve().type(), QEasingCurve::InOutQuad);

        // A press stops it; while the knob is held, outside values wait.
        press(&f.slider, QPointF(60.5, 10));
        QCOMPARE(animation.state(), QAbstractAnimation::Stopped);
        f.slider.animateToValue(80);
        QCOMPARE(animation.state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.slider.value(), 25);
        release(&f.slider, QPointF(60.5, 10));
    }

    void drawsTheTrackAndKnobWhereTheValueIs_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("minimum") << 0;
        QTest::newRow("middle") << 50;
        QTest::newRow("three quarters") << 75;
        QTest::newRow("maximum") << 100;
    }

    void drawsTheTrackAndKnobWhereTheValueIs()
    {
        QFETCH(int, value);
        Fixture f;
        f.slider.cell().setOnColor(kOn);
        f.slider.cell().setOffColor(kOff);
        f.slider.cell().setKnobColor(kKnob);
        f.slider.setValue(value);
        const QImage image = render(&f.slider);

        const int centre = 10 + 2 * value; // knob centre, rounded down
        QCOMPARE(pixel(image, centre, 10), argb(kKnob));
        QCOMPARE(pixel(image, centre, 6), argb(kKnob));  // the circle is inset 4: 13 across
        QVERIFY(pixel(image, centre, 2) != argb(kKnob)); // above it, only shadow or nothing
        // Filled from 4 px in up to the knob (clear of its shadow, 8.5 px
        // around its centre), empty from the knob to the end.
        QCOMPARE(image.pixelColor(0, kTrackRow).alpha(), 0);
        // Samples every seventh column from x = 5 to just short of the knob's shadow. At value 0
        // the centre is 10, so this loop runs no iterations.
        for (int x = 5; x < centre - 9; x += 7)
            QCOMPARE(pixel(image, x, kTrackRow), argb(kOn));
        // Samples every seventh column from just past the knob's shadow to the end. At value 100
        // the centre is 210, so it starts at 219 and runs no iterations.
        for (int x = centre + 9; x < 219; x += 7)
            QCOMPARE(pixel(image, x, kTrackRow), argb(kOff));
        // At the maximum the knob covers column 218, so the empty-track check is skipped.
        if (value < 100)
            QCOMPARE(pixel(image, 218, kTrackRow), argb(kOff)); // short of the rounded end
        // Nothing is drawn above or below the track away from the knob.
        const int away = value < 50 ? 200 : 20;
        QCOMPARE(image.pixelColor(away, 3).alpha(), 0);
        QCOMPARE(image.pixelColor(away, 17).alpha(), 0);
    }

    void colours_data()
    {
        QTest::addColumn<int>("builtIn");
        // The enum is stored in an int column and cast back to ThemeFixture::BuiltIn when the row
        // is fetched.
        QTest::newRow("Light") << int(ThemeFixture::Light);
        QTest::newRow("Dark") << int(ThemeFixture::Dark);
        QTest::newRow("Dark Glass") << int(ThemeFixture::DarkGlass);
    }

    void colours()
    {
        QFETCH(int, builtIn);
        Fixture f;
        f.themes.select(ThemeFixture::BuiltIn(builtIn));
        const Theme &theme = f.themes.theme();
        // Theme roles map as follows: controlColor to the filled part, tintColor to the empty
        // part, and knobColor to the knob.
        QCOMPARE(f.slider.cell().onColor(), theme.controlColor());
        QCOMPARE(f.slider.cell().offColor(), theme.tintColor());
        QCOMPARE(f.slider.cell().knobColor(), theme.knobColor());

        f.slider.setValue(50);
        const QImage image = render(&f.slider);
        // Faint colours lose precision in a premultiplied image: compare
        // premultiplied components.
        auto near = [](const QColor &a, const Color &b) {
            const QRgb x = qPremultiply(a.rgba());
            const QRgb y = qPremultiply(b.toQColor().rgba());
            return qAbs(qRed(x) - qRed(y)) <= 1 && qAbs(qGreen(x) - qGreen(y)) <= 1 && qAbs(qBlue(x) - qBlue(y)) <= 1 &&
                   qAbs(qAlpha(x) - qAlpha(y)) <= 1;
        };
        // At value 50 the knob centre is at 110, so column 60 lies in the filled part and column
        // 180 in the empty part. Each premultiplied channel may differ by 1.
        QVERIFY2(near(image.pixelColor(60, kTrackRow), theme.controlColor()), qPrintable(pixel(image, 60, kTrackRow)));
        QVERIFY2(near(image.pixelColor(180, kTrackRow), theme.tintColor()), qPrintable(pixel(image, 180, kTrackRow)));
    }

    // kOff is opaque and column 180 lies in the empty track at value 0, so any alpha below 255
    // there comes from the disabled dimming. The test accepts either rounding of half.
    void disabledSliderIsDimmed()
    {
        Fixture f;
        f.slider.cell().setOffColor(kOff);
        f.slider.setValue(0);
        f.slider.setEnabled(false);
        const int alpha = render(&f.slider).pixelColor(180, kTrackRow).alpha();
        QVERIFY2(alpha == 127 || alpha == 128, QByteArray::number(alpha).constData());
    }

    // With minimum equal to maximum, a press and release change nothing and report nothing, and
    // the slider still renders an image.
    void aSliderWithoutARangeIgnoresPresses()
    {
        Fixture f;
        f.slider.setRange(5, 5);
        QSignalSpy user(&f.slider, &VibrantSlider::userChanged);
        press(&f.slider, QPointF(200, 10));
        release(&f.slider, QPointF(200, 10));
        QCOMPARE(f.slider.value(), 5);
        QCOMPARE(user.size(), 0);
        QVERIFY(!render(&f.slider).isNull());
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestVibrantSlider)
#include "tst_vibrantslider.moc"
