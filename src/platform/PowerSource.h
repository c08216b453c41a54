#pragma once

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

// Source of the power pane's figures.
class PowerSource
{
public:
    virtual ~PowerSource() = default;

    // The current draw; empty when no power supply reports one (a desktop
    // without a battery), and the pane then takes no sample.
    virtual std::optional<PowerStatus> powerStatus() = 0;
};

} // namespace lumadeck
