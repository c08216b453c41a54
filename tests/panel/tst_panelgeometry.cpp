/*
 * Table-driven tests for the pure helpers that place the panel: vertical centring below a top bar,
 * how a requested frame is filtered for a closed or open panel, slide targets, the activation
 * strip, the keep-open rectangle, the show delay, slide durations and reading stored settings.
 * Each helper takes plain rectangles and numbers, so no real screens are needed. The rows carry
 * worked numbers for the rounding and clamping edges.
 */
#include "panel/PanelGeometry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace lumadeck;
using namespace lumadeck::panel;

// Lets Side serve as a QTest data column, which QFETCH needs as a registered metatype.
Q_DECLARE_METATYPE(lumadeck::panel::Side)

class TestPanelGeometry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected y is the screen top plus the top bar plus half of the space left, rounded half away
    // from zero. A height beyond the screen is cut to the space below the bar and placed right
    // under it. The input rect's own y plays no part: the first row's 7 becomes 340.
    void centerFrame_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("currentHeight");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("menuBar");
        QTest::addColumn<QRect>("expected");

        const QRect hd(0, 0, 1920, 1080);
        QTest::newRow("centred on a screen without top panel")
            << QRect(0, 7, 270, 400) << 400 << hd << 0 << QRect(0, 340, 270, 400);
        QTest::newRow("centred below a 30 px top panel")
            << QRect(0, 0, 270, 400) << 400 << hd << 30 << QRect(0, 355, 270, 400);
        // 1080 - 25 - 400 = 655: the half rounds away from zero.
        QTest::newRow("odd remainder rounds up") << QRect(0, 0, 270, 400) << 400 << hd << 25 << QRect(0, 353, 270, 400);
        // A page taller than the screen scrolls inside a panel that fits.
        QTest::newRow("taller than the screen is capped at its height")
            << QRect(0, 0, 270, 1085) << 0 << hd << 0 << QRect(0, 0, 270, 1080);
        QTest::newRow("taller than the screen stays below the top panel")
            << QRect(0, 0, 270, 1085) << 0 << hd << 30 << QRect(0, 30, 270, 1050);
        QTest::newRow("x and width pass through")
            << QRect(1650, 0, 123, 200) << 0 << hd << 0 << QRect(1650, 440, 123, 200);
        // A zero height keeps the current 300, centred at (1080 - 300) / 2 = 390.
        QTest::newRow("zero height keeps the current height, centred")
            << QRect(5, 0, 270, 0) << 300 << hd << 0 << QRect(5, 390, 270, 300);
        // The screen's own origin counts: a screen below another one, and a
        // screen above the primary one.
        QTest::newRow("screen starting at y = 1080")
            << QRect(0, 0, 270, 400) << 400 << QRect(0, 1080, 1920, 1080) << 0 << QRect(0, 1420, 270, 400);
        // 300 + 24 + (600 - 24 - 200) / 2 = 512.
        QTest::newRow("screen starting at y = 300 with a top panel")
            << QRect(1000, 0, 270, 200) << 200 << QRect(1000, 300, 800, 600) << 24 << QRect(1000, 512, 270, 200);
        // -768 + (768 - 100) / 2 = -434.
        QTest::newRow("screen above the origin")
            << QRect(0, 0, 270, 100) << 100 << QRect(0, -768, 1366, 768) << 0 << QRect(0, -434, 270, 100);
    }

    void centerFrame()
    {
        QFETCH(QRect, rect);
        QFETCH(int, currentHeight);
        QFETCH(QRect, screen);
        QFETCH(int, menuBar);
        QFETCH(QRect, expected);
        QCOMPARE(panel::centerFrame(rect, currentHeight, screen, menuBar), expected);
    }

    // A frame up to 100 px wide counts as closed. A closed frame asked for the 270 px open width
    // drops the request when the height is the same. With a new height it takes only that height,
    // recentred: (1080 - 500) / 2 = 290, with x and width unchanged. Any other request is taken
    // and centred.
    void frameForRequest_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<QRect>("requested");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QRect>("expected");

        QTest::newRow("closed, open width, same height: untouched")
            << QRect(0, 340, 0, 400) << QRect(0, 0, 270, 400) << false << QRect();
        QTest::newRow("closed, open width, new height: only the height")
            << QRect(0, 340, 0, 400) << QRect(0, 0, 270, 500) << true << QRect(0, 290, 0, 500);
        QTest::newRow("100 wide still counts as closed")
            << QRect(1920, 340, 100, 400) << QRect(1650, 0, 270, 300) << true << QRect(1920, 390, 100, 300);
        QTest::newRow("101 wide is open: the request is taken")
            << QRect(1920, 340, 101, 400) << QRect(1650, 0, 270, 300) << true << QRect(1650, 390, 270, 300);
        QTest::newRow("closed, another width: taken")
            << QRect(0, 340, 0, 400) << QRect(0, 0, 269, 400) << true << QRect(0, 340, 269, 400);
        QTest::newRow("open panel takes a new height, recentred")
            << QRect(0, 340, 270, 400) << QRect(0, 340, 270, 600) << true << QRect(0, 240, 270, 600);
        QTest::newRow("an uncentred request is centred")
            << QRect(0, 340, 270, 400) << QRect(0, 0, 270, 400) << true << QRect(0, 340, 270, 400);
    }

    void frameForRequest()
    {
        QFETCH(QRect, current);
        QFETCH(QRect, requested);
        QFETCH(bool, changes);
        QFETCH(QRect, expected);
        // Every row uses a 1920 x 1080 screen with no top bar.
        const std::optional<QRect> frame = panel::frameForRequest(current, requested, QRect(0, 0, 1920, 1080), 0);
        // changes says whether any frame comes back; expected is read only when one does.
        QCOMPARE(frame.has_value(), changes);
        if (changes)
            QCOMPARE(*frame, expected);
    }

    // Closed, the left side has width 0 with the content at -270, and the right side sits at
    // screen x + width with the content at 0. Open, the panel is 270 wide at the left edge, or at
    // the right edge less 270, for example 1920 - 270 = 1650.
    void slideAndPlacement_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("closed");
        QTest::addColumn<int>("closedContentX");
        QTest::addColumn<QRect>("open");

        // The current frame's y and height are kept; the window centres them.
        QTest::newRow("left") << Side::Left << QRect(0, 0, 1920, 1080) << QRect(0, 340, 0, 400) << -270
                              << QRect(0, 340, 270, 400);
        QTest::newRow("right") << Side::Right << QRect(0, 0, 1920, 1080) << QRect(1920, 340, 0, 400) << 0
                               << QRect(1650, 340, 270, 400);
        QTest::newRow("left of a second screen")
            << Side::Left << QRect(960, 0, 960, 1080) << QRect(960, 340, 0, 400) << -270 << QRect(960, 340, 270, 400);
        QTest::newRow("right of a second screen")
            << Side::Right << QRect(960, 0, 960, 1080) << QRect(1920, 340, 0, 400) << 0 << QRect(1650, 340, 270, 400);
        QTest::newRow("right of a screen left of the origin")
            << Side::Right << QRect(-1280, 0, 1280, 1024) << QRect(0, 340, 0, 400) << 0 << QRect(-270, 340, 270, 400);
    }

    void slideAndPlacement()
    {
        QFETCH(Side, side);
        QFETCH(QRect, screen);
        QFETCH(QRect, closed);
        QFETCH(int, closedContentX);
        QFETCH(QRect, open);

        // closedPlacement is given a frame with an arbitrary x and width, and only its y and
        // height carry over.
        const QRect anywhere(123, 340, 57, 400);
        QCOMPARE(closedPlacement(side, screen, anywhere), (SlideTarget{closed, closedContentX}));
        // Opening from the closed frame and closing from the open one lead back to the same two
        // targets.
        QCOMPARE(slideTarget(side, true, screen, closed), (SlideTarget{open, 0}));
        QCOMPARE(slideTarget(side, false, screen, open), (SlideTarget{closed, closedContentX}));
    }

    // The strip is one pixel wide, from 10% down the screen for 80% of its height. With 605 px
    // this gives 300 + 60.5, rounded to 361, and a height of 484. On the right side it sits one
    // pixel left of the panel's x, so an open panel moves it to 1649. The panel's y and height
    // play no part.
    void stripFrame_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QRect>("panelFrame");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");

        QTest::newRow("left, closed") << Side::Left << QRect(0, 340, 0, 400) << QRect(0, 0, 1920, 1080)
                                      << QRect(0, 108, 1, 864);
        QTest::newRow("right, closed: the last column")
            << Side::Right << QRect(1920, 340, 0, 400) << QRect(0, 0, 1920, 1080) << QRect(1919, 108, 1, 864);
        QTest::newRow("right, open: left of the panel")
            << Side::Right << QRect(1650, 340, 270, 400) << QRect(0, 0, 1920, 1080) << QRect(1649, 108, 1, 864);
        QTest::newRow("screen below another: its own middle")
            << Side::Left << QRect(0, 1420, 0, 400) << QRect(0, 1080, 1920, 1080) << QRect(0, 1188, 1, 864);
        QTest::newRow("second screen, right")
            << Side::Right << QRect(1920, 412, 0, 256) << QRect(960, 0, 960, 1080) << QRect(1919, 108, 1, 864);
        QTest::newRow("odd height rounds")
            << Side::Left << QRect(0, 0, 0, 10) << QRect(0, 300, 800, 605) << QRect(0, 361, 1, 484);
    }

    void stripFrame()
    {
        QFETCH(Side, side);
        QFETCH(QRect, panelFrame);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        QCOMPARE(panel::stripFrame(side, panelFrame, screen), expected);
    }

    // The margins shrink linearly with hide sensitivity: 200 × (1 − s) across and 140 × (1 − s) up
    // and down. So 0.25 gives 150 and 105, and 1 gives the frame itself.
    void keepOpenRect_data()
    {
        QTest::addColumn<double>("hideSensitivity");
        QTest::addColumn<QRectF>("expected");

        const QRect panelFrame(0, 340, 270, 400);
        QTest::newRow("0.25: 150 across, 105 up and down") << 0.25 << QRectF(-150, 235, 570, 610);
        QTest::newRow("0.8: 40 across, 28 up and down") << 0.8 << QRectF(-40, 312, 350, 456);
        QTest::newRow("1: the panel frame itself") << 1.0 << QRectF(panelFrame);
        QTest::newRow("0: 200 across, 140 up and down") << 0.0 << QRectF(-200, 200, 670, 680);
    }

    void keepOpenRect()
    {
        QFETCH(double, hideSensitivity);
        QFETCH(QRectF, expected);
        const QRectF rect = panel::keepOpenRect(QRect(0, 340, 270, 400), hideSensitivity);
        // Compared with a 1e-9 tolerance because the margins come from floating-point products.
        // The failure message prints the rect received.
        QVERIFY2(
            qAbs(rect.x() - expected.x()) < 1e-9 && qAbs(rect.y() - expected.y()) < 1e-9 &&
                qAbs(rect.width() - expected.width()) < 1e-9 && qAbs(rect.height() - expected.height()) < 1e-9,
            qPrintable(
                QStringLiteral("got %1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    }

    void keepOpenContainsEdges_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");

        // The rectangle (10, 20) 100 x 50: minimum edges in, maximum out.
        QTest::newRow("top left corner") << QPointF(10, 20) << true;
        QTest::newRow("just inside the right edge") << QPointF(109.999, 40) << true;
        QTest::newRow("on the right edge") << QPointF(110, 40) << false;
        QTest::newRow("on the bottom edge") << QPointF(50, 70) << false;
        QTest::newRow("left of it") << QPointF(9.5, 40) << false;
        QTest::newRow("above it") << QPointF(50, 19.99) << false;
        QTest::newRow("middle") << QPointF(60, 45) << true;
    }

    void keepOpenContainsEdges()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(keepOpenContains(QRectF(10, 20, 100, 50), point), inside);
    }

    // The show delay is 800 × (1 − s) ms, so 0.25 gives 600 and 1 opens at once.
    void delays_data()
    {
        QTest::addColumn<double>("showSensitivity");
        QTest::addColumn<int>("delayMs");

        QTest::newRow("0") << 0.0 << 800;
        QTest::newRow("0.25 (default)") << 0.25 << 600;
        QTest::newRow("0.5") << 0.5 << 400;
        QTest::newRow("1: at once") << 1.0 << 0;
    }

    void delays()
    {
        QFETCH(double, showSensitivity);
        QFETCH(int, delayMs);
        QCOMPARE(showDelayMs(showSensitivity), delayMs);
    }

    // Seconds become milliseconds. Zero, negative and NaN fall back to 50 ms, huge or infinite
    // values are capped at kLongestSlideMs, and any positive value gives at least 1 ms.
    void slideDurations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("ms");

        QTest::newRow("0.2") << 0.2 << 200;
        QTest::newRow("1") << 1.0 << 1000;
        QTest::newRow("0 falls back") << 0.0 << 50;
        QTest::newRow("negative falls back") << -1.0 << 50;
        QTest::newRow("not a number falls back") << std::numeric_limits<double>::quiet_NaN() << 50;
        QTest::newRow("a stored absurd value is capped") << 1e12 << kLongestSlideMs;
        QTest::newRow("infinity is capped") << std::numeric_limits<double>::infinity() << kLongestSlideMs;
        QTest::newRow("below a millisecond still animates") << 1e-6 << 1;
    }

    void slideDurations()
    {
        QFETCH(double, seconds);
        QFETCH(int, ms);
        QCOMPARE(slideDurationMs(seconds), ms);
    }

    // Only the exact lowercase "left" selects the left side; any other text, or no value, gives
    // Right. Sensitivities are clamped to 0 to 1, and NaN takes the fallback passed in.
    void settingsReadSafely()
    {
        QCOMPARE(sideFromSetting(QStringLiteral("left")), Side::Left);
        QCOMPARE(sideFromSetting(QStringLiteral("right")), Side::Right);
        QCOMPARE(sideFromSetting(QStringLiteral("Left")), Side::Right);
        QCOMPARE(sideFromSetting(std::nullopt), Side::Right);

        QCOMPARE(clampSensitivity(0.4, 0.25), 0.4);
        QCOMPARE(clampSensitivity(7.0, 0.25), 1.0);
        QCOMPARE(clampSensitivity(-3.0, 0.25), 0.0);
        QCOMPARE(clampSensitivity(std::nan(""), 0.25), 0.25);
    }
};

// No widgets are built, so the test runs under a core application without a GUI.
QTEST_GUILESS_MAIN(TestPanelGeometry)
#include "tst_panelgeometry.moc"
