/*
 * Out-of-line helpers for the text scanners: a signed decimal reader built on takeUnsigned, a
 * double-to-integer rounding clamped to qint64, and a trim of blanks and line breaks, all working
 * on a string_view without copying.
 */
#include "platform/ProcText.h"

#include <cmath>
#include <limits>

namespace lumadeck::proctext {

bool takeSigned(std::string_view text, std::size_t &pos, qint64 &value)
{
    skipBlanks(text, pos);
    std::size_t i = pos;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    // No blank between the sign and the digits.
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    // takeUnsigned saturates at 2^64-1; clamping to the qint64 maximum first keeps the negation
    // defined, so "-99999999999999999999" gives -(2^63-1).
    quint64 magnitude = 0;
    takeUnsigned(text, i, magnitude);
    constexpr auto max = static_cast<quint64>(std::numeric_limits<qint64>::max());
    magnitude = qMin(magnitude, max);
    value = negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude);
    // On failure pos has still moved past any leading blanks; only here does it move past the
    // digits.
    pos = i;
    return true;
}

qint64 roundedInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    // Halfway values round away from zero: 2.5 gives 3, -2.5 gives -3.
    return std::llround(value);
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace lumadeck::proctext
