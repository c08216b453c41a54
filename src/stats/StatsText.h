#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The texts the statistics panes show, kept apart from the widgets so each
// rule can be checked on its own.
namespace lumadeck::statstext {

// Shown in the address labels until the first lookup answers.
QString resolving();
// Shown in the address labels while the lookup is turned off.
QString lookupOff();

// The integer part of a percentage (truncated toward zero) and "%": 37.9
// gives "37%". Values that are not finite read as 0.
QString wholePercent(double percent);
// The shortest decimal text that reads back as the same double, with at least
// one decimal, and "%": 12.3 gives "12.3%", 5 gives "5.0%".
QString decimalPercent(double percent);
// part x 100 / whole in whole-number division, and "%"; empty when whole is 0.
std::optional<QString> ratioPercent(quint64 part, quint64 whole);

// The integer part of a power in watts and " W".
QString watts(double watts);
// |current| x |voltage| in watts, from millivolts and milliamperes.
double wattsFrom(double millivolts, double milliamperes);

// A byte count in 1024-based units: "512 bytes", "1000 KB", "1.5 MB",
// "2.25 GB"; kilobytes whole, megabytes with one decimal, larger units with
// two (trailing zeros dropped). Negative counts read as 0.
QString byteCount(double bytes);
// byteCount() of a rate and "/s".
QString rate(double bytesPerSecond);

// "AC Powered", "Charging" or "Discharging".
QString powerMode(bool acPowered, bool charging);
// The remaining-time text from the minutes to empty and to full: "Fully
// charged" or "Calculating..." while the estimate is below a minute,
// "Unknown" on AC power, else formatTime() of the relevant estimate.
QString remaining(bool acPowered, bool charging, qint64 minutesToEmpty, qint64 minutesToFull);
// "0 minutes", "1 minute", "45 minutes", "1 hour", "1 hour, 1 minute",
// "2 hours, 15 minutes". Negative counts read as 0.
QString formatTime(qint64 minutes);

} // namespace lumadeck::statstext
