/*
 * Puts UPowerBattery and SysfsBattery behind one Battery. open() asks UPower first and asks the
 * sysfs reader only when UPower fails; the first that opens becomes m_active, and status(),
 * refresh() and changed() all go through it.
 */
#include "platform/SystemBattery.h"

#include "platform/SysfsBattery.h"
#include "platform/UPowerBattery.h"

namespace lumadeck {

SystemBattery::SystemBattery(SamplingThread *thread, const QDBusConnection &bus, const QString &sysfsRoot,
                             QObject *parent)
    : Battery(parent)
    , m_upower(new UPowerBattery(thread, bus, sysfsRoot, this))
    , m_sysfs(new SysfsBattery(thread, sysfsRoot, this))
{
    // Both sources stay connected, but their changes are passed on only from the active one.
    for (Battery *source : {static_cast<Battery *>(m_upower), static_cast<Battery *>(m_sysfs)}) {
        connect(source, &Battery::changed, this, [this, source] {
            if (source == m_active)
                Q_EMIT changed();
        });
    }
}

void SystemBattery::open()
{
    if (m_active || m_opening)
        return;
    m_opening = true;
    tryNext(m_upower, m_sysfs);
}

void SystemBattery::tryNext(Battery *source, Battery *next)
{
    // Single-shot, so each attempt answers opened() once, and a later open of the same source adds
    // no second handler.
    connect(
        source, &Battery::opened, this,
        [this, source, next](bool success) {
            if (success) {
                m_active = source;
                m_opening = false;
                // The source's own changed() follows and is passed on.
                Q_EMIT opened(true);
            } else if (next) {
                // A null next makes the sysfs attempt the last one.
                tryNext(next, nullptr);
            } else {
                m_opening = false;
                Q_EMIT opened(false);
            }
        },
        Qt::SingleShotConnection);
    source->open();
}

BatteryStatus SystemBattery::status() const
{
    return m_active ? m_active->status() : BatteryStatus{};
}

void SystemBattery::refresh()
{
    if (m_active)
        m_active->refresh();
}

} // namespace lumadeck
