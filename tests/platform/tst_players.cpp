/*
 * Tests the player model without a bus. FakePlayer stands in for a real player, to check which
 * state changes send notices and how activity stamps order players. MprisPlayer's static helpers
 * turn MPRIS metadata into tracks and decide which bus names are players. A PlayersAgent with a
 * factory of fake players is driven by direct launch and terminate calls. Listeners record
 * delegate notices so each test can compare counts or event strings.
 */
#include "FakePlayer.h"

#include "platform/MprisPlayer.h"
#include "platform/PlayersAgent.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QTest>

#include <limits>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {

// Counts the change notices of a player.
struct Listener final : PlayerDelegate {
    int changes = 0;
    void playerDidChange(Player *) override { ++changes; }
};

// Records launch and terminate notices as strings. The terminate entry includes isStarted(), so a
// test can check whether the player was already stopped when the delegate heard of it.
struct AgentListener final : PlayersAgentDelegate {
    QStringList events;
    void playersAgentDidLaunchPlayer(PlayersAgent *, Player *player) override
    {
        events << QStringLiteral("launch ") + player->playerBundleIdentifier();
    }
    void playersAgentDidTerminatePlayer(PlayersAgent *, Player *player) override
    {
        events << QStringLiteral("terminate %1 started=%2")
                      .arg(player->playerBundleIdentifier())
                      .arg(player->isStarted() ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

const QString kA = QStringLiteral("org.mpris.MediaPlayer2.a");
const QString kB = QStringLiteral("org.mpris.MediaPlayer2.b");
const QString kC = QStringLiteral("org.mpris.MediaPlayer2.c");

// An agent over fake players that records the ones it made. No bus.
struct Agent {
    std::vector<FakePlayer *> made;
    // The agent gets an unconnected QDBusConnection and a factory. The factory hands each player
    // to the agent while keeping a raw pointer in made. made is declared first, so it already
    // exists when the factory runs.
    PlayersAgent agent{QDBusConnection(QString()), [this](const QString &name) {
                           auto player = std::make_unique<FakePlayer>(name);
                           made.push_back(player.get());
                           return player;
                       }};
    AgentListener listener;
    Agent() { agent.setDelegate(&listener); }
    // Searches made linearly by bus name and returns nullptr when no player of that name was made.
    // The agent's deletions do not remove pointers from made, so callers must erase them.
    FakePlayer *player(const QString &name) const
    {
        for (FakePlayer *p : made) {
            if (p->playerBundleIdentifier() == name)
                return p;
        }
        return nullptr;
    }
};

} // namespace

class TestPlayers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row differs from makeTrack("Song") in one or more fields. Only title and artist decide
    // equality, and they are compared case-sensitively. A different album, length or artwork still
    // counts as the same track.
    void tracksAreTheSameByArtistAndTitle_data()
    {
        QTest::addColumn<Track>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << makeTrack(QStringLiteral("Song")) << true;
        QTest::newRow("other album, length and art") << [] {
            Track t = makeTrack(QStringLiteral("Song"), QStringLiteral("Artist"), QStringLiteral("Live"), 31);
            t.artwork = QImage(4, 4, QImage::Format_RGB32);
            return t;
        }() << true;
        QTest::newRow("other title") << makeTrack(QStringLiteral("Other")) << false;
        QTest::newRow("other artist") << makeTrack(QStringLiteral("Song"), QStringLiteral("Someone")) << false;
        QTest::newRow("title case") << makeTrack(QStringLiteral("song")) << false;
    }

    void tracksAreTheSameByArtistAndTitle()
    {
        QFETCH(Track, other);
        QFETCH(bool, same);
        QCOMPARE(makeTrack(QStringLiteral("Song")) == other, same);
    }

    void aPlayerReportsRealChangesOnly()
    {
        FakePlayer player;
        Listener listener;
        player.setDelegate(&listener);
        QCOMPARE(playbackStateName(player.playbackState()), QStringLiteral("Stopped"));

        // Each real change is counted on its own: Stopped to Playing and no track to "Song" make
        // two notices.
        player.report(PlaybackState::Playing, makeTrack(QStringLiteral("Song")));
        QCOMPARE(listener.changes, 2);
        // A new album of the same song by the same artist is no new track.
        player.setCurrentTrack(makeTrack(QStringLiteral("Song"), QStringLiteral("Artist"), QStringLiteral("Live")));
        // The track is replaced, since the album now reads Live, but no notice is sent because
        // title and artist match.
        QCOMPARE(listener.changes, 2);
        QCOMPARE(player.currentTrack()->albumName, QStringLiteral("Live"));
        // Paused keeps its track.
        player.setPlaybackState(PlaybackState::Paused);
        QCOMPARE(listener.changes, 3);
        QVERIFY(player.currentTrack());
        // Stopped clears the track: one notice for each, then none.
        player.report(PlaybackState::Stopped, std::nullopt);
        // Two notices: Paused to Stopped, and the track being cleared.
        QCOMPARE(listener.changes, 5);
        player.report(PlaybackState::Stopped, std::nullopt);
        // The same state and still no track: nothing changed, so there is no notice.
        QCOMPARE(listener.changes, 5);
    }

    // Later markActivity calls give larger stamps. Entering Playing from another state also
    // stamps, but a repeated Playing does not.
    void startingToPlayMakesAPlayerTheMostRecent()
    {
        FakePlayer first;
        FakePlayer second;
        first.markActivity();
        second.markActivity();
        QVERIFY(second.lastActivity() > first.lastActivity());
        first.setPlaybackState(PlaybackState::Playing);
        QVERIFY(first.lastActivity() > second.lastActivity());
        // Staying in play is not a new start.
        const quint64 stamp = first.lastActivity();
        first.setPlaybackState(PlaybackState::Playing);
        QCOMPARE(first.lastActivity(), stamp);
    }

    // Each row holds metadata and the expected title, artist, album and duration in seconds.
    // mpris:length is in microseconds, so 187'500'000 becomes 187.5.
    void metadataBecomesATrack_data()
    {
        QTest::addColumn<QVariantMap>("metadata");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("album");
        QTest::addColumn<double>("duration");
        QTest::newRow("complete") << QVariantMap{{QStringLiteral("xesam:title"), QStringLiteral("Song")},
                                                 {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Band")}},
                                                 {QStringLiteral("xesam:album"), QStringLiteral("Record")},
                                                 {QStringLiteral("mpris:length"), qlonglong(187'500'000)}}
                                  << QStringLiteral("Song") << QStringLiteral("Band") << QStringLiteral("Record")
                                  << 187.5;
        // Missing keys fall back to "Unknown title", "Unknown artist" and "Unknown", with a
        // duration of 0.
        QTest::newRow("nothing") << QVariantMap() << QStringLiteral("Unknown title") << QStringLiteral("Unknown artist")
                                 << QStringLiteral("Unknown") << 0.0;
        // Empty strings count as missing and get the same fallbacks.
        QTest::newRow("empty texts") << QVariantMap{{QStringLiteral("xesam:title"), QString()},
                                                    {QStringLiteral("xesam:artist"), QStringList{QString()}},
                                                    {QStringLiteral("xesam:album"), QString()}}
                                     << QStringLiteral("Unknown title") << QStringLiteral("Unknown artist")
                                     << QStringLiteral("Unknown") << 0.0;
        // Artist lists are joined with a comma and a space. An unsigned length of 2'000'000 reads
        // as 2.0 seconds.
        QTest::newRow("several artists, one as a plain string")
            << QVariantMap{{QStringLiteral("xesam:artist"), QStringList{QStringLiteral("A"), QStringLiteral("B")}},
                           {QStringLiteral("mpris:length"), quint64(2'000'000)}}
            << QStringLiteral("Unknown title") << QStringLiteral("A, B") << QStringLiteral("Unknown") << 2.0;
        QTest::newRow("artist as a string, length as a double")
            << QVariantMap{{QStringLiteral("xesam:artist"), QStringLiteral("Solo")},
                           {QStringLiteral("mpris:length"), 3.5e6}}
            << QStringLiteral("Unknown title") << QStringLiteral("Solo") << QStringLiteral("Unknown") << 3.5;
        // A value of the wrong type is treated as missing, not converted, so the number 42 gives
        // no title.
        QTest::newRow("wrong types") << QVariantMap{{QStringLiteral("xesam:title"), 42},
                                                    {QStringLiteral("xesam:artist"), 7},
                                                    {QStringLiteral("mpris:length"), QStringLiteral("long")}}
                                     << QStringLiteral("Unknown title") << QStringLiteral("Unknown artist")
                                     << QStringLiteral("Unknown") << 0.0;
        // A negative length, and in the next row the largest qlonglong, both come out as a
        // duration of 0.
        QTest::newRow("negative length") << QVariantMap{{QStringLiteral("mpris:length"), qlonglong(-5)}}
                                         << QStringLiteral("Unknown title") << QStringLiteral("Unknown artist")
                                         << QStringLiteral("Unknown") << 0.0;
        QTest::newRow("absurd length") << QVariantMap{{QStringLiteral("mpris:length"),
                                                       std::numeric_limits<qlonglong>::max()}}
                                       << QStringLiteral("Unknown title") << QStringLiteral("Unknown artist")
                                       << QStringLiteral("Unknown") << 0.0;
    }

    void metadataBecomesATrack()
    {
        QFETCH(QVariantMap, metadata);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, album);
        QFETCH(double, duration);
        const Track track = MprisPlayer::trackFromMetadata(metadata);
        QCOMPARE(track.trackName, title);
        QCOMPARE(track.artistName, artist);
        QCOMPARE(track.albumName, album);
        QCOMPARE(track.duration, duration);
        // Metadata alone leaves the artwork empty in every row.
        QVERIFY(track.artwork.isNull());
    }

    // A name counts only with the "org.mpris.MediaPlayer2." prefix, final dot included, and
    // something after it. The vlc name shows that further dots are allowed.
    void playerNames()
    {
        QVERIFY(MprisPlayer::isPlayerName(QStringLiteral("org.mpris.MediaPlayer2.mpv")));
        QVERIFY(MprisPlayer::isPlayerName(QStringLiteral("org.mpris.MediaPlayer2.vlc.instance42")));
        QVERIFY(!MprisPlayer::isPlayerName(QStringLiteral("org.mpris.MediaPlayer2.")));
        QVERIFY(!MprisPlayer::isPlayerName(QStringLiteral("org.mpris.MediaPlayer2")));
        QVERIFY(!MprisPlayer::isPlayerName(QStringLiteral("org.freedesktop.Notifications")));
    }

    void theAgentListsEachPlayerOnce()
    {
        Agent a;
        a.agent.didLaunchApplication(kA);
        a.agent.didLaunchApplication(QStringLiteral("org.freedesktop.Notifications"));
        a.agent.didLaunchApplication(kA);
        a.agent.didLaunchApplication(kB);
        // The non-player name and the repeated kA launch are ignored, so four launches run the
        // factory only twice.
        QCOMPARE(a.made.size(), size_t(2));
        QCOMPARE(a.agent.runningPlayers().size(), size_t(2));
        QCOMPARE(a.listener.events, QStringList({QStringLiteral("launch ") + kA, QStringLiteral("launch ") + kB}));

        // Leaving: stopped before the delegate hears of it, then deleted.
        FakePlayer *first = a.player(kA);
        // The player is started so the terminate notice can show that the agent stopped it.
        first->start();
        bool deleted = false;
        // The flag is set when the fake player is destroyed, which must happen inside
        // didTerminateApplication.
        first->onDestroyed = [&deleted] { deleted = true; };
        a.agent.didTerminateApplication(kA);
        QCOMPARE(a.listener.events.last(), QStringLiteral("terminate %1 started=false").arg(kA));
        QVERIFY(deleted);
        // Gone: the record of made players must not be read through it.
        std::erase(a.made, first);
        // Only kB remains listed.
        QCOMPARE(a.agent.runningPlayers(), std::vector<Player *>{a.player(kB)});
        // Terminating a name that is no longer listed sends no notice, so the event count stays at
        // three.
        a.agent.didTerminateApplication(kA);
        QCOMPARE(a.listener.events.size(), 3);
    }

    // Rules checked in turn: with no players the result is nullptr. With none playing, it is the
    // last launched. Otherwise it is the playing player that entered Playing most recently.
    void thePreferredPlayerPlaysOrWasSeenLast()
    {
        Agent a;
        QCOMPARE(a.agent.preferredPlayer(), nullptr);
        a.agent.didLaunchApplication(kA);
        a.agent.didLaunchApplication(kB);
        a.agent.didLaunchApplication(kC);
        FakePlayer *pa = a.player(kA);
        FakePlayer *pb = a.player(kB);
        FakePlayer *pc = a.player(kC);
        // None plays: the one that came last.
        QCOMPARE(a.agent.preferredPlayer(), pc);
        // One plays.
        pa->report(PlaybackState::Playing, makeTrack(QStringLiteral("A")));
        QCOMPARE(a.agent.preferredPlayer(), pa);
        // Two play: the one that started last.
        pb->report(PlaybackState::Playing, makeTrack(QStringLiteral("B")));
        QCOMPARE(a.agent.preferredPlayer(), pb);
        // With pb paused, pa is the only player playing, so it is preferred again.
        pb->setPlaybackState(PlaybackState::Paused);
        QCOMPARE(a.agent.preferredPlayer(), pa);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestPlayers)
#include "tst_players.moc"
