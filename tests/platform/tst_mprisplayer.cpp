#include "MprisTestSupport.h"

#include "platform/MprisPlayer.h"
#include "platform/PlayersAgent.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {

struct Listener final : PlayerDelegate {
    int changes = 0;
    int polls = 0;
    void playerDidChange(Player *) override { ++changes; }
    void playerDidPoll(Player *) override { ++polls; }
};

struct AgentListener final : PlayersAgentDelegate {
    QStringList launched;
    QStringList terminated;
    void playersAgentDidLaunchPlayer(PlayersAgent *, Player *player) override
    {
        launched << player->playerBundleIdentifier();
    }
    void playersAgentDidTerminatePlayer(PlayersAgent *, Player *player) override
    {
        terminated << player->playerBundleIdentifier();
    }
};

} // namespace

// MprisPlayer and PlayersAgent against mpv with its MPRIS plugin, on a
// private session bus.
class TestMprisPlayer final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tone;
    std::unique_ptr<PrivateSessionBus> m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = missingPlayerTools();
        if (!missing.isEmpty())
            QFAIL(qPrintable(missing));
        m_tone = makeToneFolder(m_dir.path(), QStringLiteral("Test Tone"), QStringLiteral("Lumadeck Tester"),
                                QStringLiteral("Fixtures"), true);
        QVERIFY(!m_tone.isEmpty());
    }

    void init()
    {
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY(m_bus->start());
    }

    void cleanup() { m_bus.reset(); }

    void followsAndDrivesARealPlayer()
    {
        MpvPlayer mpv(*m_bus);
        QVERIFY(mpv.start(m_tone));
        MprisPlayer player(mpv.busName(), m_bus->connection());
        Listener listener;
        player.setDelegate(&listener);
        QVERIFY(!player.isRunning());
        player.start();
        QVERIFY(player.isStarted());

        // State and track from the first read.
        // mpv names the track after its file until it has read the tags.
        QTRY_COMPARE_WITH_TIMEOUT(player.currentTrack().value_or(Track()).trackName, QStringLiteral("Test Tone"),
                                  10000);
        QVERIFY(player.isRunning());
        QCOMPARE(player.playbackState(), PlaybackState::Playing);
        QCOMPARE(player.currentTrack()->artistName, QStringLiteral("Lumadeck Tester"));
        QCOMPARE(player.currentTrack()->albumName, QStringLiteral("Fixtures"));
        QVERIFY(qAbs(player.currentTrack()->duration - 30.0) < 0.1);
        QVERIFY(!player.trackId().isEmpty());
        // The cover beside the file arrives after the track, with a notice.
        QCOMPARE(player.artUrl(), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("cover.png"))));
        QTRY_COMPARE_WITH_TIMEOUT(player.currentTrack()->artwork.size(), QSize(48, 48), 10000);

        // Play/pause reaches mpv, and its new state comes back.
        const int before = listener.changes;
        player.playpause();
        QTRY_COMPARE_WITH_TIMEOUT(mpv.status(), QStringLiteral("Paused"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player.playbackState(), PlaybackState::Paused, 10000);
        QVERIFY(listener.changes > before);
        QVERIFY(player.currentTrack().has_value());

        // Seeking moves mpv; the poll reads the position back.
        player.setPlayerPosition(20.0);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(mpv.positionSeconds() - 20.0) < 0.5, 10000);
        player.poll();
        QTRY_COMPARE_WITH_TIMEOUT(listener.polls, 1, 10000);
        QVERIFY(qAbs(player.playerPosition() - 20.0) < 0.5);

        // Volume both ways: 0-100 here, 0-1 on the bus.
        player.setVolume(40);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(mpv.volume() - 0.4) < 0.01, 10000);
        QVERIFY(mpv.setVolume(0.7));
        player.poll();
        QTRY_COMPARE_WITH_TIMEOUT(player.volume(), 70, 10000);

        // Quitting the player: its calls fail quietly; the agent's leaving
        // notice stops it (see below).
        mpv.quit();
        player.next();
        player.stop();
        QVERIFY(!player.isRunning());
        QVERIFY(!player.isStarted());
    }

    void theAgentSeesPlayersComeAndGo()
    {
        MpvPlayer first(*m_bus);
        QVERIFY(first.start(m_tone));
        PlayersAgent agent(m_bus->connection());
        AgentListener listener;
        agent.setDelegate(&listener);
        agent.start();
        // Already there: found by listing.
        QTRY_COMPARE_WITH_TIMEOUT(listener.launched, QStringList{first.busName()}, 10000);

        MpvPlayer second(*m_bus);
        QVERIFY(second.start(m_tone, true));
        QTRY_COMPARE_WITH_TIMEOUT(listener.launched.size(), 2, 10000);
        QCOMPARE(listener.launched.last(), second.busName());
        QCOMPARE(agent.runningPlayers().size(), size_t(2));

        first.quit();
        QTRY_COMPARE_WITH_TIMEOUT(listener.terminated, QStringList{first.busName()}, 10000);
        QCOMPARE(agent.runningPlayers().size(), size_t(1));
        QCOMPARE(agent.runningPlayers().front()->playerBundleIdentifier(), second.busName());
    }
};

QTEST_GUILESS_MAIN(TestMprisPlayer)
#include "tst_mprisplayer.moc"
