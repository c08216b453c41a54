/*
 * Holds the shared bookkeeping of players: setters store the new value and tell the delegate only
 * when it really changed, and entering the playing state stamps the player with a process-wide
 * activity number.
 */
#include "platform/BasePlayer.h"

namespace lumadeck {

QString playbackStateName(PlaybackState state)
{
    // Stopped falls through to the final return, so any value outside the listed cases is also
    // named Stopped.
    switch (state) {
    case PlaybackState::Playing: return QStringLiteral("Playing");
    case PlaybackState::Paused: return QStringLiteral("Paused");
    case PlaybackState::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

void BasePlayer::setCurrentTrack(const std::optional<Track> &track)
{
    // If exactly one side is empty, the first test decides and short-circuits, so *m_currentTrack
    // is only read when both are present.
    const bool changed = track.has_value() != m_currentTrack.has_value() || (track && !(*track == *m_currentTrack));
    m_currentTrack = track;
    if (changed)
        notifyChange();
}

void BasePlayer::setPlaybackState(PlaybackState state)
{
    const bool changed = playbackStateName(state) != playbackStateName(m_playbackState);
    m_playbackState = state;
    // Only a switch into Playing marks activity; a repeated Playing does not.
    if (state == PlaybackState::Playing && changed)
        markActivity();
    if (changed)
        notifyChange();
}

void BasePlayer::markActivity()
{
    // One sequence for all players of the process: main thread only.
    static quint64 sequence = 0;
    // Pre-increment makes the first mark 1, leaving 0 for a player that never played; a higher
    // value means more recent activity.
    m_lastActivity = ++sequence;
}

void BasePlayer::notifyChange()
{
    // Without a delegate, the change notice is dropped.
    if (m_delegate)
        m_delegate->playerDidChange(this);
}

void BasePlayer::notifyPoll()
{
    // Without a delegate, the poll notice is dropped.
    if (m_delegate)
        m_delegate->playerDidPoll(this);
}

} // namespace lumadeck
