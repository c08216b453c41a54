/*
 * Checks AnimatedColor, which holds a target value that changes at once and a presented colour
 * that a timed animation carries toward it. Each slot builds its own instance from red, drives it
 * with animateWithColor, animateTo, setValue or removeAnimations, and reads value(), presented(),
 * isAnimating() and animation(). Shown colours are compared as 8-bit ARGB text, and QTRY_ macros
 * run the event loop until a fade ends.
 */
#include "ColorTestSupport.h"

#include "ui/AnimatedColor.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {
const Color kRed = Color::fromRgb(1.0, 0.0, 0.0);
const Color kBlue = Color::fromRgb(0.0, 0.0, 1.0);
const Color kGreen = Color::fromRgb(0.0, 1.0, 0.0);
} // namespace

class TestAnimatedColor final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void animatingToTheCurrentValueAddsNoAnimation()
    {
        AnimatedColor color(kRed);
        QSignalSpy changed(&color, &AnimatedColor::changed);
        // A target equal to the current value makes the call return false and start nothing, so no
        // changed signal fires.
        QVERIFY(!color.animateWithColor(kRed, 0.2));
        QVERIFY(!color.isAnimating());
        QCOMPARE(changed.size(), 0);
        // Components compare exactly: a colour a hair away is a change.
        QVERIFY(color.animateWithColor(Color::fromRgb(1.0, 0.0, 0.0, 0.999), 0.2));
    }

    void valueChangesAtOnceAndThePresentedColourFollows()
    {
        AnimatedColor color(kRed);
        QSignalSpy changed(&color, &AnimatedColor::changed);
        QVERIFY(color.animateWithColor(kBlue, 0.2));
        QCOMPARE(color.value(), kBlue);
        QCOMPARE(argb(color.presented()), argb(kRed));
        QVERIFY(color.isAnimating());
        // Seconds become milliseconds: 0.2 s gives a 200 ms animation.
        QCOMPARE(color.animation().duration(), 200);
        QCOMPARE(argb(color.animation().startValue().value<QColor>()), argb(kRed));
        QCOMPARE(argb(color.animation().endValue().value<QColor>()), argb(kBlue));

        QTRY_VERIFY(!color.isAnimating());
        QCOMPARE(argb(color.presented()), argb(kBlue));
        // The check is at least one rather than an exact count, because the number of frames
        // depends on timing.
        QVERIFY(changed.size() >= 1);
    }

    void aNewTargetStartsFromTheColourOnDisplay()
    {
        AnimatedColor color(kRed);
        color.animateWithColor(kBlue, 0.2);
        // Polls until the display sits strictly between red and blue, so the next call lands
        // mid-fade.
        QTRY_VERIFY(color.presented() != kRed.toQColor() && color.presented() != kBlue.toQColor());
        const QColor midway = color.presented();
        color.animateWithColor(kGreen, 0.2);
        // The new fade starts from the colour on display, not from the old target blue, so nothing
        // jumps.
        QCOMPARE(color.animation().startValue().value<QColor>(), midway);
        QCOMPARE(color.value(), kGreen);
    }

    void removeAnimationsShowsTheValueAtOnce()
    {
        AnimatedColor color(kRed);
        color.animateWithColor(kBlue, 10.0);
        color.removeAnimations();
        QVERIFY(!color.isAnimating());
        QCOMPARE(argb(color.presented()), argb(kBlue));
    }

    void setValueEndsARunningAnimation()
    {
        AnimatedColor color(kRed);
        color.animateWithColor(kBlue, 10.0);
        color.setValue(kGreen);
        QVERIFY(!color.isAnimating());
        QCOMPARE(argb(color.presented()), argb(kGreen));
        QCOMPARE(color.value(), kGreen);
    }

    void animateToRestartsEvenOnTheSameColour()
    {
        AnimatedColor color(kRed);
        // Unlike animateWithColor, animateTo starts even when the target equals the value; 0.1 s
        // gives 100 ms.
        color.animateTo(kRed, 0.1);
        QVERIFY(color.isAnimating());
        QCOMPARE(color.animation().duration(), 100);
    }

    void unusableDurationsEndPromptly_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.0;
        QTest::newRow("not a number") << qQNaN();
        QTest::newRow("infinite") << qInf();
    }

    void unusableDurationsEndPromptly()
    {
        QFETCH(double, seconds);
        AnimatedColor color(kRed);
        color.animateWithColor(kBlue, seconds);
        // Zero, negative, NaN and infinite seconds all become a 1 ms animation, which still ends
        // on blue.
        QCOMPARE(color.animation().duration(), 1);
        QTRY_COMPARE(argb(color.presented()), argb(kBlue));
    }
};

QTEST_MAIN(TestAnimatedColor)
#include "tst_animatedcolor.moc"
