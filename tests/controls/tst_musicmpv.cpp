/*
 * Runs the music pane against real mpv processes with an MPRIS plugin on a private session bus.
 * initTestCase() fails at once if the player tools are missing and writes two tone folders; init()
 * starts a fresh bus for each test, and cleanup() drops it after the test's players and Pane have
 * gone out of scope. Each test starts mpv first and builds Pane afterwards, whose agent factory
 * connects to that bus; Pane posts GlobalUpdate and marks the panel shown before any check runs.
 * Checks wait up to kWait, since every change crosses D-Bus and another process.
 */
#include "MprisTestSupport.h"
#include "ThemeFixture.h"

#include "controls/CoverView.h"
#include "controls/MusicViewController.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "platform/PlayersAgent.h"
#include "ui/FlatButton.h"
#include "ui/ScrollingTextField.h"
#include "ui/TrackSlider.h"
#include "ui/VibrantSlider.h"

#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {

// Ten seconds for each wait that crosses processes.
constexpr int kWait = 10000;

// The music pane over the players of a private session bus, panel shown.
struct Pane {
    ThemeFixture themes;
    MusicViewController music;
    explicit Pane(const PrivateSessionBus &bus)
        : music([connection = bus.connection()] { return std::make_unique<PlayersAgent>(connection); })
    {
        NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);
        music.setPanelShown(true);
    }
    QString boundName() const
    {
        // Empty when no player is bound; the tests compare it with mpv's bus name.
        return music.currentPlayer() ? music.currentPlayer()->playerBundleIdentifier() : QString();
    }
};

} // namespace

// The checks against a real player: mpv with its MPRIS plugin.
class TestMusicMpv final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_first;
    QString m_second;
    std::unique_ptr<PrivateSessionBus> m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = missingPlayerTools();
        if (!missing.isEmpty())
            QFAIL(qPrintable(missing));
        // The first track brings a picture, which the pane shows at 48x48; the second does not, so
        // the pane keeps its template image.
        m_first = makeToneFolder(m_dir.filePath(QStringLiteral("one")), QStringLiteral("Test Tone"),
                                 QStringLiteral("Lumadeck Tester"), QStringLiteral("Fixtures"), true);
        m_second = makeToneFolder(m_dir.filePath(QStringLiteral("two")), QStringLiteral("Second Tone"),
                                  QStringLiteral("Other Tester"), QStringLiteral("More Fixtures"), false);
        QVERIFY(!m_first.isEmpty() && !m_second.isEmpty());
    }

    void init()
    {
        // A new bus for each test, so players from one test are gone by the next.
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY(m_bus->start());
    }

    void cleanup() { m_bus.reset(); }

    void showsAndDrivesMpv()
    {
        MpvPlayer mpv(*m_bus);
        QVERIFY(mpv.start(m_first));
        Pane p(*m_bus);

        // Title and artist show; the pane opens.
        QTRY_COMPARE_WITH_TIMEOUT(p.music.trackLabel()->stringValue(), QStringLiteral("Test Tone"), kWait);
        // The album line is the artist, an em dash, then the album.
        QCOMPARE(p.music.albumLabel()->stringValue(), QStringLiteral("Lumadeck Tester \u2014 Fixtures"));
        QCOMPARE(p.music.height(), MusicViewController::kExpandedHeight);
        // While the player is playing, the button offers pause.
        QCOMPARE(p.music.playImageName(), QStringLiteral("pause"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.music.imageView()->isTemplate(), kWait);
        QCOMPARE(p.music.imageView()->image().size(), QSize(48, 48));

        // Play/pause changes mpv's state and the button's image.
        p.music.playButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mpv.status(), QStringLiteral("Paused"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(p.music.playImageName(), QStringLiteral("play"), kWait);
        p.music.playButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mpv.status(), QStringLiteral("Playing"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(p.music.playImageName(), QStringLiteral("pause"), kWait);
        // Left paused, so the position stays put while it is checked.
        p.music.playButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mpv.status(), QStringLiteral("Paused"), kWait);

        // Seeking moves mpv, and the slider follows mpv.
        p.music.trackSlider()->setUserValue(20);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(mpv.positionSeconds() - 20.0) < 0.5, kWait);
        // MPRIS Seek takes an offset in microseconds: from 20 s, -15,000,000 goes back 15 s, to
        // about 5 s.
        QVERIFY(mpv.call(QStringLiteral("Seek"), {qint64(-15'000'000)}));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(p.music.trackSlider()->doubleValue() - 5.0) < 0.5, kWait);
        // At about 5 s the elapsed text reads 0:05; the format used here assumes under ten
        // seconds.
        QCOMPARE(p.music.trackSlider()->elapsedText(), QStringLiteral("0:0%1").arg(int(mpv.positionSeconds())));

        // Volume both ways.
        p.music.volumeSlider()->setUserValue(40);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(mpv.volume() - 0.4) < 0.01, kWait);
        QVERIFY(mpv.setVolume(0.7));
        QTRY_COMPARE_WITH_TIMEOUT(p.music.volumeSlider()->value(), 70, kWait);

        // Quitting mpv collapses the pane.
        mpv.quit();
        QTRY_COMPARE_WITH_TIMEOUT(p.music.height(), MusicViewController::kCollapsedHeight, kWait);
        // The pane unbinds from a player that has left the bus.
        QCOMPARE(p.music.currentPlayer(), nullptr);
    }

    void aSecondPlayerThatStartsPlayingTakesOver()
    {
        MpvPlayer first(*m_bus);
        QVERIFY(first.start(m_first));
        Pane p(*m_bus);
        QTRY_COMPARE_WITH_TIMEOUT(p.music.trackLabel()->stringValue(), QStringLiteral("Test Tone"), kWait);
        QCOMPARE(p.boundName(), first.busName());

        // Paused, it leaves the pane alone.
        MpvPlayer second(*m_bus);
        // Started paused, as the comment above says.
        QVERIFY(second.start(m_second, true));
        QTRY_COMPARE_WITH_TIMEOUT(p.music.agent()->runningPlayers().size(), size_t(2), kWait);
        // Half a second with both players seen, showing that the paused one does not take over.
        QTest::qWait(500);
        QCOMPARE(p.boundName(), first.busName());

        // Starting it playing is what makes it take over.
        QVERIFY(second.call(QStringLiteral("PlayPause")));
        QTRY_COMPARE_WITH_TIMEOUT(p.boundName(), second.busName(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(p.music.trackLabel()->stringValue(), QStringLiteral("Second Tone"), kWait);
        QCOMPARE(p.music.albumLabel()->stringValue(), QStringLiteral("Other Tester \u2014 More Fixtures"));
        QVERIFY(p.music.imageView()->isTemplate());

        // It leaves: the first one, still playing, comes back.
        second.quit();
        QTRY_COMPARE_WITH_TIMEOUT(p.boundName(), first.busName(), kWait);
        QCOMPARE(p.music.trackLabel()->stringValue(), QStringLiteral("Test Tone"));
        QCOMPARE(p.music.height(), MusicViewController::kExpandedHeight);
    }
};

QTEST_MAIN(TestMusicMpv)
#include "tst_musicmpv.moc"
