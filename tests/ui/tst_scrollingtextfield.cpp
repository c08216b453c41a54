/*
 * Drives ScrollingTextField on a fake clock: the fixture hands the field a function that reads a
 * shared duration, and at() moves that duration and calls tick(), so no real timer has to fire.
 * The tests follow the phases Idle, Waiting and Scrolling. A text wider than the field waits 10 s,
 * moves one pixel per step (50 ms at the default speed), ends its pass when the following copy
 * reaches the start, then rests 30 s and scrolls again. Text that fits, speed 0, hiding and
 * turning scrolling off keep the field Idle with its timer stopped.
 */
#include "UiTestSupport.h"

#include "ui/ScrollingTextField.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace std::chrono_literals;

namespace {

using Phase = ScrollingTextField::Phase;

// A field 100 pixels wide on screen, on a clock the test moves.
struct Fixture {
    // Held by shared_ptr so the clock lambda's copy and the fixture see the same value.
    std::shared_ptr<std::chrono::nanoseconds> time = std::make_shared<std::chrono::nanoseconds>(0);
    QWidget window;
    ScrollingTextField *field;

    Fixture()
        : field(new ScrollingTextField(&window, [time = time] { return *time; }))
    {
        window.resize(120, 30);
        field->setGeometry(10, 5, 100, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Moves the clock on and lets the field look at it.
    void at(double seconds)
    {
        *time = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
        // The field reads the clock only when ticked, so each step in a test happens at the time
        // just set.
        field->tick();
    }

    QString longText() const
    {
        QString text = QStringLiteral("A title far too long for a field a hundred pixels wide");
        return text;
    }
};

} // namespace

class TestScrollingTextField final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aTextThatFitsNeverStartsATimer()
    {
        Fixture f;
        f.field->setStringValue(QStringLiteral("Short"));
        QCOMPARE(f.field->phase(), Phase::Idle);
        QVERIFY(!f.field->timer().isActive());
        f.at(60);
        QCOMPARE(f.field->point().x(), 0.0);
        QVERIFY(!f.field->timer().isActive());
        QCOMPARE(f.field->accessibleName(), QStringLiteral("Short"));
    }

    void aLongTextWaitsScrollsOnePixelPerStepAndRestsAfterAPass()
    {
        Fixture f;
        f.field->setStringValue(f.longText());
        const qreal width = f.field->stringWidth();
        // The text must be wider than the 100-pixel field, or nothing would scroll.
        QVERIFY(width > 100);
        QCOMPARE(f.field->phase(), Phase::Waiting);
        QVERIFY(f.field->timer().isSingleShot());
        // The first wait is a single 10 000 ms shot.
        QCOMPARE(f.field->timer().interval(), 10'000);

        f.at(9.99);
        QCOMPARE(f.field->phase(), Phase::Waiting);
        QCOMPARE(f.field->point().x(), 0.0);

        f.at(10.0);
        QCOMPARE(f.field->phase(), Phase::Scrolling);
        QVERIFY(!f.field->timer().isSingleShot());
        // While scrolling, a repeating 50 ms timer moves the text one pixel each time.
        QCOMPARE(f.field->timer().interval(), 50);
        f.at(10.05);
        QCOMPARE(f.field->point().x(), -1.0);
        // One second after scrolling starts is 20 steps of 0.05 s, so the text sits 20 pixels
        // left.
        f.at(11.0);
        QCOMPARE(f.field->point().x(), -20.0);

        // The pass ends when the first copy has left and the second stands
        // where the first began (text width + 15 pixels on).
        const double passEnd = 10.0 + std::ceil(width + ScrollingTextField::kGap) * 0.05;
        f.at(passEnd - 0.05);
        QCOMPARE(f.field->phase(), Phase::Scrolling);
        f.at(passEnd);
        QCOMPARE(f.field->phase(), Phase::Waiting);
        QCOMPARE(f.field->point().x(), 0.0);
        // Later waits are 30 000 ms, not the first 10 000.
        QCOMPARE(f.field->timer().interval(), 30'000);
        f.at(passEnd + 29.9);
        QCOMPARE(f.field->phase(), Phase::Waiting);
        f.at(passEnd + 30.0);
        QCOMPARE(f.field->phase(), Phase::Scrolling);
    }

    void aNewTextStartsFromTheBeginning()
    {
        Fixture f;
        f.field->setStringValue(f.longText());
        f.at(8);
        // Still waiting: the wait starts again.
        f.field->setStringValue(f.longText() + QStringLiteral("!"));
        // The new text at 8 s restarts the 10 s wait, so scrolling begins at 18 rather than 10.
        f.at(17.9);
        QCOMPARE(f.field->phase(), Phase::Waiting);
        f.at(18.0);
        QCOMPARE(f.field->phase(), Phase::Scrolling);
        f.at(19.0);
        QCOMPARE(f.field->point().x(), -20.0);
        // Scrolling: back to the start, moving on.
        f.field->setStringValue(f.longText());
        QCOMPARE(f.field->point().x(), 0.0);
        QCOMPARE(f.field->phase(), Phase::Scrolling);
        // The new text went back to x 0 but stayed Scrolling, counting steps from 19 s: at 19.5
        // that is 10 pixels.
        f.at(19.5);
        QCOMPARE(f.field->point().x(), -10.0);
    }

    void speedZeroHiddenOrScrollOffKeepTheTextStill()
    {
        Fixture f;
        f.field->setSpeed(0);
        f.field->setStringValue(f.longText());
        // With speed 0 a long text never leaves Idle.
        QCOMPARE(f.field->phase(), Phase::Idle);
        QVERIFY(!f.field->timer().isActive());
        f.at(60);
        QCOMPARE(f.field->point().x(), 0.0);

        // Speed given back: the text waits, then moves at the new speed.
        f.field->setSpeed(0.1);
        QCOMPARE(f.field->phase(), Phase::Waiting);
        f.at(70);
        f.at(71);
        // setSpeed(0.1) at 60 s starts the 10 s wait; by 71 s one second of 0.1 s steps has moved
        // the text 10 pixels.
        QCOMPARE(f.field->point().x(), -10.0);

        // Hidden: stopped, and no timer runs.
        f.field->hide();
        // Hiding stops the timer, and showing again starts a new wait.
        QCOMPARE(f.field->phase(), Phase::Idle);
        QVERIFY(!f.field->timer().isActive());
        f.field->show();
        QCOMPARE(f.field->phase(), Phase::Waiting);

        f.field->setScroll(false);
        f.at(200);
        // With scrolling off the field stays Idle however far the clock moves.
        QCOMPARE(f.field->phase(), Phase::Idle);
        QVERIFY(!f.field->timer().isActive());
    }

    void theFollowingCopyIsDrawnInTheGap()
    {
        Fixture f;
        // Black text on the transparent render makes every drawn glyph show as non-zero alpha.
        f.field->setTextColor(Color::blackColor());
        f.field->setStringValue(f.longText());
        const qreal width = f.field->stringWidth();
        f.at(10);
        // Move until the end of the text is 30 pixels into the field: the
        // copy starts 15 pixels after it.
        f.at(10 + (width - 30) * 0.05);
        const QImage image = render(f.field);
        // Scans whole columns from from up to, but not including, to, and reports any pixel with
        // coverage.
        auto inked = [&image](int from, int to) {
            for (int x = from; x < to; ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (image.pixelColor(x, y).alpha() > 0)
                        return true;
                }
            }
            return false;
        };
        // The columns just around x 30 and x 45 are left unchecked for antialiased glyph edges:
        // ink before 28, none from 32 to 43, ink again from 46.
        QVERIFY(inked(0, 28));
        QVERIFY(!inked(32, 44));
        QVERIFY(inked(46, 100));
    }
};

QTEST_MAIN(TestScrollingTextField)
#include "tst_scrollingtextfield.moc"
