#pragma once

#include <QString>

namespace lumadeck {

// Label texts of the preference panes.

// A sensitivity from 0 to 1 as a whole percentage, truncated toward zero:
// 0.25 gives "25%", 0.999 gives "99%".
QString percentageText(double value);

// A duration in seconds in the shortest text that reads back as the same
// double, always with a decimal point or an exponent, followed by "s":
// 0.2 gives "0.2s", 1 gives "1.0s", 1e-05 gives "1e-05s".
QString durationText(double seconds);

} // namespace lumadeck
