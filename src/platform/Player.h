#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace lumadeck {

// What a music player is doing.
enum class PlaybackState { Playing, Paused, Stopped };

// "Playing", "Paused" or "Stopped".
QString playbackStateName(PlaybackState state);

// The track loaded in a player. Two tracks are the same track when artist
// and title agree; album, artwork and length do not take part.
struct Track {
    QString artistName;
    QString trackName;
    QString albumName;
    // Cover art; null when the player offers none (the pane then shows its
    // own placeholder).
    QImage artwork;
    // Length in seconds; 0 when unknown.
    double duration = 0.0;

    friend bool operator==(const Track &a, const Track &b)
    {
        return a.artistName == b.artistName && a.trackName == b.trackName;
    }
};

class Player;

// Receives the change notices of a player. Called on the main thread.
class PlayerDelegate
{
public:
    virtual ~PlayerDelegate() = default;

    // The player's playback state or track changed.
    virtual void playerDidChange(Player *player) = 0;
    // Fresh answers to Player::poll() are in playerPosition() and volume().
    virtual void playerDidPoll(Player *player) { Q_UNUSED(player) }
};

// A music player the pane can show and drive. Implementations talk to the
// player asynchronously: the getters return what the player last reported,
// setters and commands send without waiting, and state and track changes
// arrive through the delegate.
class Player
{
public:
    virtual ~Player() = default;

    virtual PlayerDelegate *delegate() const = 0;
    virtual void setDelegate(PlayerDelegate *delegate) = 0;
    // True between start() and stop().
    virtual bool isStarted() const = 0;

    // The track loaded in the player; none when it is stopped.
    virtual std::optional<Track> currentTrack() const = 0;
    virtual void setCurrentTrack(const std::optional<Track> &track) = 0;
    virtual PlaybackState playbackState() const = 0;
    virtual void setPlaybackState(PlaybackState state) = 0;
    // The player's own volume, 0 to 100.
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    // Seconds into the current track.
    virtual double playerPosition() const = 0;
    virtual void setPlayerPosition(double seconds) = 0;

    // Who the player is: its name on the session bus.
    virtual QString playerBundleIdentifier() const = 0;
    // The player application is there and answering.
    virtual bool isRunning() const = 0;

    virtual void playpause() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;

    // Asks the player for its position and volume (neither is announced
    // by the player); the delegate's playerDidPoll follows the answers.
    virtual void poll() = 0;

    // Begin and end following the player.
    virtual void start() = 0;
    virtual void stop() = 0;

    // A stamp that grows each time the player is seen anew (found on the
    // bus, or starting to play); larger means more recent.
    virtual quint64 lastActivity() const = 0;
    virtual void markActivity() = 0;
};

} // namespace lumadeck
