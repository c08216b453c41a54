/*
 * Drives the Wi-Fi, Bluetooth and Do Not Disturb toggle controllers against a fake service and
 * checks what their buttons show, then drives the strip controller that opens while either radio
 * is on. Each toggle test builds a disabled, checkable button with toggle(), hands a
 * FakeToggleService to the controller that controllerFor() picks, and keeps a raw pointer to the
 * service to change its state later. Checks after a service change retry with QTRY, since the
 * button may change only after the event loop runs; for Do Not Disturb, showDelay() gives the
 * debounce. The strip test sets button states by hand and records height changes with
 * RecordingPanel, which applies each height at once.
 */
#include "controls/BTController.h"
#include "controls/ComsViewController.h"
#include "controls/DNDController.h"
#include "controls/WifiController.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "ui/FlatButton.h"
#include "ui/LayoutConstraint.h"
#include "ui/PaneResizing.h"

#include "ControlsTestSupport.h"
#include "ThemeFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace Qt::StringLiterals;

namespace {

// The panel's part in a height change: the pane gets its height at once,
// and every request is kept.
class RecordingPanel final : public PaneResizing
{
public:
    // Records the height, then sets the pane's height constraint right away, so a check made just
    // after a state change already sees the new height; unlike HeldResizes, the completion runs at
    // once.
    void resizeView(QWidget *view, int height, std::function<void()> done) override
    {
        heights << height;
        constraintForAttribute(view, LayoutConstraint::Attribute::Height)->setConstant(height);
        // done may be empty, and calling an empty std::function throws bad_function_call.
        if (done)
            done();
    }
    // Every requested height, in order; the strip test compares the whole list, so a repeated
    // request for the same height would show up as an extra entry.
    QList<int> heights;
};

// Builds a button as the controllers receive it: named for accessibility (the tooltips start with
// this name), checkable, and disabled until a service reports that it is present. The caller owns
// it.
FlatButton *toggle(const QString &name)
{
    auto *button = new FlatButton;
    button->setAccessibleName(name);
    button->setCheckable(true);
    button->setEnabled(false);
    return button;
}

enum class Kind { Wifi, Bluetooth, DoNotDisturb };

// Each controller takes the button and ownership of the service; the closing nullptr can only be
// reached through an out-of-range enum value.
std::unique_ptr<ServiceToggleController> controllerFor(Kind kind, FlatButton *button,
                                                       std::unique_ptr<FakeToggleService> service)
{
    switch (kind) {
    case Kind::Wifi: return std::make_unique<WifiController>(button, std::move(service));
    case Kind::Bluetooth: return std::make_unique<BTController>(button, std::move(service));
    case Kind::DoNotDisturb: return std::make_unique<DNDController>(button, std::move(service));
    }
    return nullptr;
}

// How long a change takes to reach the button.
int showDelay(Kind kind)
{
    // Zero for Wi-Fi and Bluetooth, which these tests treat as having no added delay.
    return kind == Kind::DoNotDisturb ? DNDController::kDebounceMs : 0;
}

} // namespace

// Registers Kind with the meta-type system, so QTest::addColumn<Kind> and QFETCH can store it in
// data rows.
Q_DECLARE_METATYPE(Kind)

class TestComsToggles final : public QObject
{
    Q_OBJECT

    ThemeFixture m_themes;

private Q_SLOTS:
    // Each row pairs a controller kind with the accessible name its button carries.
    void toggleFollowsService_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("Wi-Fi") << Kind::Wifi << u"Wi-Fi"_s;
        QTest::newRow("Bluetooth") << Kind::Bluetooth << u"Bluetooth"_s;
        QTest::newRow("Do Not Disturb") << Kind::DoNotDisturb << u"Do Not Disturb"_s;
    }

    // Disabled with the reason while the service is missing; enabled and
    // showing its state while it is there; started on "globalUpdate".
    void toggleFollowsService()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        std::unique_ptr<FlatButton> button(toggle(name));
        auto owned = std::make_unique<FakeToggleService>();
        FakeToggleService *service = owned.get();
        // From here the controller owns the service; the raw pointer stays valid only while
        // controller lives.
        auto controller = controllerFor(kind, button.get(), std::move(owned));

        // Posting GlobalUpdate is what starts the service: starts goes from 0 to 1 here.
        NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);
        QCOMPARE(service->starts, 1);
        // Missing, with a reason that the tooltip must carry after the name, e.g. "Wi-Fi:
        // NetworkManager is not running.".
        service->set(false, false, u"NetworkManager is not running."_s);
        QTRY_COMPARE(button->toolTip(), name + u": NetworkManager is not running."_s);
        QVERIFY(!button->isEnabled());

        service->set(true, true);
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(button->state());
        QCOMPARE(button->toolTip(), name);

        // Switched off elsewhere.
        service->set(true, false);
        QTRY_VERIFY(!button->state());
        // The service leaves while on.
        service->set(true, true);
        QTRY_VERIFY(button->state());
        // Gone while on: the button must both disable and uncheck, so a missing service never
        // leaves a checked toggle.
        service->set(false, true);
        QTRY_VERIFY(!button->isEnabled());
        QVERIFY(!button->state());
    }

    void refusalPutsButtonBack_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("alerts");
        // log is the warning that each controller prints on refusal; alerts is how many alerts
        // AlertRecorder should see, and only Bluetooth raises one.
        QTest::newRow("Wi-Fi") << Kind::Wifi << u"Error while enabling WiFi: refused by the test"_s << 0;
        QTest::newRow("Bluetooth") << Kind::Bluetooth << u"Bluetooth could not be switched off: refused"_s << 1;
        QTest::newRow("Do Not Disturb") << Kind::DoNotDisturb << u"Do Not Disturb could not be switched off"_s << 0;
    }

    // The user's press goes to the service; a refusal is told and the
    // button shows the real state again.
    void refusalPutsButtonBack()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, log);
        QFETCH(int, alerts);
        AlertRecorder recorder;
        const QString name = kind == Kind::Wifi        ? u"Wi-Fi"_s
                             : kind == Kind::Bluetooth ? u"Bluetooth"_s
                                                       : u"Do Not Disturb"_s;
        std::unique_ptr<FlatButton> button(toggle(name));
        auto owned = std::make_unique<FakeToggleService>();
        FakeToggleService *service = owned.get();
        auto controller = controllerFor(kind, button.get(), std::move(owned));
        service->set(true, true);
        QTRY_VERIFY(button->isEnabled() && button->state());

        service->answer = FakeToggleService::Answer::Refuse;
        // The test fails if the warning is not printed, and the warning is kept out of the output;
        // escape() stops the text from being read as a pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(log)));
        button->click();
        // These checks do not retry, so the refusal must be handled before click() returns: one
        // request to switch off, and the button checked again.
        QCOMPARE(service->asked, QList<bool>{false});
        QVERIFY(button->state());
        QCOMPARE(recorder.alerts.size(), alerts);

        // Accepted: the button follows the service's answer.
        service->answer = FakeToggleService::Answer::Switch;
        button->click();
        QTRY_VERIFY(!service->on);
        // Waits out the Do Not Disturb debounce plus a margin, since the button may still show the
        // old state before then.
        QTest::qWait(showDelay(kind) + 50);
        QVERIFY(!button->state());
    }

    // A burst of changes from the notification server makes one update,
    // half a second after the last.
    void doNotDisturbDebounced()
    {
        std::unique_ptr<FlatButton> button(toggle(u"Do Not Disturb"_s));
        auto owned = std::make_unique<FakeToggleService>();
        FakeToggleService *service = owned.get();
        DNDController controller(button.get(), std::move(owned));
        service->set(true, false);
        QTRY_VERIFY(button->isEnabled());
        QSignalSpy toggled(button.get(), &QAbstractButton::toggled);

        QElapsedTimer clock;
        clock.start();
        // Three changes 100 ms apart; each one restarts the debounce, so none may reach the button
        // during the burst.
        for (bool on : {true, false, true}) {
            service->set(true, on);
            QTest::qWait(100);
        }
        QCOMPARE(toggled.size(), 0);
        QTRY_COMPARE(toggled.size(), 1);
        // Two 100 ms gaps lie between the first and the last change, so the single update comes no
        // sooner than 200 ms plus the debounce.
        QVERIFY(clock.elapsed() >= 200 + DNDController::kDebounceMs);
        // The last value in the burst was on.
        QVERIFY(button->state());
    }

    // Either radio on opens the strip by 36 points with the tint fading in;
    // both off close it.
    void comsStripFollowsRadios()
    {
        std::unique_ptr<FlatButton> wifi(toggle(u"Wi-Fi"_s));
        std::unique_ptr<FlatButton> bluetooth(toggle(u"Bluetooth"_s));
        // The strip watches both buttons directly; the test sets their state by hand, with no
        // services.
        ComsViewController coms(wifi.get(), bluetooth.get());
        RecordingPanel panel;
        coms.setPanel(&panel);
        coms.globalUpdate();
        QCOMPARE(coms.height(), 0);
        QVERIFY(!coms.showing());

        wifi->setEnabled(true);
        wifi->setState(true);
        // A single resize request, to the expanded height of 36 points.
        QCOMPARE(panel.heights, QList<int>{ComsViewController::kExpandedHeight});
        QCOMPARE(coms.height(), 36);
        QCOMPARE(coms.text(), u"Wi-Fi is on"_s);
        // The tint starts below full and must reach 1.0 within four times its fade time.
        QVERIFY(coms.tintOpacity() < 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(coms.tintOpacity(), 1.0, ComsViewController::kTintMs * 4);

        bluetooth->setEnabled(true);
        bluetooth->setState(true);
        wifi->setState(false);
        // Handing over from Wi-Fi to Bluetooth keeps the strip open, so no second resize is asked
        // for; only the text changes.
        QCOMPARE(panel.heights.size(), 1);
        QCOMPARE(coms.text(), u"Bluetooth is on"_s);

        // Bluetooth's service leaves: its switch no longer counts.
        bluetooth->setEnabled(false);
        bluetooth->setState(false);
        // The close shows as a 0 after the 36.
        QCOMPARE(panel.heights, (QList<int>{36, 0}));
        QVERIFY(!coms.showing());
        QTRY_COMPARE_WITH_TIMEOUT(coms.tintOpacity(), 0.0, ComsViewController::kTintMs * 4);

        // At start-up the state is taken without animation.
        wifi->blockSignals(true);
        // With signals blocked the controller never sees this change; globalUpdate() then reads
        // the state and applies height and tint at once, with no fade.
        wifi->setState(true);
        wifi->blockSignals(false);
        coms.globalUpdate();
        QCOMPARE(coms.height(), 36);
        QCOMPARE(coms.tintOpacity(), 1.0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestComsToggles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_comstoggles.moc"
