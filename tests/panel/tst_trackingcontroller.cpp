/*
 * Tests TrackingController, which shows and hides the panel when the pointer reaches or leaves it,
 * by driving it against a FakePanel and a FakePointer. The pointer is a QPoint shared with the
 * fake, so moveTo() changes it and then polls the tracker's MouseHook, which passes each new
 * position to the tracker as its delegate. The tracker reads its show and hide sensitivities from
 * a SettingsStore in a temporary directory. Opening happens after a delay set by the show
 * sensitivity, through the ActivationStrip's mouseEntered. Closing is decided on hook movements
 * while the panel is up, with hold-open queries and panel state able to veto it. The last test
 * checks MouseHook on its own.
 */
#include "PanelTestSupport.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/ActivationStrip.h"
#include "panel/MouseHook.h"
#include "panel/TrackingController.h"

#include <QDragEnterEvent>
#include <QJsonValue>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// Records every position the hook reports.
class RecordingDelegate final : public MouseHookDelegate
{
public:
    void onMouseMove(const QPointF &point) override { moves << point; }
    QList<QPointF> moves;
};

} // namespace

class TestTrackingController final : public QObject
{
    Q_OBJECT

private:
    // The directory, store, pointer and tracker are all rebuilt for each test by makeTracker(), so
    // stored values never leak from one test into the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    // Shared with the FakePointer the tracker owns, so writing through it moves the pointer the
    // hook reads.
    std::shared_ptr<QPoint> m_pointer;
    std::unique_ptr<TrackingController> m_tracker;
    FakePanel m_panel;
    // Counts calls to the first-trigger handler, which the tracker should make only on the first
    // pointer-driven show.
    int m_firstTriggers = 0;
    // Answered by the tracker's hold-open query; setting it true makes the tracker keep the panel
    // open.
    bool m_holdOpen = false;

    // A tracker on the fake panel, with the given stored settings.
    TrackingController *makeTracker(const QJsonObject &stored = {})
    {
        // The old tracker goes first because it is given a raw pointer to the old store, which is
        // replaced two lines below.
        m_tracker.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("defaults.json")));
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_settings->setValue(QLatin1StringView(it.key().toLatin1()), it.value());
        // The pointer starts at x 0, so it is already at the left edge when a test begins.
        m_pointer = std::make_shared<QPoint>(0, 540);
        m_panel = FakePanel();
        m_firstTriggers = 0;
        m_holdOpen = false;
        // The tracker owns the FakePointer, but the test keeps m_pointer so it can still move it.
        m_tracker = std::make_unique<TrackingController>(m_settings.get(), std::make_unique<FakePointer>(m_pointer));
        m_tracker->setPanelController(&m_panel);
        m_tracker->setHoldOpenQuery([this] { return m_holdOpen; });
        m_tracker->setFirstTriggerHandler([this] { ++m_firstTriggers; });
        // Wired here so that polls reach the tracker at once;
        // globalUpdateFollowsTheActivationSetting shows that otherwise the tracker connects the
        // hook only some time after start-up.
        m_tracker->mouseHook()->setDelegate(m_tracker.get());
        return m_tracker.get();
    }

    // The pointer moves to p and the hook notices.
    void moveTo(const QPoint &p)
    {
        *m_pointer = p;
        // Polling by hand makes each moveTo() exactly one reported movement instead of waiting for
        // the hook's timer.
        m_tracker->mouseHook()->poll();
    }

    // An open panel, as the pointer opened it.
    void openByPointer()
    {
        // A sensitivity of 1.0 gives a zero show delay, but the timer still fires from the event
        // loop, hence QTRY_VERIFY below.
        m_tracker->setShowSensitivity(1.0);
        m_tracker->mouseEntered();
        QTRY_VERIFY(m_panel.visible);
        QVERIFY(m_tracker->mouseHook()->isEnabled());
        // Recomputes the keep-open rectangle from the fake panel's frame, which the movement tests
        // compare against.
        m_tracker->windowDidResize();
    }

private Q_SLOTS:
    void enteringTheStripArmsTheShowDelay_data()
    {
        QTest::addColumn<double>("showSensitivity");
        QTest::addColumn<int>("delayMs");
        // The rows fit a delay of 800 − 800 × sensitivity ms: 0.25 gives 800 − 200 = 600.
        QTest::newRow("0") << 0.0 << 800;
        QTest::newRow("0.25") << 0.25 << 600;
        QTest::newRow("0.5") << 0.5 << 400;
    }

    void enteringTheStripArmsTheShowDelay()
    {
        QFETCH(double, showSensitivity);
        QFETCH(int, delayMs);
        // Stored before the tracker is built, so the constructor must read it from the store.
        TrackingController *tracker = makeTracker({{keys::MouseShowSensitivity.name, showSensitivity}});
        QCOMPARE(tracker->showSensitivity(), showSensitivity);

        Q_EMIT tracker->activationStrip()->mouseEntered();
        QVERIFY(tracker->isTriggerPending());
        QCOMPARE(tracker->triggerDelayMs(), delayMs);
        QVERIFY(m_panel.requests.isEmpty());
    }

    void leavingBeforeTheDelayNeverOpens_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::newRow("pointer") << false;
        // Another program's drag holds the pointer; only the drag protocol
        // reports the strip.
        QTest::newRow("drag from another program") << true;
    }

    void leavingBeforeTheDelayNeverOpens()
    {
        QFETCH(bool, dragging);
        TrackingController *tracker = makeTracker({{keys::MouseShowSensitivity.name, 0.75}});
        QMimeData files;
        files.setData(QStringLiteral("text/uri-list"), "file:///tmp/a\r\n");
        QEvent enter(QEvent::Enter);
        QDragEnterEvent dragEnter(QPoint(0, 0), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        // Either event must arm the delay; a plain enter and a drag enter reach the strip through
        // different event handlers.
        QCoreApplication::sendEvent(tracker->activationStrip(), dragging ? &dragEnter : &enter);
        QVERIFY(tracker->isTriggerPending());
        // The strip takes no drop.
        QVERIFY(!dragEnter.isAccepted());
        QEvent leave(QEvent::Leave);
        QDragLeaveEvent dragLeave;
        // The cast gives both branches of the conditional the common type QEvent *.
        QCoreApplication::sendEvent(tracker->activationStrip(), dragging ? static_cast<QEvent *>(&dragLeave) : &leave);
        QVERIFY(!tracker->isTriggerPending());
        // Waits past the moment the cancelled timer would have fired, so a timer that was only
        // marked cancelled would still show up as a request.
        QTest::qWait(tracker->triggerDelayMs() + 100);
        QVERIFY(m_panel.requests.isEmpty());
        QVERIFY(!tracker->mouseHook()->isEnabled());
    }

    void enteringWhileThePanelIsUpOrMovingDoesNothing()
    {
        TrackingController *tracker = makeTracker();
        // A visible panel and an animating panel are each enough on their own to ignore the strip.
        m_panel.visible = true;
        tracker->mouseEntered();
        QVERIFY(!tracker->isTriggerPending());
        m_panel.visible = false;
        m_panel.animating = true;
        tracker->mouseEntered();
        QVERIFY(!tracker->isTriggerPending());
    }

    void thePointerOpensThePanelAndOnlyTheFirstTimeAdvancesTheWelcome()
    {
        TrackingController *tracker = makeTracker({{keys::MouseShowSensitivity.name, 1.0}});
        QVERIFY(!tracker->mouseHook()->isEnabled());
        // The hook stays off until a pointer-driven show has gone through.
        tracker->mouseEntered();
        QTRY_COMPARE(m_panel.requests, QList<bool>{true});
        QVERIFY(tracker->mouseHook()->isEnabled());
        QCOMPARE(m_firstTriggers, 1);

        // Only the fake's visible flag changes here; panelDidHide() lets the strip trigger again,
        // and the second show must not call the first-trigger handler a second time.
        m_panel.visible = false;
        tracker->panelDidHide();
        tracker->mouseEntered();
        QTRY_COMPARE(m_panel.requests, (QList<bool>{true, true}));
        QCOMPARE(m_firstTriggers, 1);
    }

    void aRefusedShowLeavesTheHookOff()
    {
        TrackingController *tracker = makeTracker({{keys::MouseShowSensitivity.name, 1.0}});
        tracker->mouseEntered();
        // The panel starts animating (a page switch) before the delay ends
        // and drops the show.
        m_panel.animating = true;
        // A panel that records the show request but reports itself as hidden and still animating,
        // so the tracker sees the show did not take effect.
        struct Refusing final : TrackedPanel {
            FakePanel *inner;
            QRect panelFrame() const override { return inner->frame; }
            bool isPanelVisible() const override { return false; }
            bool isAnimating() const override { return true; }
            QScreen *panelScreen() const override { return nullptr; }
            void animatePanel(bool show) override { inner->requests << show; }
        } refusing;
        refusing.inner = &m_panel;
        tracker->setPanelController(&refusing);
        // The request still arrives, but the hook must stay off because the panel never became
        // visible.
        QTRY_COMPARE(m_panel.requests, QList<bool>{true});
        QVERIFY(!tracker->mouseHook()->isEnabled());
        // Put back before the local Refusing goes out of scope, so the tracker is not left
        // pointing at a destroyed object.
        tracker->setPanelController(&m_panel);
    }

    void onlyEverySixthMovementIsTested()
    {
        TrackingController *tracker = makeTracker({{keys::MouseHideSensitivity.name, 0.8}});
        openByPointer();
        // Keep-open rectangle: (-40, 312) 350 x 456.
        QCOMPARE(tracker->mouseTrackingRect(), QRectF(-40, 312, 350, 456));

        // Moves one to five, far outside the rectangle, only raise the counter; none of them
        // closes the panel.
        for (int i = 1; i <= 5; ++i) {
            moveTo(QPoint(900, 100 + i));
            QCOMPARE(tracker->updateCount(), i);
        }
        QCOMPARE(m_panel.requests, QList<bool>{true});
        // The sixth is the one tested, and it is inside: the panel stays.
        moveTo(QPoint(100, 500));
        QCOMPARE(tracker->updateCount(), 0);
        QCOMPARE(m_panel.requests, QList<bool>{true});

        for (int i = 1; i <= 5; ++i)
            moveTo(QPoint(50, 400 + i));
        QCOMPARE(m_panel.requests, QList<bool>{true});
        // x 310 is −40 + 350, the rectangle's right edge, and the test expects that point to count
        // as outside.
        moveTo(QPoint(310, 500)); // the right edge of the rectangle is outside
        QCOMPARE(m_panel.requests, (QList<bool>{true, false}));
        QVERIFY(!tracker->mouseHook()->isEnabled());
    }

    void theRuleNeverClosesWhileSomethingHoldsThePanel_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("preferences or tray menu") << QStringLiteral("hold");
        QTest::newRow("a drag on the shelf") << QStringLiteral("pane");
        QTest::newRow("animating") << QStringLiteral("animating");
        QTest::newRow("not visible") << QStringLiteral("hidden");
    }

    void theRuleNeverClosesWhileSomethingHoldsThePanel()
    {
        QFETCH(QString, holder);
        makeTracker();
        openByPointer();
        bool paneHolds = false;
        if (holder == QLatin1StringView("hold"))
            m_holdOpen = true;
        else if (holder == QLatin1StringView("pane")) {
            // The shell's query says no; the pane's says yes.
            paneHolds = true;
            // Two pane queries where only one says yes: the panel must stay open if any of them
            // holds it.
            m_tracker->addPaneHoldOpenQuery([] { return false; });
            m_tracker->addPaneHoldOpenQuery([&paneHolds] { return paneHolds; });
        } else if (holder == QLatin1StringView("animating"))
            m_panel.animating = true;
        else
            m_panel.visible = false;

        // Twelve moves far outside cover two tested sixth moves, and each of them must be vetoed.
        for (int i = 1; i <= 12; ++i)
            moveTo(QPoint(1500, i));
        QCOMPARE(m_panel.requests, QList<bool>{true});
        if (holder == QLatin1StringView("pane")) {
            // Once the drag is over the rule applies again.
            paneHolds = false;
            // After twelve moves the counter is at 0 again, so the sixth of these is tested and
            // now closes the panel.
            for (int i = 1; i <= 6; ++i)
                moveTo(QPoint(1500, 20 + i));
            QCOMPARE(m_panel.requests, (QList<bool>{true, false}));
        }
    }

    void keepOpenRectangleFollowsThePanel_data()
    {
        QTest::addColumn<double>("hideSensitivity");
        QTest::addColumn<QRectF>("expected");
        // All three rows match growing the 270 × 400 frame by (1 − s) × 200 px on each side
        // horizontally and (1 − s) × 140 px vertically. For 0.25 that is 150 and 105, giving
        // (−150, 235, 570, 610). At 1 the rectangle is the frame itself.
        QTest::newRow("0.25") << 0.25 << QRectF(-150, 235, 570, 610);
        QTest::newRow("0.8") << 0.8 << QRectF(-40, 312, 350, 456);
        QTest::newRow("1") << 1.0 << QRectF(0, 340, 270, 400);
    }

    void keepOpenRectangleFollowsThePanel()
    {
        QFETCH(double, hideSensitivity);
        QFETCH(QRectF, expected);
        TrackingController *tracker = makeTracker();
        tracker->setHideSensitivity(hideSensitivity);
        m_panel.frame = QRect(0, 340, 270, 400);
        tracker->windowDidResize();
        QCOMPARE(tracker->mouseTrackingRect(), expected);
    }

    void sensitivitiesComeFromTheSettingsAndStayInRange()
    {
        TrackingController *tracker = makeTracker();
        // Expected defaults when nothing is stored: show 0.25 and hide 0.8.
        QCOMPARE(tracker->showSensitivity(), 0.25);
        QCOMPARE(tracker->hideSensitivity(), 0.8);

        tracker = makeTracker({{keys::MouseShowSensitivity.name, 0.6}, {keys::MouseHideSensitivity.name, 0.9}});
        QCOMPARE(tracker->showSensitivity(), 0.6);
        QCOMPARE(tracker->hideSensitivity(), 0.9);

        // Stored out of range or of the wrong type: the default.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\"mouseShowSensitivity\" holds 4.*outside 0 to 1"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\"mouseHideSensitivity\" holds \"x\".*not a number"_s));
        // Each bad stored value falls back to its own default with a warning, and leaves the other
        // key's handling unaffected.
        tracker = makeTracker({{keys::MouseShowSensitivity.name, 4.0}, {keys::MouseHideSensitivity.name, u"x"_s}});
        QCOMPARE(tracker->showSensitivity(), 0.25);
        QCOMPARE(tracker->hideSensitivity(), 0.8);
        // The setter clamps to the 0 to 1 range instead of rejecting the value, so −2 becomes 0.
        tracker->setHideSensitivity(-2.0);
        QCOMPARE(tracker->hideSensitivity(), 0.0);

        // Written by the preferences after the tracker was made (first start):
        // start-up's globalUpdate picks them up.
        m_settings->setValue(keys::MouseHideSensitivity, 0.4);
        // The value was written after construction, and the tracker picks it up when
        // globalUpdate() is called.
        tracker->globalUpdate();
        QCOMPARE(tracker->hideSensitivity(), 0.4);
    }

    // The settings file edited while Lumadeck runs: the tracker follows.
    void followsEditedSettings()
    {
        TrackingController *tracker = makeTracker();
        // Cleared so the test does not depend on how the tracker connects its hook in response to
        // the notification.
        tracker->mouseHook()->setDelegate(nullptr);
        NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);
        QVERIFY(tracker->isTrackingEnabled());

        // No globalUpdate() follows these writes, so the tracker must react to changes in the
        // store by itself.
        m_settings->setValue(keys::MouseShowSensitivity, 0.6);
        m_settings->setValue(keys::MouseHideSensitivity, 0.1);
        QCOMPARE(tracker->showSensitivity(), 0.6);
        QCOMPARE(tracker->hideSensitivity(), 0.1);
        m_settings->setValue(keys::MouseActivation, false);
        QVERIFY(!tracker->isTrackingEnabled());
        QVERIFY(!tracker->activationStrip()->isVisible());
        m_settings->setValue(keys::MouseActivation, true);
        QVERIFY(tracker->isTrackingEnabled());
        QVERIFY(tracker->activationStrip()->isVisible());
    }

    void globalUpdateFollowsTheActivationSetting()
    {
        TrackingController *tracker =
            makeTracker({{keys::MouseActivation.name, true}, {keys::Location.name, QStringLiteral("left")}});
        // Activation is stored as on, yet the strip stays hidden until the global update arrives.
        QVERIFY(!tracker->activationStrip()->isVisible());
        // makeTracker() has already set the tracker as delegate, so only that value or none is
        // accepted here.
        QVERIFY(!tracker->mouseHook()->delegate() || tracker->mouseHook()->delegate() == tracker);
        tracker->mouseHook()->setDelegate(nullptr);

        NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);
        QVERIFY(tracker->activationStrip()->isVisible());
        QVERIFY(tracker->isTrackingEnabled());
        // On the left side the strip is 1 px wide at x 0, starting 10% down the primary screen and
        // covering 80% of its height.
        QCOMPARE(tracker->activationStrip()->geometry(),
                 QRect(0, qRound(0.1 * screenHeight()), 1, qRound(0.8 * screenHeight())));
        // The hook reports to the tracker a moment after start-up.
        QVERIFY(!tracker->mouseHook()->delegate());
        // The delegate is set back on later, so the test polls until it comes back instead of
        // checking once.
        QTRY_COMPARE(tracker->mouseHook()->delegate(), static_cast<MouseHookDelegate *>(tracker));

        m_settings->setValue(keys::MouseActivation, false);
        tracker->globalUpdate();
        QVERIFY(!tracker->activationStrip()->isVisible());
        QVERIFY(!tracker->isTrackingEnabled());

        // Nothing stored: nothing changes.
        m_settings->remove(keys::MouseActivation);
        // With the key removed, globalUpdate() must keep the state that enableTracking() set.
        tracker->enableTracking();
        tracker->globalUpdate();
        QVERIFY(tracker->activationStrip()->isVisible());
    }

    void stripSitsAtThePanelEdge_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QRect>("panelFrame");
        QTest::addColumn<int>("stripX");
        QTest::newRow("left") << QStringLiteral("left") << QRect(0, 340, 0, 400) << 0;
        // A zero-width frame at x 800 gives 800 + 0 − 1 = 799, so the strip sits on the frame's
        // last column.
        QTest::newRow("right") << QStringLiteral("right") << QRect(800, 340, 0, 400) << 799;
        // Not a side the settings know: the default side, left.
        QTest::newRow("anything else is left") << QStringLiteral("Right") << QRect(0, 340, 0, 400) << 0;
    }

    void stripSitsAtThePanelEdge()
    {
        QFETCH(QString, location);
        QFETCH(QRect, panelFrame);
        QFETCH(int, stripX);
        if (location != u"left"_s && location != u"right"_s)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\"location\" holds.*using \"left\""_s));
        TrackingController *tracker = makeTracker({{keys::Location.name, location}});
        m_panel.frame = panelFrame;
        tracker->windowDidResize();
        QCOMPARE(tracker->activationStrip()->geometry().x(), stripX);
        QCOMPARE(tracker->activationStrip()->geometry().width(), 1);
    }

    void stripMakesWayForThePanel()
    {
        TrackingController *tracker = makeTracker();
        tracker->enableTracking();
        QVERIFY(tracker->activationStrip()->isVisible());
        // The strip hides while the panel is shown and comes back only after the panel has hidden.
        tracker->panelWillShow();
        QVERIFY(!tracker->activationStrip()->isVisible());
        tracker->panelDidHide();
        QVERIFY(tracker->activationStrip()->isVisible());

        tracker->disableTracking();
        tracker->panelWillShow();
        tracker->panelDidHide();
        QVERIFY(!tracker->activationStrip()->isVisible());
        // Switching activation off also drops a show that was on its way.
        tracker->enableTracking();
        tracker->mouseEntered();
        tracker->disableTracking();
        QVERIFY(!tracker->isTriggerPending());
    }

    void theHookStopsWithEveryHide()
    {
        TrackingController *tracker = makeTracker();
        openByPointer();
        tracker->panelWillHide();
        QVERIFY(!tracker->mouseHook()->isEnabled());

        // enableTracking restarts it only while the panel is on screen.
        tracker->enableTracking();
        // The fake panel is still visible here, so enableTracking() restarts the hook.
        QVERIFY(tracker->mouseHook()->isEnabled());
        m_panel.visible = false;
        tracker->panelDidHide();
        QVERIFY(!tracker->mouseHook()->isEnabled());
        tracker->enableTracking();
        QVERIFY(!tracker->mouseHook()->isEnabled());
    }

    void hookReportsChangedPositionsOnlyWhileStarted()
    {
        auto position = std::make_shared<QPoint>(10, 10);
        MouseHook hook(std::make_unique<FakePointer>(position));
        RecordingDelegate recorder;
        hook.setDelegate(&recorder);
        QVERIFY(!hook.isEnabled());

        // A started hook also polls on its own timer, which the QTRY_COMPARE below relies on.
        hook.start();
        QVERIFY(hook.isEnabled());
        // The position at start is the starting point, not a movement.
        hook.poll();
        QVERIFY(recorder.moves.isEmpty());
        *position = QPoint(11, 10);
        // The hook reports only positions that differ from the last one it saw.
        QTRY_COMPARE(recorder.moves, QList<QPointF>{QPointF(11, 10)});
        // Standing still reports nothing.
        hook.poll();
        QCOMPARE(recorder.moves.size(), 1);

        hook.stop();
        QVERIFY(!hook.isEnabled());
        *position = QPoint(500, 500);
        // Five poll intervals give a stopped hook several chances to report, if it were still
        // running.
        QTest::qWait(5 * MouseHook::kPollIntervalMs);
        QCOMPARE(recorder.moves.size(), 1);
    }

private:
    // The strip geometry is measured against the primary screen's height.
    static int screenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }
};

QTEST_MAIN(TestTrackingController)
#include "tst_trackingcontroller.moc"
