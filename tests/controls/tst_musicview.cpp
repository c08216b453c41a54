/*
 * Exercises the music pane controller against fake media players supplied by a fake agent factory,
 * checking its height, labels, artwork, button images, screen reader strings and the commands it
 * sends. Each test builds a Pane, which owns a theme fixture, the fake agents and the controller,
 * and whose constructor posts the global update notification so the controller is started before
 * any player is launched. Tests then launch players, make them report playback states and tracks,
 * or quit them, and read back the controller's widgets and each player's recorded commands and
 * poll counts. Polling depends on the panel shown flag and a timer, and a fake panel that holds
 * resizes open checks that only one height change runs at a time.
 */
#include "ControlsTestSupport.h"
#include "ThemeFixture.h"

#include "controls/CoverView.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "ui/FlatButton.h"
#include "ui/GlowImageView.h"
#include "ui/ScrollingTextField.h"
#include "ui/TrackSlider.h"
#include "ui/VibrantSlider.h"

#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {

// Two distinct bus names, so two fake players can run side by side and the test can see which one
// the pane binds to.
const QString kA = QStringLiteral("org.mpris.MediaPlayer2.a");
const QString kB = QStringLiteral("org.mpris.MediaPlayer2.b");

// A music pane over fake players, started as "globalUpdate" starts it.
struct Pane {
    ThemeFixture themes;
    FakeAgents agents;
    // Members are built in declaration order, so the theme fixture and the fake agents exist
    // before the controller is given agents.factory(); reordering the fields would hand it the
    // factory of an object not yet constructed.
    MusicViewController music{agents.factory()};
    // The constructor body runs after every member exists; the first test checks that this post
    // leaves the controller with an agent and at the collapsed height.
    Pane() { NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate); }
    // Compares with the exact expanded height, so a collapsed pane or one caught mid-resize both
    // count as not expanded.
    bool expanded() const { return music.height() == MusicViewController::kExpandedHeight; }
};

} // namespace

class TestMusicView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPlayingTrackFillsThePane()
    {
        Pane p;
        QCOMPARE(p.music.height(), MusicViewController::kCollapsedHeight);
        QVERIFY(p.agents.agent);
        // Launching alone binds the player and starts it once, but the pane stays collapsed until
        // the player reports that it is playing a track.
        FakePlayer *player = p.agents.launch(kA);
        QCOMPARE(p.music.currentPlayer(), player);
        QCOMPARE(player->starts, 1);
        QCOMPARE(p.music.height(), MusicViewController::kCollapsedHeight);

        // The last argument of makeTrack, 187, reappears as the track slider's maximum, so the
        // position range is the track length.
        player->report(PlaybackState::Playing,
                       makeTrack(QStringLiteral("Song"), QStringLiteral("Band"), QStringLiteral("Record"), 187));
        QVERIFY(p.expanded());
        QCOMPARE(p.music.view()->height(), MusicViewController::kExpandedHeight);
        QCOMPARE(p.music.trackLabel()->stringValue(), QStringLiteral("Song"));
        // Artist and album share one line joined by an em dash: "Band" and "Record" give "Band —
        // Record".
        QCOMPARE(p.music.albumLabel()->stringValue(), QStringLiteral("Band \u2014 Record"));
        QCOMPARE(p.music.trackLabel()->accessibleName(), QStringLiteral("Song"));
        QCOMPARE(p.music.trackLabel()->accessibleDescription(), QStringLiteral("Track title"));
        QCOMPARE(p.music.albumLabel()->accessibleDescription(), QStringLiteral("Track artist and album"));
        QCOMPARE(p.music.trackSlider()->maxValue(), 187.0);
        // The play button shows the action a press would take next, so while playing it shows
        // pause.
        QCOMPARE(p.music.playImageName(), QStringLiteral("pause"));
        QCOMPARE(p.music.playButton()->accessibleDescription(), QStringLiteral("Pause"));
        QVERIFY(!p.music.trackLabel()->isHidden());
        QCOMPARE(p.music.imageView()->opacity(), 1.0);
        // Scrolling is on once the pane is open.
        QCOMPARE(p.music.trackLabel()->speed(), MusicViewController::kExpandedScrollSpeed);

        // No art: the template picture; art: the picture.
        QVERIFY(p.music.imageView()->isTemplate());
        // The following check keeps this comparison meaningful: if the default image were null, an
        // empty image view would match it too.
        QCOMPARE(p.music.imageView()->image(), p.music.defaultAlbumImage());
        QVERIFY(!p.music.defaultAlbumImage().isNull());
        // The copy keeps artist and album; only the title and a 20 by 20 filled image change, so
        // the artwork must be picked up from a track change alone, with no new playback state.
        Track withArt = *player->currentTrack();
        withArt.trackName = QStringLiteral("Next song");
        withArt.artwork = QImage(20, 20, QImage::Format_RGB32);
        withArt.artwork.fill(Qt::green);
        player->setCurrentTrack(withArt);
        QVERIFY(!p.music.imageView()->isTemplate());
        QCOMPARE(p.music.imageView()->image(), withArt.artwork);

        // Paused: the track stays, the button offers play.
        player->setPlaybackState(PlaybackState::Paused);
        QVERIFY(p.expanded());
        QCOMPARE(p.music.playImageName(), QStringLiteral("play"));

        // Stopped: the pane shrinks and scrolling stops.
        player->report(PlaybackState::Stopped, std::nullopt);
        QCOMPARE(p.music.height(), MusicViewController::kCollapsedHeight);
        QVERIFY(p.music.trackLabel()->isHidden());
        QCOMPARE(p.music.trackLabel()->speed(), 0.0);
        // The hidden label and zero opacity together mean the collapsed pane shows no track
        // details.
        QCOMPARE(p.music.imageView()->opacity(), 0.0);
    }

    void commandsGoToTheBoundPlayer()
    {
        Pane p;
        FakePlayer *player = p.agents.launch(kA);
        player->report(PlaybackState::Playing, makeTrack(QStringLiteral("Song")));

        // Each control maps to one command string, recorded on the player in the order sent;
        // slider values appear as integers in the text.
        p.music.playButton()->click();
        p.music.nextButton()->click();
        p.music.previousButton()->click();
        p.music.trackSlider()->setUserValue(42);
        p.music.volumeSlider()->setUserValue(30);
        QCOMPARE(player->commands,
                 QStringList({QStringLiteral("playpause"), QStringLiteral("next"), QStringLiteral("previous"),
                              QStringLiteral("position 42"), QStringLiteral("volume 30")}));

        // A player that does not answer still gets play/pause, nothing else.
        player->running = false;
        // Cleared so the next comparison sees only what is sent while the player is not running.
        player->commands.clear();
        p.music.playButton()->click();
        p.music.trackSlider()->setUserValue(10);
        p.music.volumeSlider()->setUserValue(80);
        QCOMPARE(player->commands, QStringList({QStringLiteral("playpause")}));
    }

    void theSpeakersGlowWhileTheVolumeKnobIsHeld()
    {
        Pane p;
        // Colours come from the theme fixture rather than literals, so the test follows whatever
        // theme it installs.
        const Color active = p.themes.theme().activeColor();
        const Color control = p.themes.theme().controlColor();
        // The signals are emitted directly with no player launched: the glow depends only on the
        // knob being held.
        Q_EMIT p.music.volumeSlider()->sliderPressed();
        QCOMPARE(p.music.volumeLowView()->color().value(), active);
        QCOMPARE(p.music.volumeHighView()->color().value(), active);
        Q_EMIT p.music.volumeSlider()->sliderReleased();
        QCOMPARE(p.music.volumeLowView()->color().value(), control);
        QCOMPARE(p.music.volumeHighView()->color().value(), control);
    }

    void positionAndVolumeArePolledOnlyWhileThePanelIsShown()
    {
        Pane p;
        FakePlayer *player = p.agents.launch(kA);
        player->report(PlaybackState::Playing, makeTrack(QStringLiteral("Song")));
        // The values the fake returns when polled: 12.5 for position and 35 for volume.
        player->answer(12.5, 35);
        QVERIFY(!p.music.timer().isActive());
        // Three poll intervals with the panel hidden show that the timer does not run on its own.
        QTest::qWait(3 * MusicViewController::kPollMs);
        QCOMPARE(player->polls, 0);

        // Opening asks at once, then every 0.2 s.
        p.music.setPanelShown(true);
        QCOMPARE(player->polls, 1);
        QCOMPARE(p.music.trackSlider()->doubleValue(), 12.5);
        // Volume moves through an animation, so its end value is checked at once and the slider's
        // own value is awaited below.
        QCOMPARE(p.music.volumeSlider()->valueAnimation().endValue().toInt(), 35);
        QVERIFY(p.music.timer().isActive());
        QCOMPARE(p.music.timer().interval(), MusicViewController::kPollMs);
        // At least three polls within two seconds shows the timer keeps firing after the first,
        // immediate poll.
        QTRY_VERIFY_WITH_TIMEOUT(player->polls >= 3, 2000);
        QTRY_COMPARE(p.music.volumeSlider()->value(), 35);

        // Closing stops the asking; the player's own notices still count.
        p.music.setPanelShown(false);
        const int polls = player->polls;
        QVERIFY(!p.music.timer().isActive());
        QTest::qWait(3 * MusicViewController::kPollMs);
        QCOMPARE(player->polls, polls);
        player->setCurrentTrack(makeTrack(QStringLiteral("Another")));
        QCOMPARE(p.music.trackLabel()->stringValue(), QStringLiteral("Another"));

        // A player that does not answer is not asked, and its pane closes.
        p.music.setPanelShown(true);
        player->running = false;
        const int before = player->polls;
        // Called directly instead of waiting for the timer; a player that is not running must not
        // be polled, the pane must collapse, and the slider keeps the last polled 12.5.
        p.music.timerPoll();
        QCOMPARE(player->polls, before);
        QCOMPARE(p.music.height(), MusicViewController::kCollapsedHeight);
        QCOMPARE(p.music.trackSlider()->doubleValue(), 12.5);
    }

    void oneHeightChangeAtATime()
    {
        Pane p;
        // Records each height request and completes it only when finish() is called, so the test
        // decides when an animation ends.
        HeldResizes panel;
        p.music.setPanel(&panel);
        FakePlayer *player = p.agents.launch(kA);
        player->report(PlaybackState::Playing, makeTrack(QStringLiteral("Song")));
        QCOMPARE(panel.requests.size(), size_t(1));
        QCOMPARE(panel.requests.front().height, MusicViewController::kExpandedHeight);
        QVERIFY(p.music.animating());

        // Changes while it runs start nothing.
        player->report(PlaybackState::Stopped, std::nullopt);
        // A poll during the animation must not queue a second request either.
        p.music.timerPoll();
        QCOMPARE(panel.requests.size(), size_t(1));

        // When it ends the pane catches up with the player at once.
        panel.finish();
        QCOMPARE(panel.requests.size(), size_t(1));
        QCOMPARE(panel.requests.front().height, MusicViewController::kCollapsedHeight);
        // Finishing the collapse leaves nothing pending, since the pane now matches the player.
        panel.finish();
        QVERIFY(!p.music.animating());
        QCOMPARE(p.music.height(), MusicViewController::kCollapsedHeight);
        QVERIFY(panel.requests.empty());
    }

    void thePaneFollowsThePlayerThatPlays()
    {
        Pane p;
        FakePlayer *a = p.agents.launch(kA);
        a->report(PlaybackState::Playing, makeTrack(QStringLiteral("From A")));
        // A second player that is not playing leaves the pane alone.
        FakePlayer *b = p.agents.launch(kB);
        QCOMPARE(p.music.currentPlayer(), a);
        b->report(PlaybackState::Paused, makeTrack(QStringLiteral("From B")));
        QCOMPARE(p.music.currentPlayer(), a);

        // It starts playing: it takes over.
        b->setPlaybackState(PlaybackState::Playing);
        QCOMPARE(p.music.currentPlayer(), b);
        QCOMPARE(p.music.trackLabel()->stringValue(), QStringLiteral("From B"));
        // The first one's notices no longer reach the pane's lines.
        a->setCurrentTrack(makeTrack(QStringLiteral("A again")));
        QCOMPARE(p.music.trackLabel()->stringValue(), QStringLiteral("From B"));

        // The bound one leaves: the other (still playing) comes back.
        p.agents.quit(b);
        QCOMPARE(p.music.currentPlayer(), a);
        // The title is the one A switched to while unbound, so rebinding reads A's current track
        // afresh.
        QCOMPARE(p.music.trackLabel()->stringValue(), QStringLiteral("A again"));
        QVERIFY(p.expanded());

        // The last one leaves: nothing to show.
        p.agents.quit(a);
        QCOMPARE(p.music.currentPlayer(), nullptr);
        QCOMPARE(p.music.height(), MusicViewController::kCollapsedHeight);
        // With no player the button falls back to the play image.
        QCOMPARE(p.music.playImageName(), QStringLiteral("play"));
        // Presses with no player do nothing, and do not crash.
        p.music.playButton()->click();
        p.music.volumeSlider()->setUserValue(10);
    }

    void theScreenReaderNamesAreInPlace()
    {
        Pane p;
        QCOMPARE(p.music.playButton()->accessibleName(), QStringLiteral("Play or pause"));
        QCOMPARE(p.music.previousButton()->accessibleName(), QStringLiteral("Previous track"));
        QCOMPARE(p.music.nextButton()->accessibleName(), QStringLiteral("Next track"));
        QCOMPARE(p.music.trackSlider()->accessibleName(), QStringLiteral("Track position"));
        QCOMPARE(p.music.volumeSlider()->accessibleName(), QStringLiteral("Volume"));
        // The volume slider tops out at 100, the same scale as the volume commands.
        QCOMPARE(p.music.volumeSlider()->maximum(), 100);
    }
};

// QTEST_MAIN creates the application object and runs every private slot above as a test.
QTEST_MAIN(TestMusicView)
#include "tst_musicview.moc"
