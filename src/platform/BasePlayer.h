#pragma once

#include "platform/Player.h"

namespace lumadeck {

// The shared part of every player: stored values, and change notices for
// the state and the track. A new state is a change when its name differs; a
// new track when it is not the same track (Track's equality), or when one of
// the two is absent. Commands do nothing here.
class BasePlayer : public Player
{
public:
    BasePlayer() = default;
    Q_DISABLE_COPY_MOVE(BasePlayer)

    PlayerDelegate *delegate() const override { return m_delegate; }
    void setDelegate(PlayerDelegate *delegate) override { m_delegate = delegate; }
    bool isStarted() const override { return m_started; }

    std::optional<Track> currentTrack() const override { return m_currentTrack; }
    void setCurrentTrack(const std::optional<Track> &track) override;
    PlaybackState playbackState() const override { return m_playbackState; }
    void setPlaybackState(PlaybackState state) override;
    int volume() const override { return m_volume; }
    void setVolume(int volume) override { m_volume = volume; }
    double playerPosition() const override { return m_playerPosition; }
    void setPlayerPosition(double seconds) override { m_playerPosition = seconds; }

    QString playerBundleIdentifier() const override { return {}; }
    bool isRunning() const override { return false; }

    void playpause() override {}
    void next() override {}
    void previous() override {}
    void poll() override {}

    void start() override { m_started = true; }
    void stop() override { m_started = false; }

    quint64 lastActivity() const override { return m_lastActivity; }
    void markActivity() override;

protected:
    // Tells the delegate, if there is one, that the player changed.
    void notifyChange();
    void notifyPoll();
    void setStarted(bool started) { m_started = started; }

private:
    PlayerDelegate *m_delegate = nullptr;
    bool m_started = false;
    std::optional<Track> m_currentTrack;
    PlaybackState m_playbackState = PlaybackState::Stopped;
    int m_volume = 0;
    double m_playerPosition = 0.0;
    quint64 m_lastActivity = 0;
};

} // namespace lumadeck
