/*
 * Finds and reads the system battery under the kernel's power supply class. open() runs
 * findBattery() and a first read() as one job through the sampling thread, and its callback stores
 * the supply name and figures; refresh() then re-reads that one supply the same way. Both static
 * functions work on the PowerSupplyDirectory that each job captures as a shared pointer, so the
 * jobs read no members of this object. The m_opening and m_refreshing flags keep at most one job
 * of each kind under way.
 */
#include "platform/SysfsBattery.h"

#include "platform/PowerSupplyDirectory.h"
#include "platform/ProcText.h"
#include "platform/SamplingThread.h"

#include <cmath>

namespace lumadeck {

namespace {

// Supplies that feed the machine from outside: the type Mains, or any type starting with USB.
bool isExternalSupply(const QByteArray &type)
{
    return type == "Mains" || type.startsWith("USB");
}

} // namespace

SysfsBattery::SysfsBattery(SamplingThread *thread, const QString &sysfsRoot, QObject *parent)
    : Battery(parent)
    , m_thread(thread)
    , m_directory(std::make_shared<PowerSupplyDirectory>(sysfsRoot))
{}

SysfsBattery::~SysfsBattery() = default;

QByteArray SysfsBattery::findBattery(PowerSupplyDirectory &directory)
{
    const QList<PowerSupplyDirectory::Supply> supplies = directory.supplies();
    for (const PowerSupplyDirectory::Supply &supply : supplies) {
        if (!supply.isBattery())
            continue;
        // A missing present attribute does not compare equal to 0, so a battery whose driver lacks
        // it is still taken.
        if (directory.number(supply.name, "present") == 0)
            continue;
        // Likewise a missing scope keeps the supply; only an explicit Device scope skips it.
        if (directory.text(supply.name, "scope") == QByteArrayLiteral("Device"))
            continue;
        return supply.name;
    }
    return {};
}

void SysfsBattery::open()
{
    // An open that is already done or under way is not started again.
    if (isOpen() || m_opening)
        return;
    m_opening = true;
    struct Found {
        QByteArray name;
        BatteryStatus status;
    };
    m_thread->run(
        this,
        [directory = m_directory] {
            // The status is read only when a battery was found; otherwise it stays
            // default-constructed.
            Found found{findBattery(*directory), {}};
            if (!found.name.isEmpty())
                found.status = read(*directory, found.name);
            return found;
        },
        [this](Found found) {
            // Cleared first so that a failed open can be tried again; isOpen() follows m_name,
            // which stays empty on failure.
            m_opening = false;
            m_name = found.name;
            m_status = found.status;
            const bool ok = !m_name.isEmpty();
            // opened() reports both outcomes; changed() follows only when there are figures to
            // show.
            Q_EMIT opened(ok);
            if (ok)
                Q_EMIT changed();
        });
}

void SysfsBattery::refresh()
{
    // There is nothing to refresh before a battery was found.
    if (m_name.isEmpty() || m_refreshing)
        return;
    m_refreshing = true;
    m_thread->run(
        this, [directory = m_directory, name = m_name] { return read(*directory, name); },
        [this](BatteryStatus status) {
            m_refreshing = false;
            m_status = status;
            Q_EMIT changed();
        });
}

BatteryStatus SysfsBattery::read(PowerSupplyDirectory &directory, const QByteArray &name)
{
    const auto number = [&](const char *attribute) { return directory.number(name, attribute); };
    BatteryStatus status;

    // The draw is read once: power_now (µW) where the driver has it, else
    // voltage_now (µV) x current_now (µA). current_now is also the rate of a
    // charge-based gauge.
    const std::optional<qint64> power = number("power_now");
    std::optional<qint64> current;
    std::optional<double> voltageTimesCurrent;
    if (!power) {
        const std::optional<qint64> voltage = number("voltage_now");
        current = number("current_now");
        if (voltage && current)
            voltageTimesCurrent = std::abs(double(*voltage) * double(*current));
    }

    // Energy in µWh where the gauge reports it, else charge in µAh; the two
    // are never mixed.
    std::optional<qint64> now = number("energy_now");
    std::optional<qint64> full = number("energy_full");
    std::optional<qint64> design = number("energy_full_design");
    // The rate starts as power_now in µW, which matches the energy units.
    std::optional<qint64> rate = power;
    if (!now && !full) {
        now = number("charge_now");
        full = number("charge_full");
        design = number("charge_full_design");
        // A charge gauge needs its rate in µA: current_now is read here when power_now existed and
        // it was skipped above, or reused when it was already read.
        rate = power ? number("current_now") : current;
    } else if (!rate && voltageTimesCurrent) {
        // An energy gauge without power_now: µV x µA is in 1e-12 W, so dividing by 1e6 gives µW;
        // 12,000,000 µV x 1,500,000 µA gives 18,000,000 µW, that is 18 W.
        rate = proctext::roundedInt64(*voltageTimesCurrent / 1e6);
    }
    // Signs differ between drivers; only the size counts here.
    for (std::optional<qint64> *value : {&now, &full, &design, &rate}) {
        if (*value)
            **value = **value < 0 ? -**value : **value;
    }

    // The driver's own percentage wins, clamped to 0-100; otherwise now over full, so 30,000,000
    // of 60,000,000 µWh gives 50.
    if (const std::optional<qint64> capacity = number("capacity"))
        status.charge = double(qBound(qint64(0), *capacity, qint64(100)));
    else if (now && full && *full > 0)
        status.charge = qBound(0.0, double(*now) * 100.0 / double(*full), 100.0);

    if (const std::optional<qint64> cycles = number("cycle_count"); cycles && *cycles >= 0)
        status.cycleCount = cycles;
    // Both capacities are set together or not at all; dividing by 1000 turns µWh into mWh (or µAh
    // into mAh), so 57,000,000 µWh becomes 57000.
    if (full && design && *full > 0 && *design > 0) {
        status.maxCapacity = *full / 1000;
        status.designCapacity = *design / 1000;
    }

    const QByteArray state = directory.text(name, "status").value_or(QByteArray());
    // A missing status reads as empty, so it counts as neither charging nor discharging.
    status.charging = state == "Charging";
    bool sawExternal = false;
    bool externalOnline = false;
    // Any external supply that is online means mains power; only when the tree has no such supply
    // does the battery's own status decide, and then anything but Discharging counts as plugged
    // in.
    const QList<PowerSupplyDirectory::Supply> supplies = directory.supplies();
    for (const PowerSupplyDirectory::Supply &supply : supplies) {
        if (!isExternalSupply(supply.type))
            continue;
        sawExternal = true;
        externalOnline = externalOnline || directory.number(supply.name, "online").value_or(0) > 0;
    }
    status.acPowered = sawExternal ? externalOnline : state != "Discharging";

    if (const std::optional<QByteArray> health = directory.text(name, "health"); health && !health->isEmpty())
        status.condition = QString::fromUtf8(*health);

    // The driver's own estimates where it has them; otherwise the time the
    // present rate needs, 0 (still estimating) without a rate.
    const std::optional<qint64> toEmpty = number("time_to_empty_now");
    const std::optional<qint64> toFull = number("time_to_full_now");
    if (toEmpty || toFull) {
        // Seconds become whole minutes; a negative estimate counts as 0, and a side the driver
        // lacks stays 0.
        status.minutesToEmpty = qMax<qint64>(0, toEmpty.value_or(0)) / 60;
        status.minutesToFull = qMax<qint64>(0, toFull.value_or(0)) / 60;
    } else {
        qint64 empty = 0;
        qint64 fill = 0;
        // Minutes at the present rate: 30,000,000 µWh now at 15,000,000 µW gives 120 to empty, and
        // with 60,000,000 full another 120 to full. Time to full stays 0 when now is already at or
        // above full.
        if (rate && *rate > 0 && now) {
            empty = proctext::roundedInt64(std::floor(double(*now) * 60.0 / double(*rate)));
            if (full && *full > *now)
                fill = proctext::roundedInt64(std::floor(double(*full - *now) * 60.0 / double(*rate)));
        }
        status.minutesToEmpty = empty;
        status.minutesToFull = fill;
    }

    // The rate is given in watts: µW over 1e6, or µV x µA over 1e12.
    if (power)
        status.energyRate = std::abs(double(*power)) / 1e6;
    else if (voltageTimesCurrent)
        status.energyRate = *voltageTimesCurrent / 1e12;
    return status;
}

} // namespace lumadeck
