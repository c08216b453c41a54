#pragma once

#include <QString>

namespace lumadeck {

// The default value text of a graph: decimal, grouped, at most three
// fraction digits, no trailing zeros ("1,234.5").
QString decimalGraphText(double value);

// A byte count as graph labels write it: 1000-based units, whole kilobytes,
// one decimal for megabytes, two from gigabytes; "0 KB" for zero and "b" for
// plain bytes ("512 b", "12 KB", "1.5 MB").
QString byteCountGraphText(double bytes);

} // namespace lumadeck
