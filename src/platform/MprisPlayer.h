#pragma once

#include "platform/BasePlayer.h"
#include "platform/CoverArtLoader.h"

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QDBusMessage;

namespace lumadeck {

// A player on the session bus that speaks MPRIS 2
// (https://specifications.freedesktop.org/mpris-spec/latest/), known by its
// bus name "org.mpris.MediaPlayer2.<something>".
//
// start() reads all of org.mpris.MediaPlayer2.Player once and then follows
// its PropertiesChanged: PlaybackStatus gives the state, Metadata the track
// (xesam:title, xesam:artist, xesam:album, mpris:length in microseconds,
// mpris:artUrl, mpris:trackid). A stopped player has no track. Position is
// not announced by players, so poll() asks for it and for the volume; the
// delegate hears playerDidPoll when both answers are in. Volume is 0-100
// here and 0.0-1.0 on the bus. Every call is asynchronous.
//
// The cover art is loaded from mpris:artUrl (see CoverArtLoader); the track
// has no artwork until it arrives, and the delegate hears playerDidChange
// when it does. A track whose artist and title stay the same while its
// album, length or art change is also reported, so the pane never shows a
// stale album line or a slider of the wrong length.
class MprisPlayer final : public QObject, public BasePlayer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MprisPlayer)

public:
    static constexpr QLatin1StringView kNamePrefix{"org.mpris.MediaPlayer2."};
    static constexpr QLatin1StringView kObjectPath{"/org/mpris/MediaPlayer2"};
    static constexpr QLatin1StringView kPlayerInterface{"org.mpris.MediaPlayer2.Player"};

    MprisPlayer(const QString &busName, const QDBusConnection &bus, QObject *parent = nullptr);
    ~MprisPlayer() override;

    // True for the bus names of MPRIS players.
    static bool isPlayerName(const QString &busName);
    // The track a Metadata map describes, with the fallbacks for missing
    // fields ("Unknown title", "Unknown artist", "Unknown").
    static Track trackFromMetadata(const QVariantMap &metadata);

    QString playerBundleIdentifier() const override { return m_busName; }
    bool isRunning() const override { return m_running; }

    void setVolume(int volume) override;
    void setPlayerPosition(double seconds) override;
    void playpause() override;
    void next() override;
    void previous() override;
    void poll() override;
    void start() override;
    void stop() override;

    // The object path the player gave for its current track; empty when
    // it gave none.
    QString trackId() const { return m_trackId; }
    QUrl artUrl() const { return m_artUrl; }
    CoverArtLoader &artLoader() { return m_artLoader; }

private Q_SLOTS:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    using Reply = std::function<void(const QDBusMessage &reply)>;
    void call(const QString &interface, const QString &method, const QVariantList &arguments, Reply onReply = {});
    void apply(const QVariantMap &properties);
    void refreshState();
    void takeArtwork(const QUrl &url, const QImage &image);

    QString m_busName;
    QDBusConnection m_bus;
    bool m_running = false;
    // Bumped by stop(): answers to calls made before are dropped.
    quint64 m_generation = 0;
    int m_pollsPending = 0;
    QString m_status;
    QVariantMap m_metadata;
    QString m_trackId;
    QUrl m_artUrl;
    QImage m_artwork;
    CoverArtLoader m_artLoader;
};

} // namespace lumadeck
