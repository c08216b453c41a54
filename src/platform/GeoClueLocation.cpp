/*
 * Gets one position fix from GeoClue2 through a chain of asynchronous calls. request() starts the
 * time-out and asks the manager for a client, subscribing to that client's LocationUpdated signal.
 * It then sets DesktopId, then RequestedAccuracyLevel, then calls Start, with each step issued
 * from the previous step's reply. onLocationUpdated reads the new location object and hands the
 * result to finish(). finish() is the single exit: it clears m_busy, stops the timer, raises
 * m_generation, sends Stop and emits exactly one signal. call() drops replies that belong to an
 * ended request and turns any error reply into failure.
 */
#include "platform/GeoClueLocation.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <cmath>

namespace lumadeck {

namespace {

const QString kService = QStringLiteral("org.freedesktop.GeoClue2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

bool isValidCoordinates(const Coordinates &c)
{
    // std::isfinite excludes NaN, for which the range checks alone would compare false and let it
    // through.
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::abs(c.latitude) <= 90 &&
           std::abs(c.longitude) <= 180;
}

GeoClueLocation::GeoClueLocation(const QDBusConnection &bus, const QString &desktopId, QObject *parent)
    : LocationSource(parent)
    , m_bus(bus)
    , m_desktopId(desktopId)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(std::nullopt, tr("no position within 5 s")); });
}

GeoClueLocation::~GeoClueLocation()
{
    // The reply is not awaited; the object is going away.
    if (!m_client.isEmpty())
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_client, kClient, QStringLiteral("Stop")));
}

void GeoClueLocation::call(const QString &path, const QString &interface, const QString &method,
                           const QVariantList &arguments, std::function<void(const QDBusMessage &)> onReply)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    // Each call carries its own kTimeoutMs limit. If that limit passes, an error reply arrives and
    // ends the request through finish().
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kTimeoutMs), this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, onReply = std::move(onReply)] {
                watcher->deleteLater();
                // finish() raises m_generation, so replies sent before it, or during an earlier
                // request, fall here.
                if (generation != m_generation || !m_busy)
                    return; // an answer to a request that already ended
                const QDBusMessage reply = watcher->reply();
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    // Some errors carry only a name, so the name stands in when the message text
                    // is empty.
                    finish(std::nullopt, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
                    return;
                }
                onReply(reply);
            });
}

void GeoClueLocation::setProperty(const QString &name, const QVariant &value, std::function<void()> next)
{
    // Properties.Set needs the value as a D-Bus variant. next() runs only if the Set succeeded,
    // since errors are caught in call().
    call(m_client, kProperties, QStringLiteral("Set"), {kClient, name, QVariant::fromValue(QDBusVariant(value))},
         [next = std::move(next)](const QDBusMessage &) { next(); });
}

void GeoClueLocation::request()
{
    if (m_busy)
        return; // the fix under way answers this request too
    m_busy = true;
    // Tags every call of this request so late replies from earlier ones are ignored.
    ++m_generation;
    m_timeout.start();
    call(kManagerPath, kManager, QStringLiteral("GetClient"), {}, [this](const QDBusMessage &reply) {
        // A reply without an object path gives an empty string here.
        const QString client = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (client.isEmpty()) {
            finish(std::nullopt, tr("GeoClue gave no client"));
            return;
        }
        // The subscription is moved only when the client path changes. Unsubscribing from the old
        // one first keeps updates from arriving through two connections.
        if (client != m_client) {
            if (!m_client.isEmpty())
                m_bus.disconnect(kService, m_client, kClient, QStringLiteral("LocationUpdated"), this,
                                 SLOT(onLocationUpdated(QDBusMessage)));
            m_client = client;
            m_bus.connect(kService, m_client, kClient, QStringLiteral("LocationUpdated"), this,
                          SLOT(onLocationUpdated(QDBusMessage)));
        }
        setProperty(QStringLiteral("DesktopId"), m_desktopId, [this] {
            setProperty(QStringLiteral("RequestedAccuracyLevel"), kCityAccuracy,
                        [this] { call(m_client, kClient, QStringLiteral("Start"), {}, [](const QDBusMessage &) {}); });
        });
    });
}

void GeoClueLocation::onLocationUpdated(const QDBusMessage &message)
{
    if (!m_busy)
        return;
    // The second argument is the path of the new location object.
    const QString location = message.arguments().value(1).value<QDBusObjectPath>().path();
    // "/" is the empty object path, meaning no location yet.
    if (location.isEmpty() || location == QLatin1String("/"))
        return;
    call(location, kProperties, QStringLiteral("GetAll"), {kLocation}, [this](const QDBusMessage &reply) {
        const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        bool latOk = false;
        bool lonOk = false;
        const Coordinates coordinates{properties.value(QStringLiteral("Latitude")).toDouble(&latOk),
                                      properties.value(QStringLiteral("Longitude")).toDouble(&lonOk)};
        if (!latOk || !lonOk || !isValidCoordinates(coordinates))
            finish(std::nullopt, tr("GeoClue gave an unusable position"));
        else
            finish(coordinates);
    });
}

void GeoClueLocation::finish(std::optional<Coordinates> coordinates, const QString &reason)
{
    if (!m_busy)
        return;
    m_busy = false;
    m_timeout.stop();
    // Raising the generation here makes any reply still in flight, such as Start or a GetAll,
    // return early in call().
    ++m_generation;
    // One fix is all night mode needs; the client stops until the next request.
    if (!m_client.isEmpty())
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_client, kClient, QStringLiteral("Stop")));
    if (coordinates)
        Q_EMIT located(*coordinates);
    else
        Q_EMIT failed(reason);
}

} // namespace lumadeck
