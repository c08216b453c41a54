/*
 * Two brightness backends share the 0..1 level scale and report reads through levelRead().
 * SysfsBacklight reads each backlight's brightness and max_brightness files under the sysfs root,
 * and asks logind on the system bus to set them; a refused call is logged and sent through
 * failed(). GammaDimming forwards levels to a GammaController and never goes below its minimum.
 */
#include "platform/Brightness.h"

#include "platform/GammaController.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcBrightness, "lumadeck.brightness")

namespace lumadeck {

SysfsBacklight::SysfsBacklight(const QString &sysfsRoot, const QDBusConnection &systemBus, QObject *parent)
    : BrightnessBackend(parent)
    , m_folder(sysfsRoot + QStringLiteral("/class/backlight"))
    , m_bus(systemBus)
{
    // The device list is fixed here, sorted by name, and keeps only entries whose max_brightness
    // is a positive number. A backlight that appears later is not seen until a new object is made.
    const QStringList entries = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &device : entries) {
        if (readNumber(device, "max_brightness") > 0)
            m_devices << device;
    }
}

// Returns -1 for a file that cannot be opened or does not hold a number, so callers treat any
// negative value as unreadable. Only the first 32 bytes are read, and the trailing newline is
// trimmed.
qint64 SysfsBacklight::readNumber(const QString &device, const char *attribute) const
{
    // Backlight attributes are plain kernel numbers, answered at once.
    QFile file(m_folder + QLatin1Char('/') + device + QLatin1Char('/') + QLatin1String(attribute));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 value = file.read(32).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

void SysfsBacklight::read()
{
    double level = -1;
    for (const QString &device : std::as_const(m_devices)) {
        const qint64 max = readNumber(device, "max_brightness");
        const qint64 now = readNumber(device, "brightness");
        // Each readable device overwrites level, so the last readable one in name order decides.
        // For example, brightness 120 of max 240 gives 0.5.
        if (max > 0 && now >= 0)
            level = std::clamp(double(now) / double(max), 0.0, 1.0);
    }
    // Nothing is emitted when no device could be read, so listeners keep the last level they had.
    if (level >= 0)
        Q_EMIT levelRead(level);
}

void SysfsBacklight::set(double level)
{
    // NaN or infinity would make lround meaningless, so such a level is ignored rather than
    // clamped.
    if (!std::isfinite(level))
        return;
    level = std::clamp(level, 0.0, 1.0);
    for (const QString &device : std::as_const(m_devices)) {
        const qint64 max = readNumber(device, "max_brightness");
        if (max <= 0)
            continue;
        // max_brightness is read again for each call and the level is scaled to it. For example,
        // 0.5 on a device with max 937 asks for lround(468.5) = 469.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1/session/auto"),
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetBrightness"));
        call.setArguments({QStringLiteral("backlight"), device, uint(std::lround(level * double(max)))});
        // Each device gets its own asynchronous call and watcher, parented to this object, so a
        // reply still pending when the object goes is dropped with it.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, device] {
            // deleteLater keeps the watcher alive until this handler returns, so its reply can
            // still be read below.
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            if (reply.type() == QDBusMessage::ErrorMessage) {
                const QString message =
                    tr("The brightness of %1 could not be set: %2").arg(device, reply.errorMessage());
                qCWarning(lcBrightness).noquote() << message;
                Q_EMIT failed(message);
            }
        });
    }
}

GammaDimming::GammaDimming(GammaController *gamma, QObject *parent)
    : BrightnessBackend(parent)
    , m_gamma(gamma)
{}

bool GammaDimming::isAvailable() const
{
    // A null controller makes this backend unavailable and turns read and set into no-ops.
    return m_gamma && m_gamma->isAvailable();
}

void GammaDimming::read()
{
    if (m_gamma)
        Q_EMIT levelRead(m_gamma->brightnessLevel());
}

void GammaDimming::set(double level)
{
    // A level under kMinimumPercent, 15%, is raised to 0.15, so the picture never goes dark enough
    // to be unreadable.
    if (m_gamma)
        m_gamma->setGammaBrightness(std::max(level, kMinimumPercent / 100.0));
}

} // namespace lumadeck
