/*
 * Exercises the panel controller end to end on the offscreen platform with two fixed screens. Each
 * test builds a fresh controller through start(), which rebuilds the settings store and theme
 * manager, pads the Controls page to a known 300 px, and posts the theme and global updates that
 * place the closed panel. Tests then drive slides, page switches, pane resizes, theme changes and
 * pointer polls, calling waitIdle() wherever the controller animates, and compare frames against
 * the screen sizes. FakePointer shares m_pointer, so a test moves the pointer by writing through
 * it and calling poll() on the hook.
 */
#include "PanelTestSupport.h"

#include "app/AppDelegate.h"
#include "app/WelcomeController.h"
#include "controls/ControlsViewController.h"
#include "controls/MusicViewController.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/ActivationStrip.h"
#include "panel/MouseHook.h"
#include "panel/OGPanel.h"
#include "panel/PanelController.h"
#include "panel/PanelMaterial.h"
#include "panel/TrackingController.h"
#include "platform/ScreenIdentity.h"
#include "shelf/DropController.h"
#include "stats/StatsViewController.h"
#include "themes/ThemeManager.h"
#include "ui/LayoutConstraint.h"
#include "ui/VibrantSegmentButton.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace lumadeck;

namespace {

// Two screens side by side, "Upper" at the origin and "Lower" starting at
// y = 300 (screens.json). The panel goes on "Upper" unless a test says
// otherwise.
QScreen *screenNamed(const QString &name)
{
    // Returns the first screen whose platform name matches exactly, or null when screens.json
    // defines no such screen.
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// A bare widget of fixed height that gives a page a known height; the layout it is added to takes
// it over.
QWidget *fixedPane(int height)
{
    auto *pane = new QWidget;
    pane->setFixedHeight(height);
    return pane;
}

// Target heights for the two pages. With the menu the closed Controls panel is 344 px high. The
// Stats pane is only a floor, because the real Stats page adds panes of its own.
constexpr int kControlsHeight = 300;
constexpr int kStatsHeight = 420;

} // namespace

// One fixture serves every slot; start() replaces each owned object, so one test's settings and
// panel never reach the next.
class TestPanelController final : public QObject
{
    Q_OBJECT

private:
    // A new temporary directory for each start, so the settings file is always fresh.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ThemeManager> m_themes;
    // Shared with the FakePointer handed to the controller; writing through it moves the pointer
    // the hook sees.
    std::shared_ptr<QPoint> m_pointer;
    std::unique_ptr<PanelController> m_panel;
    // The padding pane and its starting height, kept so tests can resize it relative to where it
    // began.
    QWidget *m_controlsPane = nullptr;
    int m_paneHeight = 0;

    // A started panel: pages with one pane each, placed by globalUpdate.
    PanelController *start(const QJsonObject &stored = {})
    {
        // The old panel goes first, then its theme manager, and the shared theme pointer is
        // cleared once that manager is gone.
        m_panel.reset();
        m_themes.reset();
        ThemeManager::setShared(nullptr);
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("defaults.json")));
        // Registered as the process-wide store before anything else is built from it.
        SettingsStore::setInstance(m_settings.get());
        // The real Stats page is built; keep it off the public address lookup.
        m_settings->setValue(keys::IpLookupEnabled, false);
        // Base settings for every test: left edge, pointer activation on, and the Upper screen by
        // its display ID, stored as a JSON number.
        m_settings->setValue(keys::Location, QStringLiteral("left"));
        m_settings->setValue(keys::MouseActivation, true);
        m_settings->setValue(keys::Screen, double(ScreenIdentity::displayID(screenNamed(QStringLiteral("Upper")))));
        // Per-test values are written after the base ones and override them, so {Location:
        // "right"} replaces "left".
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_settings->setValue(QLatin1StringView(it.key().toLatin1()), it.value());
        // The theme manager is built only after every setting is written.
        m_themes = std::make_unique<ThemeManager>(m_settings.get(), NotificationCenter::defaultCenter());
        ThemeManager::setShared(m_themes.get());

        // The pointer starts at the centre of Upper (1000 x 700), well away from either edge
        // strip.
        m_pointer = std::make_shared<QPoint>(500, 350);
        m_panel = std::make_unique<PanelController>(m_settings.get(), std::make_unique<FakePointer>(m_pointer));
        // The Controls page has panes of its own; the test's pane makes the
        // page kControlsHeight high in all.
        {
            // Measures a throwaway Controls page, set up with a shelf view like the real one, so
            // that the padding pane makes the real page exactly kControlsHeight. For example, a
            // probe hint of 180 px gives a 120 px pane. The probe and the shelf die at the end of
            // the block.
            DropController shelf;
            ControlsViewController probe;
            probe.setShelfView(shelf.view());
            probe.setUp();
            m_paneHeight = kControlsHeight - probe.view()->sizeHint().height();
        }
        m_controlsPane = fixedPane(m_paneHeight);
        m_panel->controlsViewController()->view()->layout()->addWidget(m_controlsPane);
        m_panel->statsViewController()->view()->layout()->addWidget(fixedPane(kStatsHeight));
        m_panel->setUp();
        // ThemeUpdate is posted before GlobalUpdate, so the panel is coloured before it is placed
        // closed at its edge.
        NotificationCenter::defaultCenter()->post(notifications::ThemeUpdate);
        NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);
        return m_panel.get();
    }

    // Polls the controller's animation flag for up to 5 s. Every slide, page fade and height
    // change a test starts is awaited here before the next step.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isAnimating(), 5000); }

private Q_SLOTS:
    // Clears both process-wide instances while the store and manager still exist, so neither
    // global outlives the object it names.
    void cleanupTestCase()
    {
        m_panel.reset();
        ThemeManager::setShared(nullptr);
        SettingsStore::setInstance(nullptr);
    }

    // Expected closed placements for both edges of both screens. Each strip is one pixel wide,
    // starts 10% down its screen and covers 80% of the screen's height: Upper's 700 px gives y 70
    // and height 560. Right-edge strips sit on the screen's last column.
    void closedPanelSitsAtTheChosenEdge_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QRect>("closed");
        QTest::addColumn<int>("contentX");
        QTest::addColumn<QRect>("strip");

        // Closed panels are centred vertically, so on Upper y = (700 - 344) / 2 = 178.
        const int h = PanelController::kMenuHeight + kControlsHeight; // 344
        QTest::newRow("upper, left") << QStringLiteral("Upper") << QStringLiteral("left")
                                     << QRect(0, (700 - h) / 2, 0, h) << -270 << QRect(0, 70, 1, 560);
        QTest::newRow("upper, right") << QStringLiteral("Upper") << QStringLiteral("right")
                                      << QRect(1000, (700 - h) / 2, 0, h) << 0 << QRect(999, 70, 1, 560);
        // The lower screen starts at y = 300: the panel is centred on it and
        // the strip covers its own middle.
        QTest::newRow("lower, left") << QStringLiteral("Lower") << QStringLiteral("left")
                                     << QRect(1000, 300 + (600 - h) / 2, 0, h) << -270 << QRect(1000, 360, 1, 480);
        QTest::newRow("lower, right") << QStringLiteral("Lower") << QStringLiteral("right")
                                      << QRect(1800, 300 + (600 - h) / 2, 0, h) << 0 << QRect(1799, 360, 1, 480);
    }

    void closedPanelSitsAtTheChosenEdge()
    {
        QFETCH(QString, screen);
        QFETCH(QString, location);
        QFETCH(QRect, closed);
        QFETCH(int, contentX);
        QFETCH(QRect, strip);
        QScreen *target = screenNamed(screen);
        QVERIFY(target);
        PanelController *panel =
            start({{keys::Location.name, location}, {keys::Screen.name, double(ScreenIdentity::displayID(target))}});

        // Closed, the content and menu views sit at -270 on the left, outside the zero-width
        // window. The window stays hidden while the strip is shown.
        QCOMPARE(panel->panelScreen(), target);
        QCOMPARE(panel->panelFrame(), closed);
        QCOMPARE(panel->contentView()->x(), contentX);
        QCOMPARE(panel->menuView()->x(), contentX);
        QVERIFY(!panel->window()->isVisible());
        QVERIFY(!panel->isShown());
        QVERIFY(!panel->hiding());
        QCOMPARE(panel->tracker()->activationStrip()->geometry(), strip);
        QVERIFY(panel->tracker()->activationStrip()->isVisible());
    }

    // Lower spans x 1000 to 1800. The left panel keeps x 1000 open or closed and only widens. The
    // right panel moves from 1800 to 1800 - 270 = 1530 as it opens.
    void slidesInAndOut_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("closedX");
        QTest::addColumn<int>("openX");
        QTest::addColumn<int>("closedContentX");
        QTest::newRow("left") << QStringLiteral("left") << 1000 << 1000 << -270;
        QTest::newRow("right") << QStringLiteral("right") << 1800 << 1530 << 0;
    }

    void slidesInAndOut()
    {
        QFETCH(QString, location);
        QFETCH(int, closedX);
        QFETCH(int, openX);
        QFETCH(int, closedContentX);
        PanelController *panel =
            start({{keys::Location.name, location},
                   {keys::Screen.name, double(ScreenIdentity::displayID(screenNamed(QStringLiteral("Lower"))))},
                   {keys::AnimationDuration.name, 0.05}});
        const int y = panel->panelFrame().y();
        const int h = panel->panelFrame().height();

        // Shown state, window visibility and the hidden strip are expected to change as soon as
        // the slide starts, not when it ends.
        panel->animatePanel(true);
        QVERIFY(panel->isAnimating());
        QVERIFY(panel->isShown());
        QVERIFY(panel->window()->isVisible());
        QVERIFY(!panel->tracker()->activationStrip()->isVisible());
        waitIdle();
        QCOMPARE(panel->panelFrame(), QRect(openX, y, 270, h));
        QCOMPARE(panel->contentView()->x(), 0);
        QCOMPARE(panel->menuView()->x(), 0);
        // Opened by a request, not by the pointer: nothing polls.
        QVERIFY(!panel->tracker()->mouseHook()->isEnabled());

        // Closing is the reverse. hiding() holds during the slide, and the window is hidden and
        // the strip shown again only once the slide ends.
        panel->animatePanel(false);
        QVERIFY(panel->hiding());
        QVERIFY(!panel->isShown());
        waitIdle();
        QVERIFY(!panel->window()->isVisible());
        QCOMPARE(panel->panelFrame(), QRect(closedX, y, 0, h));
        QCOMPARE(panel->contentView()->x(), closedContentX);
        QVERIFY(panel->tracker()->activationStrip()->isVisible());
    }

    // The close request arrives while the panel is still opening, so it is dropped and the panel
    // ends open at 270 px.
    void requestsDuringAnAnimationAreDropped()
    {
        PanelController *panel = start();
        panel->animatePanel(true);
        panel->animatePanel(false);
        waitIdle();
        QVERIFY(panel->isShown());
        QCOMPARE(panel->panelFrame().width(), 270);

        // A page switch blocks slides too.
        panel->menuPress(1);
        // menuPress(1) starts the cross-fade, so the close request that follows is ignored and
        // hiding() never turns true.
        QVERIFY(panel->isAnimating());
        panel->animatePanel(false);
        QVERIFY(!panel->hiding());
        waitIdle();
        QVERIFY(panel->isShown());
    }

    // A stored 0 is kept as 0 s but slides for the 50 ms fallback. Replaced values fall back to
    // the 0.2 s default and are logged with the key's name.
    void slideDuration_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("ms");
        QTest::newRow("stored 0.3") << 0.3 << 0.3 << 300;
        QTest::newRow("0 takes the fallback") << 0.0 << 0.0 << 50;
        // Outside 0 to 10 s: the default.
        QTest::newRow("negative") << -2.0 << 0.2 << 200;
        QTest::newRow("a minute") << 60.0 << 0.2 << 200;
    }

    void slideDuration()
    {
        QFETCH(double, stored);
        QFETCH(double, seconds);
        QFETCH(int, ms);
        // Only the rows whose stored value gets replaced expect the warning.
        if (stored != seconds)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\"animationDuration\" holds")));
        PanelController *panel = start({{keys::AnimationDuration.name, stored}});
        QCOMPARE(panel->animationDuration(), seconds);
        panel->animatePanel(true);
        // The slide animation object exists only while a slide runs. Its totalDuration is the
        // millisecond figure, so 0.3 s gives 300.
        QVERIFY(panel->slideAnimation());
        QCOMPARE(panel->slideAnimation()->totalDuration(), ms);
        waitIdle();
        QVERIFY(!panel->slideAnimation());
    }

    void followsAnEditedDuration()
    {
        PanelController *panel = start({{keys::AnimationDuration.name, 0.3}});
        // An edit to the store after start() is picked up without building the panel again.
        m_settings->setValue(keys::AnimationDuration, 0.6);
        QCOMPARE(panel->animationDuration(), 0.6);
    }

    void closedPanelKeepsItsWidthWhenTheLayoutAsksForTheOpenOne()
    {
        // On Lower, which spans y 300 to 900 and x 1000 to 1800.
        PanelController *panel =
            start({{keys::Screen.name, double(ScreenIdentity::displayID(screenNamed(QStringLiteral("Lower"))))}});
        OGPanel *window = panel->window();
        const QRect closed = window->frame();
        QCOMPARE(closed.width(), 0);

        // While closed, a request with the open width and the current height changes nothing, so a
        // layout pass cannot widen the closed window.
        window->setFrame(QRect(closed.x(), 0, 270, closed.height()));
        QCOMPARE(window->frame(), closed);

        // With the open width and a new height, only the height is taken and the frame is
        // recentred on Lower: 300 + (600 - 200) / 2 = 500.
        window->setFrame(QRect(closed.x(), 0, 270, 200));
        QCOMPARE(window->frame(), QRect(closed.x(), 300 + 200, 0, 200));

        // Any other frame is taken and centred on the panel's screen.
        window->setFrame(QRect(1100, 0, 150, 100));
        // Centred as 300 + (600 - 100) / 2 = 550. The widget geometry follows the stored frame.
        QCOMPARE(window->frame(), QRect(1100, 550, 150, 100));
        QCOMPARE(window->geometry(), QRect(1100, 550, 150, 100));
    }

    void pageChosenByCommandMovesThePageSwitch()
    {
        PanelController *panel = start();
        VibrantSegmentButton *button = panel->menuButton();
        QSignalSpy triggered(button, &VibrantSegmentButton::triggered);
        // Each valid index moves both the current page and the selected segment. waitIdle between
        // calls lets each fade end first.
        for (int index : {1, 0, 1}) {
            panel->showPage(index);
            QCOMPARE(panel->currentIndex(), index);
            QCOMPARE(button->selectedSegment(), index);
            waitIdle();
        }
        // Indexes that name no page leave page and switch alone.
        panel->showPage(2);
        panel->showPage(-1);
        QCOMPARE(panel->currentIndex(), 1);
        QCOMPARE(button->selectedSegment(), 1);
        // The switch reports only the user's own choices.
        QCOMPARE(triggered.count(), 0);
    }

    void pageSwitchCrossFadesAndTakesTheNewHeight()
    {
        PanelController *panel = start();
        QWidget *controls = panel->controlsViewController()->view();
        QWidget *stats = panel->statsViewController()->view();
        panel->animatePanel(true);
        waitIdle();

        // Pressing the page already shown starts no fade.
        panel->menuPress(0);
        QVERIFY(!panel->isAnimating());

        // The page switch at the top: a click on its right half.
        VibrantSegmentButton *button = panel->menuButton();
        QVERIFY(button->isVisible());
        // Clicks the centre of segment 1, which goes through the switch's real mouse path rather
        // than menuPress.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->segmentRect(1).center().toPoint());
        QVERIFY(panel->isAnimating());
        QCOMPARE(panel->currentIndex(), 1);
        // During the fade the incoming page is visible and carries a graphics effect. After the
        // fade the old page is hidden and the effect is removed.
        QVERIFY(stats->isVisible());
        QVERIFY(stats->graphicsEffect());
        waitIdle();
        QVERIFY(!controls->isVisible());
        QVERIFY(stats->isVisible());
        QVERIFY(!stats->graphicsEffect());
        // The Stats page's height: its own panes and the test's pane.
        const int statsHeight = stats->sizeHint().height();
        QVERIFY(statsHeight >= kStatsHeight);
        // contentHeight follows the page in view, not the taller of the two pages.
        QCOMPARE(panel->contentHeight(), statsHeight);
        // Taller than the 700 px screen: the panel fills the screen's height
        // and the page scrolls below the page switch.
        QVERIFY(PanelController::kMenuHeight + statsHeight > 700);
        // The capped frame covers all of Upper from y 0. The content area below the menu gets 700
        // - kMenuHeight.
        QCOMPARE(panel->panelFrame(), QRect(0, 0, 270, 700));
        QCOMPARE(panel->contentView()->height(), 700 - PanelController::kMenuHeight);
        QScrollBar *scroll = panel->scrollBar();
        // The scroll range may settle only after pending layout events, so it is polled. Its
        // maximum is the page height minus the visible content height.
        QTRY_COMPARE(scroll->maximum(), statsHeight - (700 - PanelController::kMenuHeight));
        QVERIFY(scroll->isVisible());
        QCOMPARE(stats->geometry(), QRect(0, 0, 270, statsHeight));
        // Scrolling brings the page's bottom into view.
        scroll->setValue(scroll->maximum());
        // At the maximum scroll, the page's bottom edge maps to the window's bottom row, y 700.
        QCOMPARE(stats->mapTo(panel->window(), QPoint(0, statsHeight)).y(), 700);

        // Back, and a switch pressed while one still fades: the last wins.
        panel->menuPress(0);
        // The second press lands while the first fade still runs, and Stats must end up in view.
        panel->menuPress(1);
        waitIdle();
        QVERIFY(stats->isVisible());
        QVERIFY(!controls->isVisible());
        QCOMPARE(panel->contentHeight(), statsHeight);
    }

    void paneHeightChangesGrowThePanel()
    {
        PanelController *panel = start();
        const int before = panel->panelFrame().height();

        // Closed: at once.
        panel->resizeView(m_controlsPane, m_paneHeight + 50);
        QVERIFY(!panel->isAnimating());
        QCOMPARE(m_controlsPane->height(), m_paneHeight + 50);
        QCOMPARE(panel->panelFrame().height(), before + 50);
        QCOMPARE(panel->panelFrame().width(), 0);
        QCOMPARE(panel->panelFrame().y(), (700 - before - 50) / 2);

        // Open: animated, and no slide meanwhile.
        panel->animatePanel(true);
        waitIdle();
        // Collapses the padding pane to 0 with an animation. The close request made during it is
        // dropped, so hiding() stays false.
        panel->toggleView(m_controlsPane, false, 123, true);
        QVERIFY(panel->isAnimating());
        panel->animatePanel(false);
        QVERIFY(!panel->hiding());
        waitIdle();
        QCOMPARE(m_controlsPane->height(), 0);
        // Centred, halves rounded away from zero.
        QCOMPARE(panel->panelFrame(),
                 QRect(0, int(std::lround((700 - before + m_paneHeight) * 0.5)), 270, before - m_paneHeight));
        // Showing the pane again at 123 grows the collapsed panel by 123.
        panel->toggleView(m_controlsPane, true, 123, false);
        waitIdle();
        QCOMPARE(panel->panelFrame().height(), before - m_paneHeight + 123);

        // A pane that keeps its height in a constraint of its own: the
        // difference is taken from the constraint.
        auto *pane = new QWidget;
        LayoutConstraint *constraint = LayoutConstraint::fix(pane, LayoutConstraint::Attribute::Height, 80);
        panel->controlsViewController()->view()->layout()->addWidget(pane);
        const int open = panel->panelFrame().height();
        panel->resizeView(pane, 30);
        waitIdle();
        // The existing constraint's constant is edited in place rather than replaced, and the
        // panel shrinks by 80 - 30 = 50.
        QCOMPARE(constraint->constant(), 30.0);
        QCOMPARE(constraintForAttribute(pane, LayoutConstraint::Attribute::Height), constraint);
        QCOMPARE(panel->panelFrame().height(), open - 50);
    }

    void aHeightChangeEndsTheOneRunning()
    {
        PanelController *panel = start({{keys::AnimationDuration.name, 0.05}});
        panel->animatePanel(true);
        waitIdle();
        const int before = panel->contentHeight();
        auto *other = new QWidget;
        // A second pane held at 40 px by its own constraint, used in the cross-pane case further
        // down.
        LayoutConstraint::fix(other, LayoutConstraint::Attribute::Height, 40);
        panel->controlsViewController()->view()->layout()->addWidget(other);
        int firstDone = 0;
        int secondDone = 0;

        // The same pane asked back while it grows: it turns where it stands,
        // and the first change is over (its completion runs, it drives
        // nothing any more).
        panel->resizeView(m_controlsPane, m_paneHeight + 100, [&firstDone] { ++firstDone; });
        // Fetched after the call, so it is the constraint this resize drives. Waiting until it
        // passes +20 catches the growth part-way.
        LayoutConstraint *constraint = constraintForAttribute(m_controlsPane, LayoutConstraint::Attribute::Height);
        QTRY_VERIFY_WITH_TIMEOUT(constraint->constant() > m_paneHeight + 20, 5000);
        // Reversing mid-way runs the first completion at once. The loop then checks, every 5 ms,
        // that the height only falls from where it stood until it reaches the start height.
        panel->resizeView(m_controlsPane, m_paneHeight, [&secondDone] { ++secondDone; });
        QCOMPARE(firstDone, 1);
        qreal last = constraint->constant();
        QVERIFY(last < m_paneHeight + 100);
        while (panel->isAnimating()) {
            QTest::qWait(5);
            QVERIFY2(constraint->constant() <= last, "the first change still drives the height");
            last = constraint->constant();
        }
        QCOMPARE(secondDone, 1);
        QCOMPARE(firstDone, 1);
        QCOMPARE(m_controlsPane->height(), m_paneHeight);
        QCOMPARE(panel->contentHeight(), before);

        // Another pane: the running change jumps to its end first.
        panel->resizeView(m_controlsPane, m_paneHeight + 60, [&firstDone] { ++firstDone; });
        panel->resizeView(other, 0, [&secondDone] { ++secondDone; });
        // By the time the second call returns, the first change has jumped to +60 and run its
        // completion. The other pane is then animated to 0, so the content ends 60 - 40 = 20 px
        // taller than before.
        QCOMPARE(firstDone, 2);
        QCOMPARE(m_controlsPane->height(), m_paneHeight + 60);
        waitIdle();
        QCOMPARE(secondDone, 2);
        QCOMPARE(other->height(), 0);
        QCOMPARE(panel->contentHeight(), before + 60 - 40);
    }

    void theControlsPageHearsWhetherThePanelIsShown()
    {
        PanelController *panel = start({{keys::AnimationDuration.name, 0.05}});
        // The music controller's shown flag and timer follow the start of each slide: they are set
        // as a slide in begins and cleared as a slide out begins.
        const MusicViewController *music = panel->controlsViewController()->musicController();
        QVERIFY(!music->isPanelShown());
        panel->animatePanel(true);
        QVERIFY(music->isPanelShown());
        QVERIFY(music->timer().isActive());
        waitIdle();
        panel->animatePanel(false);
        QVERIFY(!music->isPanelShown());
        QVERIFY(!music->timer().isActive());
        waitIdle();
        panel->animatePanel(true);
        waitIdle();
        // Placing the panel again closes it.
        panel->windowLocationUpdate();
        QVERIFY(!music->isPanelShown());
    }

    void replacingThePanelClosesIt()
    {
        PanelController *panel = start();
        panel->animatePanel(true);
        waitIdle();
        // Moving to the right edge of Upper through windowLocationUpdate puts the panel back
        // closed at x 1000, with its strip on column 999.
        m_settings->setValue(keys::Location, QStringLiteral("right"));
        panel->windowLocationUpdate();
        QVERIFY(!panel->isShown());
        QVERIFY(!panel->window()->isVisible());
        QCOMPARE(panel->panelFrame().x(), 1000);
        QCOMPARE(panel->panelFrame().width(), 0);
        QVERIFY(panel->tracker()->activationStrip()->isVisible());
        QCOMPARE(panel->tracker()->activationStrip()->geometry().x(), 999);

        // Also in the middle of a slide.
        panel->animatePanel(true);
        QVERIFY(panel->isAnimating());
        panel->windowLocationUpdate();
        // The running slide is stopped rather than finished, leaving a hidden, zero-width panel. A
        // new open then lands at 1000 - 270 = 730.
        QVERIFY(!panel->isAnimating());
        QVERIFY(!panel->window()->isVisible());
        QCOMPARE(panel->panelFrame(), QRect(1000, panel->panelFrame().y(), 0, panel->panelFrame().height()));
        panel->animatePanel(true);
        waitIdle();
        QCOMPARE(panel->panelFrame().x(), 730);
    }

    void themeColoursTheBackground()
    {
        PanelController *panel = start();
        // The default theme is not translucent, so the root view takes the opaque material colour
        // and the background view is fully transparent over it.
        QVERIFY(!panel->isTranslucent());
        ThemePtr theme = m_themes->theme();
        QCOMPARE(panel->rootView()->palette().color(QPalette::Window), panel::materialColor(theme->material(), false));
        QCOMPARE(panel->backgroundView()->palette().color(QPalette::Window).alpha(), 0);
        QCOMPARE(panel->menuButton()->activeButtonColor(), theme->activeColor());

        auto custom = std::make_shared<Theme>();
        custom->setMaterial(material::UltraDark);
        custom->setEnableVibrancy(false);
        custom->setPanelColor(Color::fromRgb(1.0, 0.0, 0.0, 0.5));
        // A custom theme with vibrancy off. The root takes the UltraDark colour and the background
        // takes the theme's half-transparent red panel colour.
        m_themes->setTheme(custom);
        QCOMPARE(panel->rootView()->palette().color(QPalette::Window),
                 panel::materialColor(material::UltraDark, false));
        QCOMPARE(panel->backgroundView()->palette().color(QPalette::Window), QColor::fromRgbF(1.0f, 0.0f, 0.0f, 0.5f));
        QCOMPARE(panel->menuButton()->buttonColor(), custom->buttonColor());
        QCOMPARE(panel->menuButton()->activeTextColor(), custom->activeButtonDetailColor());
        // Translucent only with an alpha channel a compositor blends.
        QCOMPARE(panel::materialColor(material::UltraDark, true).alpha(), panel::kTranslucentAlpha);
        QCOMPARE(panel::materialColor(12345, false), panel::materialColor(material::Light, false));
    }

    void drawsTheMaterialAndThePageSwitch()
    {
        PanelController *panel = start();
        panel->animatePanel(true);
        waitIdle();
        // The switch's animations are removed so the grab shows the segments in their final
        // colours.
        panel->menuButton()->removeAnimations();
        const QImage image = panel->window()->grab().toImage();
        // The image is 270 wide and kMenuHeight + 300 high: the open panel with the padded
        // Controls page.
        QCOMPARE(image.size(), QSize(270, PanelController::kMenuHeight + kControlsHeight));

        // Light: the material, the selected half in the active colour over
        // it, the other half in the button colour.
        const ThemePtr theme = m_themes->theme();
        const QColor material = panel::materialColor(theme->material(), false);
        // Source-over blend of a theme colour onto the opaque material. For example, white at
        // alpha 0.5 over black gives a mid grey.
        const auto over = [&material](const Color &c) {
            const double a = c.alpha();
            return QColor::fromRgbF(float(c.red() * a + material.redF() * (1 - a)),
                                    float(c.green() * a + material.greenF() * (1 - a)),
                                    float(c.blue() * a + material.blueF() * (1 - a)));
        };
        // Two levels of slack per channel allow for rounding in the blend and in the grab.
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
        };
        const int middle = panel->menuButton()->geometry().center().y();
        QCOMPARE(image.pixelColor(4, 4), material);
        // x 20 lies in the left, selected segment and x 250 in the right one, both on the switch's
        // middle row.
        QVERIFY(near(image.pixelColor(20, middle), over(theme->activeColor())));
        QVERIFY(near(image.pixelColor(250, middle), over(theme->buttonColor())));
        // Ensures the two blended colours differ, or the two checks above could pass without
        // telling the segments apart.
        QVERIFY(!near(over(theme->activeColor()), over(theme->buttonColor())));
    }

    void thePointerOpensAndClosesThePanel()
    {
        // Show sensitivity 1 opens with no delay. Hide sensitivity 0.8 keeps the panel open within
        // 40 px across and 28 px up and down of its frame, as the tracking rect check below
        // confirms.
        PanelController *panel =
            start({{keys::MouseShowSensitivity.name, 1.0}, {keys::MouseHideSensitivity.name, 0.8}});
        TrackingController *tracker = panel->tracker();
        // The hook's polls reach the tracker only after it is set as the hook's delegate.
        tracker->mouseHook()->setDelegate(tracker);
        QVERIFY(!tracker->mouseHook()->isEnabled());

        *m_pointer = QPoint(0, 350);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(tracker->activationStrip(), &enter);
        QTRY_VERIFY(panel->isShown());
        // Unlike an open by request, an open by the pointer turns the hook's polling on.
        QVERIFY(tracker->mouseHook()->isEnabled());
        waitIdle();
        QCOMPARE(tracker->mouseTrackingRect(), QRectF(panel->panelFrame()).adjusted(-40, -28, 40, 28));

        // Each move goes to x 600, far right of the 310 px-wide keep-open rectangle. The panel
        // must still be shown after five such polls and be hiding after the sixth, with the hook
        // switched off at once.
        for (int i = 1; i <= 6; ++i) {
            QVERIFY2(panel->isShown(), qPrintable(QStringLiteral("closed after %1 moves").arg(i - 1)));
            *m_pointer = QPoint(600, 10 * i);
            tracker->mouseHook()->poll();
        }
        QVERIFY(panel->hiding());
        QVERIFY(!tracker->mouseHook()->isEnabled());
        waitIdle();
        QVERIFY(!panel->window()->isVisible());
        QVERIFY(!tracker->mouseHook()->isEnabled());
    }

    void theShellHoldsThePanelAndHearsTheFirstOpening()
    {
        PanelController *panel =
            start({{keys::MouseShowSensitivity.name, 1.0}, {keys::MouseHideSensitivity.name, 0.8}});
        WelcomeController welcome(m_settings.get());
        AppDelegate app(m_settings.get());
        app.setWelcomeController(&welcome);
        app.setPanelController(panel);
        TrackingController *tracker = panel->tracker();
        app.connectTracker(tracker);
        tracker->mouseHook()->setDelegate(tracker);
        // The welcome flow starts on its first step.
        QVERIFY(welcome.showsFirstStep());

        tracker->mouseEntered();
        QTRY_VERIFY(panel->isShown());
        waitIdle();
        // The first opening by the pointer moves the welcome window on.
        QTRY_VERIFY(!welcome.showsFirstStep());

        // While the tray menu is open the pointer rule leaves the panel be.
        app.menuWillOpen();
        waitIdle();
        // Twelve polls outside the keep-open area, twice the number that closes it otherwise,
        // still leave the panel shown.
        for (int i = 1; i <= 12; ++i) {
            *m_pointer = QPoint(900, 10 * i);
            tracker->mouseHook()->poll();
        }
        QVERIFY(panel->isShown());
        // Closing the menu hides it a moment later.
        app.menuDidClose();
        QVERIFY(panel->isShown());
        QTRY_VERIFY(!panel->isShown());
        waitIdle();
        QVERIFY(!panel->window()->isVisible());
        QVERIFY(!tracker->mouseHook()->isEnabled());
    }

    // A page keeps its figures current only while it is in view: the Stats
    // page from the start of a slide in to the end of a slide out, not while
    // the Controls page is showing instead, and not after the panel is put
    // back closed.
    void onlyThePageInViewIsShown()
    {
        PanelController *panel = start({{keys::AnimationDuration.name, 0.05}});
        StatsViewController *stats = panel->statsViewController();
        const MusicViewController *music = panel->controlsViewController()->musicController();
        // Stats is chosen while the panel is closed, so no page counts as shown until the slide in
        // starts.
        panel->showPage(1);
        waitIdle();
        QVERIFY(!stats->isPanelShown());
        panel->animatePanel(true);
        QVERIFY(stats->isPanelShown());
        QVERIFY(!music->isPanelShown());
        waitIdle();

        // Switching pages while open moves the shown flag at the start of the fade, in both
        // directions.
        panel->showPage(0);
        QVERIFY(!stats->isPanelShown());
        QVERIFY(music->isPanelShown());
        waitIdle();
        panel->showPage(1);
        QVERIFY(stats->isPanelShown());
        QVERIFY(!music->isPanelShown());
        waitIdle();

        panel->animatePanel(false);
        // Stats stays shown through the slide out and loses the flag only when the slide ends.
        QVERIFY(stats->isPanelShown());
        waitIdle();
        QVERIFY(!stats->isPanelShown());

        panel->animatePanel(true);
        waitIdle();
        // Putting the panel back closed clears the flag as well.
        panel->windowLocationUpdate();
        QVERIFY(!stats->isPanelShown());
    }
};

int main(int argc, char **argv)
{
    // A non-empty LUMADECK_TEST_DATA names the directory that holds screens.json. Otherwise the
    // source directory fixed at build time is used.
    const QByteArray data = qgetenv("LUMADECK_TEST_DATA");
    const QByteArray dir = data.isEmpty() ? QByteArray(QT_TESTCASE_SOURCEDIR) : data;
    // The offscreen platform reads the two-screen layout from that file. The variable is set
    // before QApplication is constructed, which is when the platform plugin loads.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + dir + "/screens.json");
    QApplication app(argc, argv);
    TestPanelController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelcontroller.moc"
