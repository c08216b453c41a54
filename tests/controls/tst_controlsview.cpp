/*
 * Checks the controls page that ControlsViewController builds with fake music players: the order
 * and height of its stacked panes, the names and starting state of the four toggle buttons, and
 * that a theme change recolours those buttons and nothing else. Each test makes its own
 * ThemeFixture and FakeAgents, and passes agents.factory() so that the music pane builds its agent
 * over FakePlayer objects rather than a session bus.
 */
#include "ControlsTestSupport.h"
#include "ThemeFixture.h"

#include "controls/ControlsViewController.h"
#include "ui/FlatButton.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

class TestControlsView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theStackHoldsTheBuiltPanesInOrder()
    {
        ThemeFixture themes;
        FakeAgents agents;
        ControlsViewController page(agents.factory());
        page.setUp();
        // A second setUp() must not add the panes again: the list must still hold exactly two.
        page.setUp();
        const QList<QWidget *> panes = page.paneViews();
        // Toggle row first, then the music pane.
        QCOMPARE(panes, QList<QWidget *>({page.toggleView(), page.musicController()->view()}));
        // Slots without a pane take no room.
        QCOMPARE(page.view()->sizeHint().height(),
                 ControlsViewController::kToggleRowHeight + MusicViewController::kCollapsedHeight);
    }

    void theTogglesAreNamedCheckableAndWaitForTheirServices()
    {
        ThemeFixture themes;
        FakeAgents agents;
        ControlsViewController page(agents.factory());
        const QList<FlatButton *> toggles = {page.doNotDisturbButton(), page.wifiButton(), page.bluetoothButton(),
                                             page.desktopButton()};
        QStringList names;
        for (FlatButton *toggle : toggles) {
            // Reads each toggle through the accessibility interface: its name, checkable, and
            // disabled because no service has reported in.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
            names << accessible->text(QAccessible::Name);
            QVERIFY(accessible->state().checkable);
            QVERIFY(accessible->state().disabled);
            QVERIFY(!toggle->image().isNull());
        }
        QCOMPARE(names, QStringList({QStringLiteral("Do Not Disturb"), QStringLiteral("Wi-Fi"),
                                     QStringLiteral("Bluetooth"), QStringLiteral("Hide desktop icons")}));
    }

    void aThemeChangeRecoloursOnlyTheToggleButtons()
    {
        ThemeFixture themes;
        FakeAgents agents;
        ControlsViewController page(agents.factory());
        // A plain label inside the toggle view serves as the control: its palette must not change
        // with the theme.
        auto *label = new QLabel(QStringLiteral("note"), page.toggleView());
        const QPalette labelPalette = label->palette();

        themes.select(ThemeFixture::Dark);
        const Theme &theme = themes.theme();
        for (FlatButton *toggle :
             {page.doNotDisturbButton(), page.wifiButton(), page.bluetoothButton(), page.desktopButton()}) {
            QCOMPARE(toggle->color(), theme.buttonColor());
            QCOMPARE(toggle->activeColor(), theme.activeColor());
            QCOMPARE(toggle->detailColor(), theme.buttonDetailColor());
            QCOMPARE(toggle->activeDetailColor(), theme.activeButtonDetailColor());
        }
        QCOMPARE(label->palette(), labelPalette);
        // A light theme differs, and the buttons follow it.
        themes.select(ThemeFixture::Light);
        QCOMPARE(page.wifiButton()->color(), themes.theme().buttonColor());
        // Guards the check above, which would pass even with buttons that ignore the theme if both
        // themes shared one button colour.
        QVERIFY(themes.theme().buttonColor() != theme.buttonColor());
    }
};

QTEST_MAIN(TestControlsView)
#include "tst_controlsview.moc"
