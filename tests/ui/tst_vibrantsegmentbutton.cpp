/*
 * Tests the two-segment switch by driving it with synthetic mouse, leave and key events and
 * checking its selection, its triggered signal, its colours and its rendered pixels. Gesture tests
 * list Step values in a data table, and perform turns each one into a single event on the button.
 * Fixture gives every half and title its own colour and calls removeAnimations, so settled values
 * compare exactly. The tests that render wait for running colour animations to finish before
 * sampling pixels.
 */
#include "UiTestSupport.h"

#include "themes/Theme.h"
#include "ui/VibrantSegmentButton.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace Qt::StringLiterals;

// One step of a gesture on the switch.
enum class Step {
    // Each value maps to one event in perform. The Right* steps use the right mouse button at
    // kLeft, and Leave carries no position.
    PressLeft,
    PressRight,
    MoveLeft,
    MoveRight,
    MoveOutside,
    Leave,
    ReleaseLeft,
    ReleaseRight,
    ReleaseOutside,
    RightPressLeft,
    RightReleaseLeft
};
// These registrations let QList<Step> and Color serve as QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(lumadeck::Color)

namespace {

// On the 200x24 fixture button the halves split at x = 100, so x 40 lies in the left half and x
// 160 in the right, both at mid-height. The y of 60 in kOutside is below the 24-pixel height.
const QPointF kLeft(40, 12);
const QPointF kRight(160, 12);
const QPointF kOutside(100, 60);

// The Leave event goes through QCoreApplication::sendEvent, which delivers it synchronously, so
// its effect can be checked as soon as perform returns.
void perform(VibrantSegmentButton *b, Step step)
{
    switch (step) {
    case Step::PressLeft: press(b, kLeft); break;
    case Step::PressRight: press(b, kRight); break;
    case Step::MoveLeft: move(b, kLeft); break;
    case Step::MoveRight: move(b, kRight); break;
    case Step::MoveOutside: move(b, kOutside); break;
    case Step::Leave: {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(b, &leave);
        break;
    }
    case Step::ReleaseLeft: release(b, kLeft); break;
    case Step::ReleaseRight: release(b, kRight); break;
    case Step::ReleaseOutside: release(b, kOutside); break;
    case Step::RightPressLeft: press(b, kLeft, Qt::RightButton); break;
    case Step::RightReleaseLeft: release(b, kLeft, Qt::RightButton); break;
    }
}

// Distinct opaque colours, so every half and title can be told apart.
const Color kButton = Color::fromRgb(0.2, 0.3, 0.4);
const Color kActive = Color::fromRgb(0.9, 0.8, 0.1);
const Color kText = Color::fromRgb(0.5, 0.0, 0.5);
const Color kActiveText = Color::fromRgb(0.0, 0.5, 0.0);

// The button is 200x24 so each segment is 100 pixels wide. removeAnimations runs after all four
// setters, so each test starts from the configured colours.
struct Fixture {
    VibrantSegmentButton button;
    Fixture()
    {
        button.resize(200, 24);
        button.setButtonColor(kButton);
        button.setActiveButtonColor(kActive);
        button.setTextColor(kText);
        button.setActiveTextColor(kActiveText);
        button.removeAnimations();
    }
    // Selects a segment the way a user does, then lets the colours settle.
    void startOn(int segment)
    {
        // Only segment 1 needs a click, because a new button starts on segment 0. That click emits
        // triggered, which is why gestures connects its slot only after startOn.
        if (segment == 1) {
            perform(&button, Step::PressRight);
            perform(&button, Step::ReleaseRight);
        }
        button.removeAnimations();
    }
};

} // namespace

class TestVibrantSegmentButton final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A plain button without Fixture, so these checks see the built-in defaults rather than the
    // fixture's colours.
    void startsOnTheLeftSegmentWithItsColours()
    {
        VibrantSegmentButton button;
        QCOMPARE(button.selectedSegment(), 0);
        QCOMPARE(button.highlightedSegment(), VibrantSegmentButton::kNoSegment);
        QCOMPARE(button.buttonColor(), Color::darkGrayColor());
        QCOMPARE(button.activeButtonColor(), Color::whiteColor());
        QCOMPARE(button.textColor(), Color::grayColor());
        QCOMPARE(button.activeTextColor(), Color::blackColor());
        // Visible before the first theme change: selected half white, other dark grey.
        QCOMPARE(button.segmentColor(0).presented(), Color::whiteColor().toQColor());
        QCOMPARE(button.segmentColor(1).presented(), Color::darkGrayColor().toQColor());
        QCOMPARE(button.titleColor(0), Color::blackColor());
        QCOMPARE(button.titleColor(1), Color::grayColor());
        QCOMPARE(VibrantSegmentButton::segmentTitle(0), u"Control"_s);
        QCOMPARE(VibrantSegmentButton::segmentTitle(1), u"Monitor"_s);
        QCOMPARE(button.accessibleName(), u"Page"_s);
        QCOMPARE(button.accessibleDescription(), u"Control"_s);
    }

    // Columns: the segment selected before the steps, the steps, the segment expected afterwards,
    // and how many times triggered should fire. For example, "press left, release right" starts on
    // 0 and ends on 1 with one trigger, because the release point decides.
    void gestures_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("actions");

        using S = Step;
        // Clicking the segment that is already selected changes nothing and fires no trigger.
        QTest::newRow("click the selected segment") << 0 << QList{S::PressLeft, S::ReleaseLeft} << 0 << 0;
        QTest::newRow("click the other segment") << 0 << QList{S::PressRight, S::ReleaseRight} << 1 << 1;
        QTest::newRow("click back to the left") << 1 << QList{S::PressLeft, S::ReleaseLeft} << 0 << 1;
        QTest::newRow("press left, release right: the release decides")
            << 0 << QList{S::PressLeft, S::MoveRight, S::ReleaseRight} << 1 << 1;
        QTest::newRow("press right, release on the selected left")
            << 0 << QList{S::PressRight, S::MoveLeft, S::ReleaseLeft} << 0 << 0;
        QTest::newRow("dragged out: cancelled")
            << 0 << QList{S::PressRight, S::MoveOutside, S::ReleaseOutside} << 0 << 0;
        // Once the pointer has left the button, the press stays cancelled: returning to the right
        // half and releasing there still leaves segment 0.
        QTest::newRow("dragged out and back: still cancelled")
            << 0 << QList{S::PressRight, S::MoveOutside, S::MoveRight, S::ReleaseRight} << 0 << 0;
        QTest::newRow("leave event while held: cancelled")
            << 0 << QList{S::PressRight, S::Leave, S::ReleaseRight} << 0 << 0;
        // Starts on segment 1. The release lands outside the button with no move in between, and
        // that alone cancels the press.
        QTest::newRow("released outside without a move: cancelled")
            << 1 << QList{S::PressLeft, S::ReleaseOutside} << 1 << 0;
        QTest::newRow("release without a press") << 0 << QList{S::ReleaseRight} << 0 << 0;
        // The right mouse button neither selects nor triggers, even though its press and release
        // both land on the other segment.
        QTest::newRow("right mouse button ignored") << 1 << QList{S::RightPressLeft, S::RightReleaseLeft} << 1 << 0;
        QTest::newRow("two clicks on the other segment")
            << 0 << QList{S::PressRight, S::ReleaseRight, S::PressRight, S::ReleaseRight} << 1 << 1;
    }

    // Besides the selection and the trigger count, every sequence must leave no highlighted half,
    // an accessible description naming the selected segment, and settled colours on both halves
    // and titles.
    void gestures()
    {
        QFETCH(int, start);
        QFETCH(QList<Step>, steps);
        QFETCH(int, selected);
        QFETCH(int, actions);

        Fixture f;
        f.startOn(start);
        QList<int> reported;
        // The lambda records the selection at the moment of each emission. Checking
        // reported.last() against the final selection proves the signal fires after the segment
        // has changed.
        connect(&f.button, &VibrantSegmentButton::triggered, this, [&](VibrantSegmentButton *sender) {
            QCOMPARE(sender, &f.button);
            reported << sender->selectedSegment();
        });
        for (Step step : steps)
            perform(&f.button, step);

        QCOMPARE(f.button.selectedSegment(), selected);
        QCOMPARE(reported.size(), actions);
        // The guard avoids calling last() on an empty list in rows that expect no trigger.
        if (actions > 0)
            QCOMPARE(reported.last(), selected);
        QCOMPARE(f.button.highlightedSegment(), VibrantSegmentButton::kNoSegment);
        QCOMPARE(f.button.accessibleDescription(), VibrantSegmentButton::segmentTitle(selected));
        // Settled look: selected half active, the other plain; titles likewise.
        QCOMPARE(f.button.segmentColor(selected).value(), kActive);
        QCOMPARE(f.button.segmentColor(1 - selected).value(), kButton);
        QCOMPARE(f.button.titleColor(selected), kActiveText);
        QCOMPARE(f.button.titleColor(1 - selected), kText);
    }

    // durationMs is the highlight animation length: 10 ms when pressing the segment already
    // selected and 200 ms when pressing the other one.
    void pressHighlightsTheHalfUnderThePointer_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("pressRight");
        QTest::addColumn<int>("durationMs");

        QTest::newRow("pressing the selected segment: quick") << 0 << false << 10;
        QTest::newRow("pressing the other segment") << 0 << true << 200;
        QTest::newRow("pressing the selected right segment: quick") << 1 << true << 10;
        QTest::newRow("pressing the other left segment") << 1 << false << 200;
    }

    void pressHighlightsTheHalfUnderThePointer()
    {
        QFETCH(int, start);
        QFETCH(bool, pressRight);
        QFETCH(int, durationMs);

        Fixture f;
        f.startOn(start);
        const int pressed = pressRight ? 1 : 0;
        perform(&f.button, pressRight ? Step::PressRight : Step::PressLeft);

        QCOMPARE(f.button.highlightedSegment(), pressed);
        const AnimatedColor &half = f.button.segmentColor(pressed);
        // A pressed half targets the active colour at kPressedAlpha whichever segment it is, so
        // pressing the unselected half also lights it with kActive.
        const Color pressedColor = kActive.withAlpha(VibrantSegmentButton::kPressedAlpha);
        QCOMPARE(half.value(), pressedColor);
        QVERIFY(half.isAnimating());
        QCOMPARE(half.animation().duration(), durationMs);
        QCOMPARE(half.animation().endValue().value<QColor>(), pressedColor.toQColor());
        // The other half keeps its idle colour and is not animated.
        const AnimatedColor &other = f.button.segmentColor(1 - pressed);
        // The untouched half is the selected one exactly when the press lands on the other
        // segment. For example, starting on 0 and pressing right leaves half 0 at kActive.
        QCOMPARE(other.value(), start == 1 - pressed ? kActive : kButton);
        QVERIFY(!other.isAnimating());
        // The titles do not react to a press.
        QCOMPARE(f.button.titleColor(start), kActiveText);
    }

    // Fixture with no startOn, so segment 0 is selected. In the cancel row the pointer leaves
    // without a release, and the pressed right half animates back to kButton.
    void releaseAndCancelRecolourOverTheLongDuration_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("animatedSegment");
        QTest::addColumn<Color>("target");

        using S = Step;
        QTest::newRow("release on the selected segment") << QList{S::PressLeft, S::ReleaseLeft} << 0 << kActive;
        QTest::newRow("release on the other segment") << QList{S::PressRight, S::ReleaseRight} << 1 << kActive;
        QTest::newRow("cancel by leaving") << QList{S::PressRight, S::MoveOutside} << 1 << kButton;
    }

    void releaseAndCancelRecolourOverTheLongDuration()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, animatedSegment);
        QFETCH(Color, target);

        Fixture f;
        for (Step step : steps)
            perform(&f.button, step);
        const AnimatedColor &half = f.button.segmentColor(animatedSegment);
        QCOMPARE(half.value(), target);
        QVERIFY(half.isAnimating());
        QCOMPARE(half.animation().duration(), 200);
        QCOMPARE(half.animation().endValue().value<QColor>(), target.toQColor());
        // QTRY_VERIFY spins the event loop until the animation ends. After that, the presented
        // colour must equal the target.
        QTRY_VERIFY(!half.isAnimating());
        QCOMPARE(half.presented(), target.toQColor());
    }

    void eachColourSetterRedraws_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("buttonColor") << 0;
        QTest::newRow("activeButtonColor") << 1;
        QTest::newRow("textColor") << 2;
        QTest::newRow("activeTextColor") << 3;
    }

    // Segment 0 is selected here, so the plain button colour shows on half 1 and the active colour
    // on half 0. The two button-colour setters restart a 200 ms animation. The text setters are
    // checked only through titleColor.
    void eachColourSetterRedraws()
    {
        QFETCH(int, which);
        Fixture f;
        const Color fresh = Color::fromRgb(1.0, 0.0, 0.0);
        switch (which) {
        case 0:
            f.button.setButtonColor(fresh);
            QCOMPARE(f.button.segmentColor(1).value(), fresh);
            QCOMPARE(f.button.segmentColor(1).animation().duration(), 200);
            break;
        case 1:
            f.button.setActiveButtonColor(fresh);
            QCOMPARE(f.button.segmentColor(0).value(), fresh);
            QCOMPARE(f.button.segmentColor(0).animation().duration(), 200);
            break;
        case 2:
            f.button.setTextColor(fresh);
            QCOMPARE(f.button.titleColor(1), fresh);
            break;
        case 3:
            f.button.setActiveTextColor(fresh);
            QCOMPARE(f.button.titleColor(0), fresh);
            break;
        }
        // Rendering waits until both halves stop animating, so the sampled pixels show final
        // colours.
        QTRY_VERIFY(!f.button.segmentColor(0).isAnimating() && !f.button.segmentColor(1).isAnimating());
        const QImage image = render(&f.button);
        // Sample a corner of each half, clear of the centred titles.
        QCOMPARE(pixel(image, 4, 20), argb(which == 1 ? fresh : kActive));
        QCOMPARE(pixel(image, 196, 4), argb(which == 0 ? fresh : kButton));
    }

    // Theme roles map as follows: buttonColor to the plain half, activeColor to the selected half,
    // buttonDetailColor to the text, and activeButtonDetailColor to the active text. Both halves
    // take the new colours as their animation targets straight away.
    void themeSetsTheFourColours()
    {
        VibrantSegmentButton button;
        const Theme dark = Theme::dark();
        button.applyTheme(dark);
        QCOMPARE(button.buttonColor(), dark.buttonColor());
        QCOMPARE(button.activeButtonColor(), dark.activeColor());
        QCOMPARE(button.textColor(), dark.buttonDetailColor());
        QCOMPARE(button.activeTextColor(), dark.activeButtonDetailColor());
        QCOMPARE(button.segmentColor(0).value(), dark.activeColor());
        QCOMPARE(button.segmentColor(1).value(), dark.buttonColor());
    }

    // The two opposite corner pixels must be fully transparent. Five pixels in along the top row,
    // the left half's active colour is already fully drawn.
    void roundedCornersAreClipped()
    {
        Fixture f;
        const QImage image = render(&f.button);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(199, 23).alpha(), 0);
        QCOMPARE(pixel(image, 5, 0), argb(kActive));
    }

    // countNear counts pixels whose summed red, green and blue distance from a colour is under 40.
    // Anti-aliased text is not uniform, so the test asks for more than 10 matches rather than
    // exact pixels. The two title colours and the two backgrounds are far apart in every channel,
    // so no title colour is counted in the wrong half.
    void titlesAreDrawnInTheirHalves()
    {
        Fixture f;
        const QImage image = render(&f.button);
        auto countNear = [&](const QRect &area, const QColor &c) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    n += qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue()) < 40;
                }
            return n;
        };
        const QRect left(0, 0, 100, 24), right(100, 0, 100, 24);
        QVERIFY(countNear(left, kActiveText.toQColor()) > 10);
        QCOMPARE(countNear(right, kActiveText.toQColor()), 0);
        QVERIFY(countNear(right, kText.toQColor()) > 10);
        QCOMPARE(countNear(left, kText.toQColor()), 0);
    }

    // Right moves the selection to segment 1 with one trigger. A second Right, already on segment
    // 1, fires nothing. Space from segment 1 returns to segment 0 and fires a second trigger.
    void keyboardSelectsSegments()
    {
        Fixture f;
        QSignalSpy spy(&f.button, &VibrantSegmentButton::triggered);
        QTest::keyClick(&f.button, Qt::Key_Right);
        QCOMPARE(f.button.selectedSegment(), 1);
        QTest::keyClick(&f.button, Qt::Key_Right);
        QCOMPARE(spy.size(), 1);
        QTest::keyClick(&f.button, Qt::Key_Space);
        QCOMPARE(f.button.selectedSegment(), 0);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(f.button.accessibleDescription(), u"Control"_s);
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestVibrantSegmentButton)
#include "tst_vibrantsegmentbutton.moc"
