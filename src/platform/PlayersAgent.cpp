/*
 * Keeps the list of MPRIS players present on the session bus. start() subscribes to
 * NameOwnerChanged and then asks ListNames. Every name found passes through
 * didLaunchApplication(), which filters by bus-name prefix, skips names it already has, builds a
 * player through the factory and tells the delegate. When an owner changes, the player is
 * terminated and then launched again, so a name that moves to a new owner gets a fresh player
 * object. The agent owns the players; the delegate and runningPlayers() get raw pointers.
 */
#include "platform/PlayersAgent.h"

#include "platform/MprisPlayer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {

const QString busService = u"org.freedesktop.DBus"_s;
const QString busPath = u"/org/freedesktop/DBus"_s;
const QString busInterface = u"org.freedesktop.DBus"_s;

} // namespace

PlayersAgent::PlayersAgent(const QDBusConnection &bus, QObject *parent)
    : PlayersAgent(
          bus,
          [bus](const QString &busName) -> std::unique_ptr<Player> {
              return std::make_unique<MprisPlayer>(busName, bus);
          },
          parent)
{}

PlayersAgent::PlayersAgent(const QDBusConnection &bus, PlayerFactory factory, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_factory(std::move(factory))
{}

PlayersAgent::~PlayersAgent()
{
    if (m_started) {
        m_bus.disconnect(busService, busPath, busInterface, u"NameOwnerChanged"_s, this,
                         SLOT(onNameOwnerChanged(QString, QString, QString)));
    }
    // Every remaining player is stopped before the vector destroys it.
    for (const std::unique_ptr<Player> &player : m_players)
        player->stop();
}

void PlayersAgent::start()
{
    // Without a bus, m_started stays false, so a later start() can try again.
    if (m_started || !m_bus.isConnected())
        return;
    m_started = true;
    // Watched before listing, so that no player slips between the two.
    m_bus.connect(busService, busPath, busInterface, u"NameOwnerChanged"_s, this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
    const QDBusMessage list = QDBusMessage::createMethodCall(busService, busPath, busInterface, u"ListNames"_s);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(list), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        // The watcher is parented to the agent and freed once its answer has been read.
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        // If the listing fails, only the players already running are missed; new ones still arrive
        // through NameOwnerChanged.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"as")
            return;
        const QStringList names = reply.arguments().constFirst().toStringList();
        // A name reported both here and by the signal is added only once, because
        // didLaunchApplication() checks for it.
        for (const QString &name : names)
            didLaunchApplication(name);
    });
}

std::vector<Player *> PlayersAgent::runningPlayers() const
{
    std::vector<Player *> players;
    players.reserve(m_players.size());
    for (const std::unique_ptr<Player> &player : m_players)
        players.push_back(player.get());
    return players;
}

bool PlayersAgent::isSupported(const QString &busName) const
{
    return MprisPlayer::isPlayerName(busName);
}

void PlayersAgent::didLaunchApplication(const QString &busName)
{
    if (!isSupported(busName))
        return;
    const bool known = std::any_of(m_players.cbegin(), m_players.cend(), [&busName](const auto &player) {
        return player->playerBundleIdentifier() == busName;
    });
    if (known)
        return;
    // With no factory, or a factory that returns null, the name is ignored; it is tried again when
    // it next appears.
    std::unique_ptr<Player> player = m_factory ? m_factory(busName) : nullptr;
    if (!player)
        return;
    // Stamped so that, among players that are not playing, the newest one wins in
    // preferredPlayer().
    player->markActivity();
    Player *added = player.get();
    m_players.push_back(std::move(player));
    if (m_delegate)
        m_delegate->playersAgentDidLaunchPlayer(this, added);
}

void PlayersAgent::didTerminateApplication(const QString &busName)
{
    const auto it = std::find_if(m_players.begin(), m_players.end(), [&busName](const auto &player) {
        return player->playerBundleIdentifier() == busName;
    });
    if (it == m_players.end())
        return;
    std::unique_ptr<Player> player = std::move(*it);
    // Removed before the delegate hears of it, so runningPlayers() already leaves it out. The
    // object is destroyed when this function returns, so the delegate must not keep the pointer.
    m_players.erase(it);
    player->stop();
    // Names are unique on a bus, so no other entry can hold this one.
    if (m_delegate)
        m_delegate->playersAgentDidTerminatePlayer(this, player.get());
}

Player *PlayersAgent::preferredPlayer() const
{
    // Playing beats not playing, and between equals the larger lastActivity wins; ties keep the
    // earlier entry. With A paused at 5, B playing at 2 and C playing at 7, B replaces A and then
    // C replaces B. Empty gives null.
    Player *best = nullptr;
    for (const std::unique_ptr<Player> &player : m_players) {
        if (!best) {
            best = player.get();
            continue;
        }
        const bool playing = player->playbackState() == PlaybackState::Playing;
        const bool bestPlaying = best->playbackState() == PlaybackState::Playing;
        if (playing != bestPlaying) {
            if (playing)
                best = player.get();
            continue;
        }
        if (player->lastActivity() > best->lastActivity())
            best = player.get();
    }
    return best;
}

void PlayersAgent::onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    if (!isSupported(name))
        return;
    // A handover between owners, with both owners non-empty, removes the old player and then
    // creates a new one.
    if (!oldOwner.isEmpty())
        didTerminateApplication(name);
    if (!newOwner.isEmpty())
        didLaunchApplication(name);
}

} // namespace lumadeck
