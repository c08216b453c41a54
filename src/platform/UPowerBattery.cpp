/*
 * Reads the battery from the UPower daemon over D-Bus, with every call asynchronous. open() lists
 * the devices, and chooseBattery() asks all of them for their properties and picks the first
 * present battery that powers the system. It then subscribes to property changes, and fetchAll()
 * loads three property maps: the chosen battery, the display device and the daemon.
 * onPropertiesChanged() keeps those maps current, and status() builds the figures from them on
 * demand. Only the health comes from sysfs, read on the sampling thread by readCondition().
 */
#include "platform/UPowerBattery.h"

#include "platform/PowerSupplyDirectory.h"
#include "platform/SamplingThread.h"
#include "platform/StatsLog.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QMetaObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {

const QString service = u"org.freedesktop.UPower"_s;
const QString daemonPath = u"/org/freedesktop/UPower"_s;
const QString displayPath = u"/org/freedesktop/UPower/devices/DisplayDevice"_s;
const QString daemonInterface = u"org.freedesktop.UPower"_s;
const QString deviceInterface = u"org.freedesktop.UPower.Device"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

// Device kinds and states of the UPower interface.
constexpr qint64 kindBattery = 2;
constexpr qint64 stateCharging = 1;
constexpr qint64 stateDischarging = 2;
constexpr qint64 stateEmpty = 3;
constexpr qint64 statePendingDischarge = 6;

// Values are taken only with a type that fits; anything else a service
// sends counts as missing.
std::optional<double> realValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // NaN and infinities also count as missing, so the clamps and comparisons in status() only
        // see real numbers.
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<qint64> wholeValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: return value.toLongLong();
    // Values beyond the range of qint64 are capped at its maximum rather than wrapping to a
    // negative.
    case QMetaType::ULongLong: return qint64(qMin<qulonglong>(value.toULongLong(), qulonglong(LLONG_MAX)));
    default: return std::nullopt;
    }
}

std::optional<bool> boolValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // Only a true boolean counts; an integer 0 or 1 reads as missing.
    if (value.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<QVariantMap> propertiesOf(const QDBusMessage &reply)
{
    // An error reply or any other signature gives no map; otherwise the single a{sv} argument is
    // unpacked.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"a{sv}")
        return std::nullopt;
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

} // namespace

// m_sysfs serves only the health attribute that readCondition() reads.
UPowerBattery::UPowerBattery(SamplingThread *thread, const QDBusConnection &bus, const QString &sysfsRoot,
                             QObject *parent)
    : Battery(parent)
    , m_bus(bus)
    , m_thread(thread)
    , m_sysfs(std::make_shared<PowerSupplyDirectory>(sysfsRoot))
{}

UPowerBattery::~UPowerBattery() = default;

void UPowerBattery::call(const QString &path, const QString &interface, const QString &method,
                         const QVariantList &arguments, Reply onReply)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // The watcher belongs to this object and is freed after its answer; onReply receives a reply
    // or an error message alike, so each callback checks the type itself.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [onReply = std::move(onReply)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                onReply(finished->reply());
            });
}

void UPowerBattery::open()
{
    if (m_open || m_opening)
        return;
    m_opening = true;
    // Without a bus the failure still goes through the event loop, so opened() never fires from
    // inside open(), just as on the bus path.
    if (!m_bus.isConnected()) {
        QMetaObject::invokeMethod(
            this, [this] { finishOpen(false); }, Qt::QueuedConnection);
        return;
    }
    call(daemonPath, daemonInterface, u"EnumerateDevices"_s, {}, [this](const QDBusMessage &reply) {
        // EnumerateDevices must answer with a list of object paths; anything else fails the open.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"ao") {
            qCDebug(lcStats, "UPower does not list devices: %s", qPrintable(reply.errorMessage()));
            finishOpen(false);
            return;
        }
        QStringList paths;
        const auto objects = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst());
        for (const QDBusObjectPath &object : objects)
            paths.append(object.path());
        chooseBattery(paths);
    });
}

void UPowerBattery::chooseBattery(const QStringList &paths)
{
    // With no devices at all there is nothing to choose.
    if (paths.isEmpty()) {
        finishOpen(false);
        return;
    }
    // Ask for all devices at once; pick in the order UPower listed them.
    struct Survey {
        QList<std::optional<QVariantMap>> devices;
        qsizetype pending = 0;
    };
    auto survey = std::make_shared<Survey>();
    survey->devices.resize(paths.size());
    survey->pending = paths.size();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        call(paths[i], propertiesInterface, u"GetAll"_s, {deviceInterface},
             [this, survey, paths, i](const QDBusMessage &reply) {
                 // A failed or malformed reply is kept as empty and skipped below.
                 survey->devices[i] = propertiesOf(reply);
                 if (--survey->pending > 0)
                     return;
                 for (qsizetype d = 0; d < paths.size(); ++d) {
                     const std::optional<QVariantMap> &device = survey->devices[d];
                     if (!device || wholeValue(*device, u"Type"_s) != kindBattery)
                         continue;
                     // A device that says it does not power the system, or is absent, is skipped;
                     // a missing flag counts as true.
                     if (!boolValue(*device, u"PowerSupply"_s).value_or(true) ||
                         !boolValue(*device, u"IsPresent"_s).value_or(true))
                         continue;
                     m_batteryPath = paths[d];
                     m_battery = *device;
                     break;
                 }
                 // Every device answered and none qualified.
                 if (m_batteryPath.isEmpty()) {
                     finishOpen(false);
                     return;
                 }
                 // The subscription is made before the first fetch; changes that arrive while
                 // opening are merged into the maps but not announced, since m_open is still
                 // false.
                 for (const QString &path : {m_batteryPath, displayPath, daemonPath}) {
                     m_bus.connect(service, path, propertiesInterface, u"PropertiesChanged"_s, this,
                                   SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
                 }
                 // The open completes with the fetched maps; the health reading follows, and when
                 // it differs it brings its own changed().
                 fetchAll([this] {
                     finishOpen(true);
                     readCondition();
                 });
             });
    }
}

void UPowerBattery::fetchAll(std::function<void()> done)
{
    // Counts down the three answers; done runs once, after the last, whether each read succeeded
    // or not.
    auto pending = std::make_shared<int>(3);
    auto finished = [pending, done = std::move(done)] {
        if (--*pending > 0)
            return;
        done();
    };
    // A failed read keeps what was known before.
    call(m_batteryPath, propertiesInterface, u"GetAll"_s, {deviceInterface},
         [this, finished](const QDBusMessage &reply) {
             if (std::optional<QVariantMap> properties = propertiesOf(reply))
                 m_battery = std::move(*properties);
             finished();
         });
    call(displayPath, propertiesInterface, u"GetAll"_s, {deviceInterface}, [this, finished](const QDBusMessage &reply) {
        if (std::optional<QVariantMap> properties = propertiesOf(reply))
            m_display = std::move(*properties);
        finished();
    });
    call(daemonPath, propertiesInterface, u"GetAll"_s, {daemonInterface}, [this, finished](const QDBusMessage &reply) {
        if (std::optional<QVariantMap> properties = propertiesOf(reply))
            m_daemon = std::move(*properties);
        finished();
    });
}

void UPowerBattery::finishOpen(bool success)
{
    m_opening = false;
    m_open = success;
    Q_EMIT opened(success);
    if (success)
        Q_EMIT changed();
}

// Only the health is re-read; UPower's figures arrive through PropertiesChanged.
void UPowerBattery::refresh()
{
    if (m_open)
        readCondition();
}

void UPowerBattery::onPropertiesChanged(const QString &interface, const QVariantMap &changedProperties,
                                        const QStringList &invalidated, const QDBusMessage &message)
{
    QVariantMap *target = nullptr;
    // The sender's path and interface choose which map to update; signals for any other object or
    // interface are dropped.
    if (message.path() == m_batteryPath && interface == deviceInterface)
        target = &m_battery;
    else if (message.path() == displayPath && interface == deviceInterface)
        target = &m_display;
    else if (message.path() == daemonPath && interface == daemonInterface)
        target = &m_daemon;
    if (!target)
        return;
    // Changed values are merged in; invalidated ones are removed and so read as missing in
    // status().
    for (auto it = changedProperties.cbegin(); it != changedProperties.cend(); ++it)
        target->insert(it.key(), it.value());
    for (const QString &name : invalidated)
        target->remove(name);
    if (m_open)
        Q_EMIT changed();
}

void UPowerBattery::readCondition()
{
    // A read under way answers this request too.
    if (m_readingCondition)
        return;
    // NativePath is the supply's folder name ("BAT0"); anything that is not
    // a plain name is not looked up.
    const QString nativePath = m_battery.value(u"NativePath"_s).toString();
    // This takes the last path component: a NativePath of /sys/class/power_supply/BAT0 gives BAT0,
    // and a plain BAT0 stays itself.
    const QString name = nativePath.section(u'/', -1);
    // An empty name, or one such as . or .., clears the condition without any read.
    if (name.isEmpty() || name.startsWith(u'.')) {
        m_condition.reset();
        return;
    }
    m_readingCondition = true;
    m_thread->run(
        this,
        [sysfs = m_sysfs, name = name.toUtf8()] {
            std::optional<QString> condition;
            const std::optional<QByteArray> health = sysfs->text(name, "health");
            if (health && !health->isEmpty())
                condition = QString::fromUtf8(*health);
            return condition;
        },
        [this](std::optional<QString> condition) {
            m_readingCondition = false;
            // An unchanged health emits nothing.
            if (condition == m_condition)
                return;
            m_condition = std::move(condition);
            if (m_open)
                Q_EMIT changed();
        });
}

BatteryStatus UPowerBattery::status() const
{
    BatteryStatus status;
    if (!m_open)
        return status;
    // The display device's figures are used when it is present and of battery type; otherwise
    // those of the chosen battery are used.
    const bool displayUsable =
        boolValue(m_display, u"IsPresent"_s).value_or(false) && wholeValue(m_display, u"Type"_s) == kindBattery;
    const QVariantMap &live = displayUsable ? m_display : m_battery;

    if (const std::optional<double> percentage = realValue(live, u"Percentage"_s))
        status.charge = qBound(0.0, *percentage, 100.0);
    const std::optional<qint64> state = wholeValue(live, u"State"_s);
    status.charging = state == stateCharging;
    // The daemon's OnBattery decides when it is a boolean; otherwise any state but discharging,
    // empty and pending-discharge counts as plugged in.
    if (const std::optional<bool> onBattery = boolValue(m_daemon, u"OnBattery"_s))
        status.acPowered = !*onBattery;
    else
        status.acPowered = state != stateDischarging && state != stateEmpty && state != statePendingDischarge;
    const std::optional<qint64> toEmpty = wholeValue(live, u"TimeToEmpty"_s);
    const std::optional<qint64> toFull = wholeValue(live, u"TimeToFull"_s);
    // Seconds become whole minutes, so 5430 s gives 90; a negative value counts as 0, and with
    // neither present both stay at their defaults.
    if (toEmpty || toFull) {
        status.minutesToEmpty = qMax<qint64>(0, toEmpty.value_or(0)) / 60;
        status.minutesToFull = qMax<qint64>(0, toFull.value_or(0)) / 60;
    }
    // Only the size of the rate is kept, whichever way the charge flows.
    if (const std::optional<double> rate = realValue(live, u"EnergyRate"_s))
        status.energyRate = std::abs(*rate);

    if (const std::optional<qint64> cycles = wholeValue(m_battery, u"ChargeCycles"_s); cycles && *cycles >= 0)
        status.cycleCount = cycles;
    const std::optional<double> full = realValue(m_battery, u"EnergyFull"_s);
    const std::optional<double> design = realValue(m_battery, u"EnergyFullDesign"_s);
    const std::optional<double> capacity = realValue(m_battery, u"Capacity"_s);
    // Watt-hours to whole milliwatt-hours.
    if (full && design && *full > 0 && *design > 0 && *full < 1e12 && *design < 1e12) {
        status.maxCapacity = qRound64(*full * 1000);
        status.designCapacity = qRound64(*design * 1000);
    } else if (capacity && *capacity > 0 && *capacity < 1e12) {
        // Without energies, the Capacity percentage is scaled against 10000 so the ratio survives:
        // 87.5 gives 8750 of 10000.
        status.maxCapacity = qRound64(*capacity * 100);
        status.designCapacity = 10000;
    }
    // The health from sysfs is empty until readCondition() has found one.
    status.condition = m_condition;
    return status;
}

} // namespace lumadeck
