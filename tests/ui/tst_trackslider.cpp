/*
 * Tests TrackSlider and its cell: how seconds become time texts, the elapsed and remaining texts
 * for a value and maximum, and how much room the bar leaves for those texts. It also checks which
 * changes emit userChanged and how the bar colour fades. Time texts change format at a minute and
 * at an hour, and negative, NaN and infinite inputs read as 0:00. Presses, keys and accessibility
 * changes emit userChanged, while setDoubleValue does not.
 */
#include "ThemeFixture.h"
#include "UiTestSupport.h"

#include "ui/TrackSlider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace lumadeck;
using namespace lumadeck::test;

class TestTrackSlider final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeTexts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Under a minute the minutes have one digit; from a minute they have two, and from an hour
        // the text shows hours, minutes and seconds with two digits each, and hours widen past 99.
        QTest::newRow("nothing") << 0.0 << QStringLiteral("0:00");
        QTest::newRow("seconds") << 7.0 << QStringLiteral("0:07");
        // Fractions are truncated, never rounded: 59.9 stays 0:59 and 3599.99 stays 59:59.
        QTest::newRow("fractions are cut off") << 59.9 << QStringLiteral("0:59");
        QTest::newRow("a minute") << 60.0 << QStringLiteral("01:00");
        QTest::newRow("minutes") << 187.0 << QStringLiteral("03:07");
        QTest::newRow("just under an hour") << 3599.99 << QStringLiteral("59:59");
        QTest::newRow("an hour") << 3600.0 << QStringLiteral("01:00:00");
        QTest::newRow("hours") << 3787.0 << QStringLiteral("01:03:07");
        QTest::newRow("a hundred hours") << 360000.0 << QStringLiteral("100:00:00");
        // Negative, NaN and infinite seconds all read as 0:00.
        QTest::newRow("negative") << -5.0 << QStringLiteral("0:00");
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("0:00");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("0:00");
    }

    void timeTexts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(TrackSliderCell::stringFromSeconds(seconds), text);
    }

    void elapsedAndRemaining_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("start") << 200.0 << 0.0 << QStringLiteral("0:00") << QStringLiteral("-03:20");
        // Remaining is maximum minus value, truncated: 200 - 30.5 = 169.5 gives 169 s, shown as
        // -02:49.
        QTest::newRow("inside") << 200.0 << 30.5 << QStringLiteral("0:30") << QStringLiteral("-02:49");
        QTest::newRow("end of the track") << 200.0 << 200.0 << QStringLiteral("03:20") << QStringLiteral("-0:00");
        // A value past the end is held at the maximum, so elapsed is 03:20 and nothing remains.
        QTest::newRow("past the end") << 200.0 << 250.0 << QStringLiteral("03:20") << QStringLiteral("-0:00");
        // With a maximum of 0 or NaN the value 12 is not shown: both texts read zero.
        QTest::newRow("a maximum of 0") << 0.0 << 12.0 << QStringLiteral("0:00") << QStringLiteral("-0:00");
        QTest::newRow("unknown length") << std::nan("") << 12.0 << QStringLiteral("0:00") << QStringLiteral("-0:00");
    }

    void elapsedAndRemaining()
    {
        QFETCH(double, maximum);
        QFETCH(double, value);
        QFETCH(QString, elapsed);
        QFETCH(QString, remaining);
        ThemeFixture themes;
        TrackSlider slider;
        slider.setMaxValue(maximum);
        slider.setDoubleValue(value);
        QCOMPARE(slider.elapsedText(), elapsed);
        QCOMPARE(slider.remainingText(), remaining);
    }

    void theBarLeavesRoomForTheLongestText()
    {
        ThemeFixture themes;
        TrackSlider slider;
        slider.resize(240, TrackSlider::kHeight);
        const QFontMetricsF metrics(slider.cell().font());

        slider.setMaxValue(59);
        // Under an hour the widest text is measured as "-9999" in the cell's font; the bar starts
        // 2 pixels plus that width from the left and ends as far from the right.
        const qreal shortRoom = metrics.horizontalAdvance(QStringLiteral("-9999"));
        QCOMPARE(slider.cell().maxStringSize().width(), shortRoom);
        QCOMPARE(slider.trackRect().left(), 2 + shortRoom);
        QCOMPARE(slider.trackRect().right(), 240 - 2 - shortRoom);

        // An hour-long track needs "-99999999" at each end.
        slider.setMaxValue(3600);
        const qreal longRoom = metrics.horizontalAdvance(QStringLiteral("-99999999"));
        QCOMPARE(slider.cell().maxStringSize().width(), longRoom);
        // Both ends lose 2 + longRoom, so the bar is 240 minus twice that.
        QCOMPARE(slider.trackRect().width(), 240 - 2 * (2 + longRoom));
        // maximum() is the whole-second integer form of the maximum set.
        QCOMPARE(slider.maximum(), 3600);
    }

    void onlyTheUsersChoicesAreReported()
    {
        ThemeFixture themes;
        TrackSlider slider;
        slider.resize(240, TrackSlider::kHeight);
        slider.setMaxValue(100);
        QSignalSpy user(&slider, &TrackSlider::userChanged);

        slider.setDoubleValue(10.5);
        QCOMPARE(slider.doubleValue(), 10.5);
        // value() truncates 10.5 to 10, and setting the value from code emits nothing.
        QCOMPARE(slider.value(), 10);
        QCOMPARE(user.size(), 0);

        // A press in the middle of the bar picks the middle, reported once
        // on release; the player's position does not move a held knob.
        const QRectF bar = slider.trackRect();
        press(&slider, QPointF(bar.center().x(), 10));
        slider.setDoubleValue(80);
        // While the knob is held it keeps the pressed value, 50, and ignores setDoubleValue(80).
        QCOMPARE(slider.doubleValue(), 50.0);
        QCOMPARE(user.size(), 0);
        release(&slider, QPointF(bar.left() + bar.width() * 0.25, 10));
        QCOMPARE(user.size(), 1);
        // Releasing at a quarter of the bar reports 25 as the only emission of the drag.
        QCOMPARE(user.last().first().toDouble(), 25.0);

        slider.setFocus();
        QTest::keyClick(&slider, Qt::Key_Right);
        // The right arrow key adds 5, from 25 to 30, and emits a second time.
        QCOMPARE(user.last().first().toDouble(), 30.0);

        // A screen reader sets whole seconds.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&slider);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Slider);
        QAccessibleValueInterface *value = accessible->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->maximumValue().toInt(), 100);
        value->setCurrentValue(70);
        // The accessibility change is the third emission, with 70.
        QCOMPARE(user.size(), 3);
        QCOMPARE(user.last().first().toDouble(), 70.0);
        QCOMPARE(value->currentValue().toInt(), 70);
    }

    void theBarFadesToANewColour()
    {
        ThemeFixture themes;
        TrackSlider slider;
        // A new slider's bar takes the theme's control colour.
        QCOMPARE(slider.trackColor(), themes.theme().controlColor());
        const Color red = Color::fromRgb(1, 0, 0);
        slider.setTrackColor(red);
        QCOMPARE(slider.trackColor(), red);
        // trackColor() reports red at once while the drawn layer fades to it over 100 ms.
        QVERIFY(slider.trackLayerColor().isAnimating());
        QCOMPARE(slider.trackLayerColor().animation().duration(), 100);
    }
};

QTEST_MAIN(TestTrackSlider)
#include "tst_trackslider.moc"
