/*
 * Checks FlatButton, a checkable toggle whose userToggled signal reports only changes the user
 * makes and whose colours follow its state. The Toggle fixture builds a 50×50 button with a
 * different colour in each role, so each look can be told apart. Slots drive the button by mouse,
 * keyboard and the accessibility Toggle action, and by setState as the program does, then count
 * userToggled emissions. Colour checks compare animated targets, wait for fades to end, and read
 * pixels from the button drawn alone.
 */
#include "UiTestSupport.h"

#include "ui/FlatButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {

const Color kBody = Color::fromRgb(0.2, 0.2, 0.2);
const Color kActive = Color::fromRgb(0.0, 0.5, 1.0);
const Color kDetail = Color::fromRgb(0.9, 0.9, 0.9);
const Color kActiveDetail = Color::fromRgb(1.0, 1.0, 0.0);
const Color kTint = Color::fromRgb(1.0, 0.0, 0.0);

// The button is 50×50, so its centre is (25, 25); every colour role gets its own value.
struct Toggle {
    FlatButton button;
    Toggle()
    {
        button.setCheckable(true);
        button.setAccessibleName(QStringLiteral("Wi-Fi"));
        button.resize(50, 50);
        button.setColor(kBody);
        button.setActiveColor(kActive);
        button.setDetailColor(kDetail);
        button.setActiveDetailColor(kActiveDetail);
        button.setTintColor(kTint);
    }
};

// The screen reader's way of flipping a checkable button.
void toggleByScreenReader(QWidget *widget)
{
    // QVERIFY returns only from this helper, so after a failure the calling slot keeps running.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

} // namespace

class TestFlatButton final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyUserPathReportsOnceAndTheProgramNever()
    {
        Toggle t;
        QSignalSpy user(&t.button, &FlatButton::userToggled);

        QTest::mouseClick(&t.button, Qt::LeftButton);
        // One click turns the off button on and reports the new state, true, once.
        QVERIFY(t.button.state());
        QCOMPARE(user.size(), 1);
        QCOMPARE(user.last().first().toBool(), true);

        // Qt's Toggle action emits toggled() but not clicked().
        toggleByScreenReader(&t.button);
        QVERIFY(!t.button.state());
        QCOMPARE(user.size(), 2);
        QCOMPARE(user.last().first().toBool(), false);

        t.button.setFocus();
        QTest::keyClick(&t.button, Qt::Key_Space);
        QVERIFY(t.button.state());
        QCOMPARE(user.size(), 3);

        // The service reports its state: shown, not acted upon.
        t.button.setState(false);
        QVERIFY(!t.button.state());
        t.button.setState(true);
        // Both setState calls changed the state, yet the count is still three.
        QCOMPARE(user.size(), 3);
    }

    void aDisabledButtonIgnoresPresses()
    {
        Toggle t;
        t.button.setEnabled(false);
        QSignalSpy user(&t.button, &FlatButton::userToggled);
        QTest::mouseClick(&t.button, Qt::LeftButton);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&t.button);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!t.button.state());
        QCOMPARE(user.size(), 0);
        QVERIFY(accessible->state().disabled);
        // Its state still shows the service's.
        t.button.setState(true);
        QVERIFY(t.button.state());
    }

    void screenReadersSeeACheckableButton()
    {
        Toggle t;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&t.button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Wi-Fi"));
        QVERIFY(accessible->state().checkable);
        QVERIFY(!accessible->state().checked);
        t.button.setState(true);
        QVERIFY(accessible->state().checked);
    }

    void colourFollowsStateSelectionAndPress_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("down");
        QTest::addColumn<Color>("body");
        QTest::addColumn<Color>("detail");
        // Either on or selected gives the active pair; a held press gives the tint body with the
        // active detail, even while off.
        QTest::newRow("off") << false << false << false << kBody << kDetail;
        QTest::newRow("on") << true << false << false << kActive << kActiveDetail;
        QTest::newRow("selected") << false << true << false << kActive << kActiveDetail;
        QTest::newRow("held") << false << false << true << kTint << kActiveDetail;
    }

    void colourFollowsStateSelectionAndPress()
    {
        QFETCH(bool, on);
        QFETCH(bool, selected);
        QFETCH(bool, down);
        QFETCH(Color, body);
        QFETCH(Color, detail);
        Toggle t;
        t.button.setState(on);
        t.button.setSelected(selected);
        // A press with no release leaves the button held for the rest of the slot.
        if (down)
            press(&t.button, QPointF(25, 25));
        // Only on or selected makes the active look; being held does not.
        QCOMPARE(t.button.showsActiveLook(), on || selected);
        QCOMPARE(t.button.bodyColor().value(), body);
        QCOMPARE(t.button.foregroundColor().value(), detail);

        // Drawn: the body's colour around the (absent) icon, once the fade
        // is over.
        QTRY_COMPARE(t.button.bodyColor().presented(), body.toQColor());
        // With no image set, the centre pixel shows the body colour alone.
        QCOMPARE(pixel(render(&t.button), 25, 25), argb(body));
    }

    void theIconIsDrawnInTheDetailColour()
    {
        Toggle t;
        QImage square(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::black);
        t.button.setImage(square);
        // The 20×20 image is centred in the 50×50 button: (50 − 20) / 2 = 15 on each axis.
        QCOMPARE(t.button.imageRect(), QRectF(15, 15, 20, 20));
        QTRY_COMPARE(t.button.foregroundColor().presented(), kDetail.toQColor());
        const QImage image = render(&t.button);
        // The black square is drawn in the detail colour, while (5, 5), outside the icon, keeps
        // the body colour.
        QCOMPARE(pixel(image, 25, 25), argb(kDetail));
        QCOMPARE(pixel(image, 5, 5), argb(kBody));

        // The on look fades in over the button's duration.
        t.button.setState(true);
        QVERIFY(t.button.foregroundColor().isAnimating());
        // The fade to the active detail colour runs 150 ms, and the pixel is polled until it ends.
        QCOMPARE(t.button.foregroundColor().animation().duration(), 150);
        QTRY_COMPARE(pixel(render(&t.button), 25, 25), argb(kActiveDetail));
    }
};

QTEST_MAIN(TestFlatButton)
#include "tst_flatbutton.moc"
