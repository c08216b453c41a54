#include "app/preferences/PreferenceTexts.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lumadeck {

QString percentageText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0%");
    // value × 100 is not exact in binary: 0.29 × 100 is 28.999999999999996.
    // Truncating that would show a slider set to 29 % as "28%", so results
    // within a billionth of a whole number count as that number.
    const double scaled = value * 100.0;
    const double nudged = scaled + (scaled < 0 ? -1e-9 : 1e-9);
    return QString::number(qint64(std::trunc(nudged))) + u'%';
}

namespace {

// Decimal notation between 1e-4 and 1e16, exponent notation outside, like
// the usual double-to-text conversions; the digits are the shortest that
// read back as the same double.
QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    char buffer[40];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (error != std::errc())
        return QString::number(value);
    // buffer holds "[-]d[.ddd]e(+|-)xx".
    const std::string_view text(buffer, size_t(end - buffer));
    const size_t e = text.find('e');
    const bool negative = text.front() == '-';
    const std::string_view mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    const int exponent = std::atoi(text.data() + e + 1);

    QString result = negative ? QStringLiteral("-") : QString();
    if (exponent < -4 || exponent >= 16) {
        result += QLatin1StringView(mantissa.data(), qsizetype(mantissa.size())) + u'e' + (exponent < 0 ? u'-' : u'+') +
                  QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
        return result;
    }
    QString digits;
    for (const char c : mantissa) {
        if (c != '.')
            digits += QLatin1Char(c);
    }
    if (exponent < 0) {
        result += QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        result += digits + QString(exponent + 1 - digits.size(), u'0') + QStringLiteral(".0");
    } else {
        result += digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    }
    return result;
}

} // namespace

QString durationText(double seconds)
{
    return doubleText(seconds) + u's';
}

} // namespace lumadeck
