/*
 * BasePlayer double for tests: its name and running state are set by the test, each command it
 * receives is recorded as a string in commands, and its polls, starts and stops are counted.
 * makeTrack fills a Track with defaults for the fields a test leaves out.
 */
#pragma once

#include "platform/BasePlayer.h"

#include <QStringList>

#include <functional>

// A player the test drives by hand: it reports what the test tells it to,
// and records the commands it is sent.
namespace lumadeck::test {

class FakePlayer final : public BasePlayer
{
public:
    explicit FakePlayer(QString name = QStringLiteral("org.mpris.MediaPlayer2.fake"))
        : m_name(std::move(name))
    {}
    // onDestroyed lets a test notice when whoever owns the player deletes it.
    ~FakePlayer() override
    {
        if (onDestroyed)
            onDestroyed();
    }

    QString playerBundleIdentifier() const override { return m_name; }
    bool isRunning() const override { return running; }

    void playpause() override { commands << QStringLiteral("playpause"); }
    void next() override { commands << QStringLiteral("next"); }
    void previous() override { commands << QStringLiteral("previous"); }
    // The command is recorded, then forwarded to the base so the stored volume changes too.
    void setVolume(int volume) override
    {
        commands << QStringLiteral("volume %1").arg(volume);
        BasePlayer::setVolume(volume);
    }
    void setPlayerPosition(double seconds) override
    {
        commands << QStringLiteral("position %1").arg(seconds);
        BasePlayer::setPlayerPosition(seconds);
    }
    void poll() override
    {
        // With answersPolls false, a poll is counted but gets no answer, like a player that stops
        // responding.
        ++polls;
        if (answersPolls)
            notifyPoll();
    }
    void start() override
    {
        ++starts;
        BasePlayer::start();
    }
    void stop() override
    {
        ++stops;
        BasePlayer::stop();
    }

    // What the player would announce.
    void report(PlaybackState state, const std::optional<Track> &track)
    {
        setPlaybackState(state);
        setCurrentTrack(track);
    }
    // Position and volume as the next poll's answers.
    void answer(double position, int volume)
    {
        // The base setters are called directly, so these values are stored without being logged in
        // commands as the overrides would log them.
        BasePlayer::setPlayerPosition(position);
        BasePlayer::setVolume(volume);
    }

    bool running = true;
    bool answersPolls = true;
    int polls = 0;
    int starts = 0;
    int stops = 0;
    QStringList commands;
    std::function<void()> onDestroyed;

private:
    QString m_name;
};

// The title is required; the artist, album and a 200-second duration have defaults.
inline Track makeTrack(const QString &title, const QString &artist = QStringLiteral("Artist"),
                       const QString &album = QStringLiteral("Album"), double duration = 200.0)
{
    Track track;
    track.trackName = title;
    track.artistName = artist;
    track.albumName = album;
    track.duration = duration;
    return track;
}

} // namespace lumadeck::test
