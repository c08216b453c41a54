#pragma once

#include "platform/LocationSource.h"

#include <QDBusConnection>
#include <QTimer>

class QDBusMessage;

namespace lumadeck {

// One fix at city accuracy from GeoClue2 on the system bus
// (https://www.freedesktop.org/software/geoclue/docs/): a client from the
// manager, our desktop id and the accuracy set, Start, the first
// LocationUpdated read, Stop. Gives up after the time-out. Every call is
// asynchronous.
class GeoClueLocation final : public LocationSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeoClueLocation)

public:
    static constexpr int kTimeoutMs = 5000;
    // GClueAccuracyLevel: GCLUE_ACCURACY_LEVEL_CITY.
    static constexpr uint kCityAccuracy = 4;

    explicit GeoClueLocation(const QDBusConnection &bus = QDBusConnection::systemBus(),
                             const QString &desktopId = QStringLiteral("org.pelmora.Lumadeck"),
                             QObject *parent = nullptr);
    ~GeoClueLocation() override;

    void request() override;

private Q_SLOTS:
    void onLocationUpdated(const QDBusMessage &message);

private:
    void call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments,
              std::function<void(const QDBusMessage &)> onReply);
    void setProperty(const QString &name, const QVariant &value, std::function<void()> next);
    void finish(std::optional<Coordinates> coordinates, const QString &reason = QString());

    QDBusConnection m_bus;
    QString m_desktopId;
    QString m_client;
    QTimer m_timeout;
    bool m_busy = false;
    quint64 m_generation = 0;
};

} // namespace lumadeck
