#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace lumadeck {

// What the battery pane shows, as the system reports it. Every figure is
// optional: a missing one leaves its label as it is.
struct BatteryStatus {
    // Charge in percent of full charge.
    std::optional<double> charge;
    std::optional<qint64> cycleCount;
    // Full-charge and design capacity, in the same unit (mWh, or mAh for
    // batteries that only report charge), or a percentage against 10000
    // when only the share is known. maxCapacity * 100 / designCapacity is
    // the capacity share.
    std::optional<qint64> maxCapacity;
    std::optional<qint64> designCapacity;
    // On external power (whether or not the battery takes charge).
    bool acPowered = false;
    // The battery is taking charge.
    bool charging = false;
    // The battery's health as the system words it ("Good", "Overheat").
    std::optional<QString> condition;
    // Whole minutes until empty and until full; 0 while the system is still
    // estimating.
    std::optional<qint64> minutesToEmpty;
    std::optional<qint64> minutesToFull;
    // Power flowing in or out of the battery, in watts.
    std::optional<double> energyRate;
};

// The battery connection the battery pane holds for the life of the
// program. open() is asynchronous (the figures may come over the system
// bus): it answers once with opened(). A connection that failed to open
// means the machine has no battery and the pane stays off the page.
// Afterwards the figures are in status(), changed() says when they moved
// (the system pushes changes where it can), and refresh() asks for fresh
// ones. Everything runs on the thread that owns the object, and nothing
// blocks it.
class Battery : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Battery)

public:
    using QObject::QObject;
    ~Battery() override = default;

    // Starts opening; opened() follows, never from within this call.
    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    // The last known figures; all empty before the connection is open.
    virtual BatteryStatus status() const = 0;
    // Asks for fresh figures; changed() follows when they arrive.
    virtual void refresh() = 0;

Q_SIGNALS:
    void opened(bool success);
    void changed();
};

} // namespace lumadeck
