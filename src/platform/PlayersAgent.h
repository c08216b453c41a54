#pragma once

#include "platform/Player.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace lumadeck {

class PlayersAgent;

// Hears the players the agent finds and loses.
class PlayersAgentDelegate
{
public:
    virtual ~PlayersAgentDelegate() = default;

    virtual void playersAgentDidLaunchPlayer(PlayersAgent *agent, Player *player) = 0;
    // The player has been stopped and leaves the list; it is deleted as
    // soon as this returns.
    virtual void playersAgentDidTerminatePlayer(PlayersAgent *agent, Player *player) = 0;
};

// Keeps the list of running players: every MPRIS player on the session bus
// (names "org.mpris.MediaPlayer2.*"), found with ListNames when started and
// followed through NameOwnerChanged as players come and go. A name that
// changes hands counts as the old player leaving and a new one arriving.
// The agent owns its players; it makes them through a factory, so tests can
// hand it players of their own.
class PlayersAgent final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayersAgent)

public:
    using PlayerFactory = std::function<std::unique_ptr<Player>(const QString &busName)>;

    // Players are MprisPlayers on the bus.
    explicit PlayersAgent(const QDBusConnection &bus, QObject *parent = nullptr);
    // Players come from the factory; the bus is still what start() watches.
    PlayersAgent(const QDBusConnection &bus, PlayerFactory factory, QObject *parent = nullptr);
    ~PlayersAgent() override;

    PlayersAgentDelegate *delegate() const { return m_delegate; }
    void setDelegate(PlayersAgentDelegate *delegate) { m_delegate = delegate; }

    // Starts watching the bus; the players already there arrive as
    // launches once the bus has listed them.
    void start();
    bool isStarted() const { return m_started; }

    // Players in the order they arrived.
    std::vector<Player *> runningPlayers() const;
    bool isSupported(const QString &busName) const;

    // A player arrived: nothing when it is already known or not supported,
    // else made, listed and announced.
    void didLaunchApplication(const QString &busName);
    // A player left: stopped, unlisted, announced and deleted.
    void didTerminateApplication(const QString &busName);

    // The player to show: of those playing, the one that began most
    // recently; when none plays, the one seen most recently; null when
    // there are none.
    Player *preferredPlayer() const;

private Q_SLOTS:
    void onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    QDBusConnection m_bus;
    PlayerFactory m_factory;
    PlayersAgentDelegate *m_delegate = nullptr;
    std::vector<std::unique_ptr<Player>> m_players;
    bool m_started = false;
};

} // namespace lumadeck
