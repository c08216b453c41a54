/*
 * Wraps one MPRIS media player, identified by its bus name. start() subscribes to
 * PropertiesChanged and reads all player properties. Only when that read succeeds does m_running
 * become true and changes get applied. apply() keeps status and metadata, and refreshState() turns
 * them into the playback state, the current track and a cover-art load. takeArtwork() fills in the
 * image once it arrives for the current URL. Commands are sent without waiting. poll() reads
 * position and volume and calls notifyPoll() after both answer. stop() raises m_generation, so
 * replies to calls made before it are dropped.
 */
#include "platform/MprisPlayer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <cmath>

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {

Q_LOGGING_CATEGORY(lcPlayers, "lumadeck.players")

const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;
const QString noTrack = u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s;
constexpr double microseconds = 1e6;

// A variant as received from the bus: nested maps and unusual arrays stay
// wrapped in a QDBusArgument until read with the right signature.
QVariantMap mapValue(const QVariant &value)
{
    // A map already decoded, a QDBusArgument holding a{sv}, or an empty map for anything else.
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return value.toMap();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == u"a{sv}")
            return qdbus_cast<QVariantMap>(argument);
    }
    return {};
}

QVariant unwrapped(const QVariant &value)
{
    // Replies to Properties.Get hold the value inside a QDBusVariant.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QString stringValue(const QVariant &value)
{
    // No conversion: a number or a list gives an empty string rather than its text.
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

QStringList stringListValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList();
    // xesam:artist may arrive as a list, a single string or an undecoded string array; all three
    // are accepted.
    if (value.metaType() == QMetaType::fromType<QString>())
        return {value.toString()};
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == u"as")
            return qdbus_cast<QStringList>(argument);
    }
    return {};
}

// A number of any of the integer or floating types players use; none for
// anything else, NaN or infinity.
std::optional<double> numberValue(const QVariant &value)
{
    // Booleans, strings and other types are rejected rather than converted.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

QString objectPathValue(const QVariant &value)
{
    // The track id may come typed as an object path or as a plain string.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return stringValue(value);
}

} // namespace

MprisPlayer::MprisPlayer(const QString &busName, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_busName(busName)
    , m_bus(bus)
{
    connect(&m_artLoader, &CoverArtLoader::finished, this, &MprisPlayer::takeArtwork);
}

MprisPlayer::~MprisPlayer()
{
    MprisPlayer::stop();
}

bool MprisPlayer::isPlayerName(const QString &busName)
{
    // The name must be longer than the prefix, so the bare prefix is not a player.
    return busName.size() > kNamePrefix.size() && busName.startsWith(kNamePrefix);
}

Track MprisPlayer::trackFromMetadata(const QVariantMap &metadata)
{
    Track track;
    track.trackName = stringValue(metadata.value(u"xesam:title"_s));
    if (track.trackName.isEmpty())
        track.trackName = u"Unknown title"_s;
    QStringList artists = stringListValue(metadata.value(u"xesam:artist"_s));
    // Empty entries are dropped, so {"", "A"} gives "A" and {""} gives "Unknown artist".
    artists.removeAll(QString());
    track.artistName = artists.isEmpty() ? u"Unknown artist"_s : artists.join(u", "_s);
    track.albumName = stringValue(metadata.value(u"xesam:album"_s));
    if (track.albumName.isEmpty())
        track.albumName = u"Unknown"_s;
    const std::optional<double> length = numberValue(metadata.value(u"mpris:length"_s));
    // Lengths beyond a year are taken for garbage.
    if (length && *length > 0 && *length < 365.0 * 86400 * microseconds)
        track.duration = *length / microseconds;
    return track;
}

void MprisPlayer::call(const QString &interface, const QString &method, const QVariantList &arguments, Reply onReply)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_busName, kObjectPath, interface, method);
    message.setArguments(arguments);
    // A player that has gone is not started again by the bus.
    message.setAutoStartService(false);
    // Without a callback no watcher is made and the reply is never read.
    if (!onReply) {
        m_bus.asyncCall(message);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = m_generation, onReply = std::move(onReply)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (generation == m_generation)
                    onReply(finished->reply());
            });
}

void MprisPlayer::start()
{
    if (isStarted())
        return;
    setStarted(true);
    m_bus.connect(m_busName, kObjectPath, propertiesInterface, u"PropertiesChanged"_s, this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    call(propertiesInterface, u"GetAll"_s, {QString(kPlayerInterface)}, [this](const QDBusMessage &reply) {
        // Without a valid a{sv} reply m_running stays false, so later PropertiesChanged signals
        // are ignored.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"a{sv}") {
            qCDebug(lcPlayers, "%s does not answer: %s", qPrintable(m_busName), qPrintable(reply.errorMessage()));
            return;
        }
        m_running = true;
        QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        // A player that leaves out its status is taken as stopped.
        if (!properties.contains(u"PlaybackStatus"_s))
            properties.insert(u"PlaybackStatus"_s, u"Stopped"_s);
        // Goes through apply() like any change, so status and metadata produce a full
        // refreshState().
        apply(properties);
    });
}

void MprisPlayer::stop()
{
    if (!isStarted())
        return;
    m_bus.disconnect(m_busName, kObjectPath, propertiesInterface, u"PropertiesChanged"_s, this,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    ++m_generation;
    // Resetting the count lets poll() run again after a restart, since replies pending before
    // stop() are dropped and never count down.
    m_pollsPending = 0;
    m_running = false;
    m_artLoader.cancel();
    setStarted(false);
}

void MprisPlayer::onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                      const QStringList &invalidated)
{
    // Changes arriving before the initial GetAll has answered are dropped.
    if (interface != kPlayerInterface || !m_running)
        return;
    QVariantMap properties = changed;
    // Players may only say that a value changed; read it then.
    for (const QString &name : invalidated) {
        if (name != u"PlaybackStatus" && name != u"Metadata" && name != u"Volume")
            continue;
        // Each invalidated property is fetched on its own and applied when its reply comes, after
        // the changed values below.
        call(propertiesInterface, u"Get"_s, {QString(kPlayerInterface), name}, [this, name](const QDBusMessage &reply) {
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                apply({{name, unwrapped(reply.arguments().constFirst())}});
        });
    }
    apply(properties);
}

void MprisPlayer::apply(const QVariantMap &properties)
{
    bool refresh = false;
    // Status and metadata changes trigger refreshState(); a volume change alone does not.
    if (const auto it = properties.constFind(u"PlaybackStatus"_s); it != properties.cend()) {
        m_status = stringValue(*it);
        refresh = true;
    }
    if (const auto it = properties.constFind(u"Metadata"_s); it != properties.cend()) {
        m_metadata = mapValue(*it);
        refresh = true;
    }
    if (const auto it = properties.constFind(u"Volume"_s); it != properties.cend()) {
        // MPRIS volume is 0.0 to 1.0; it is clamped and rounded to 0 to 100, so 0.456 gives 46 and
        // 1.3 gives 100.
        if (const std::optional<double> volume = numberValue(*it))
            BasePlayer::setVolume(int(std::lround(std::clamp(*volume, 0.0, 1.0) * 100.0)));
    }
    if (refresh)
        refreshState();
}

void MprisPlayer::refreshState()
{
    if (m_status == u"Stopped") {
        m_artLoader.cancel();
        // Clearing the URL makes the same artwork load again if the next track uses it.
        m_artUrl.clear();
        m_artwork = QImage();
        m_trackId.clear();
        setPlaybackState(PlaybackState::Stopped);
        setCurrentTrack(std::nullopt);
        return;
    }

    m_trackId = objectPathValue(m_metadata.value(u"mpris:trackid"_s));
    // The NoTrack path means there is no track id, so seeks fall back to relative ones.
    if (m_trackId == noTrack)
        m_trackId.clear();
    Track track = trackFromMetadata(m_metadata);
    const QUrl artUrl(stringValue(m_metadata.value(u"mpris:artUrl"_s)), QUrl::StrictMode);
    // Art is reloaded only when the URL changes. StrictMode makes malformed URLs invalid, and an
    // invalid or empty URL cancels any load.
    if (artUrl != m_artUrl) {
        m_artUrl = artUrl;
        m_artwork = QImage();
        if (artUrl.isValid() && !artUrl.isEmpty())
            m_artLoader.load(artUrl);
        else
            m_artLoader.cancel();
    }
    // Holds the previous image for an unchanged URL, and a null image while a new load runs.
    track.artwork = m_artwork;

    // Anything but "Paused" and "Stopped" counts as playing.
    setPlaybackState(m_status == u"Paused" ? PlaybackState::Paused : PlaybackState::Playing);
    const std::optional<Track> before = currentTrack();
    setCurrentTrack(track);
    // notifyChange() is called explicitly when the new track compares equal to the previous one,
    // but its album, duration or artwork differ.
    if (before && *before == track &&
        (before->albumName != track.albumName || before->duration != track.duration ||
         before->artwork.cacheKey() != track.artwork.cacheKey()))
        notifyChange();
}

void MprisPlayer::takeArtwork(const QUrl &url, const QImage &image)
{
    // Images for a URL that is no longer current are dropped.
    if (url != m_artUrl)
        return;
    m_artwork = image;
    std::optional<Track> track = currentTrack();
    // A null image from a failed load leaves the track as it is.
    if (!track || image.isNull())
        return;
    track->artwork = image;
    setCurrentTrack(track);
    notifyChange();
}

void MprisPlayer::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    BasePlayer::setVolume(volume);
    // Sent as a fraction of 1: a volume of 75 goes out as 0.75.
    call(propertiesInterface, u"Set"_s,
         {QString(kPlayerInterface), u"Volume"_s, QVariant::fromValue(QDBusVariant(volume / 100.0))});
}

void MprisPlayer::setPlayerPosition(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const std::optional<Track> track = currentTrack();
    seconds = std::max(0.0, seconds);
    // The target is clamped to 0 to duration, e.g. 400 s on a 300 s track gives 300 s. A track
    // with no known duration is clamped only at 0.
    if (track && track->duration > 0)
        seconds = std::min(seconds, track->duration);
    const double before = playerPosition();
    BasePlayer::setPlayerPosition(seconds);
    // Converted to microseconds, so 90.5 s becomes 90500000.
    const auto target = qint64(std::llround(seconds * microseconds));
    if (!m_trackId.isEmpty()) {
        call(kPlayerInterface, u"SetPosition"_s, {QVariant::fromValue(QDBusObjectPath(m_trackId)), target});
    } else {
        // Without a track id only a relative seek is possible.
        call(kPlayerInterface, u"Seek"_s, {qint64(target - std::llround(before * microseconds))});
    }
}

void MprisPlayer::playpause()
{
    call(kPlayerInterface, u"PlayPause"_s, {});
}

void MprisPlayer::next()
{
    // Next and Previous are sent only while isRunning() holds.
    if (isRunning())
        call(kPlayerInterface, u"Next"_s, {});
}

void MprisPlayer::previous()
{
    if (isRunning())
        call(kPlayerInterface, u"Previous"_s, {});
}

void MprisPlayer::poll()
{
    // A player slow to answer is not asked again until it has.
    if (!m_running || m_pollsPending > 0)
        return;
    // One per Get below. Each reply counts down, so notifyPoll() fires once both have answered,
    // whether or not they succeeded.
    m_pollsPending = 2;
    auto answered = [this] {
        if (--m_pollsPending == 0)
            notifyPoll();
    };
    call(propertiesInterface, u"Get"_s, {QString(kPlayerInterface), u"Position"_s},
         [this, answered](const QDBusMessage &reply) {
             if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                 // Position is in microseconds; a negative value is clamped to 0 seconds.
                 if (const std::optional<double> position = numberValue(unwrapped(reply.arguments().constFirst())))
                     BasePlayer::setPlayerPosition(std::max(0.0, *position / microseconds));
             }
             answered();
         });
    call(propertiesInterface, u"Get"_s, {QString(kPlayerInterface), u"Volume"_s},
         [this, answered](const QDBusMessage &reply) {
             if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                 apply({{u"Volume"_s, unwrapped(reply.arguments().constFirst())}});
             answered();
         });
}

} // namespace lumadeck
