#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace lumadeck {

// The machine's power draw through its system power source.
struct PowerStatus {
    // Power in watts, never negative (charging and discharging alike).
    double watts = 0;
    // "Voltage" in millivolts, when the supply reports one.
    std::optional<qint64> voltage;
    // "Amperage" in milliamperes, negative while the battery discharges;
    // when the supply reports one or it follows from power and voltage.
    std::optional<qint64> amperage;
    // The supply the figures come from, for diagnostics ("BAT0").
    QString supply;
};

// Source of the power pane's figures. Reading them may wait on hardware, so
// a reading is asked for and arrives later; nothing blocks the caller's
// thread.
class PowerSource : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerSource)

public:
    using QObject::QObject;
    ~PowerSource() override = default;

    // Asks for a reading; sampled() follows from the event loop, never from
    // within this call. A request while one is under way is answered by
    // that one.
    virtual void sample() = 0;

Q_SIGNALS:
    // The current draw; empty when no power supply reports one (a desktop
    // without a battery), and the pane then takes no sample.
    void sampled(const std::optional<lumadeck::PowerStatus> &status);
};

} // namespace lumadeck
