/*
 * Formats graph values as text in the default locale: plain decimals, and byte counts scaled
 * through 1000-based units. Both paths end in trimmedNumber, which formats with a fixed number of
 * decimals and then strips trailing fraction zeros. Non-finite values skip all of this and use the
 * locale's own text.
 */
#include "charts/GraphText.h"

#include <QLocale>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {
// Formats with exactly `decimals` digits, then trims: 1.500 becomes "1.5" and 2.000 becomes "2",
// with the locale's decimal point removed along with the zeros.
QString trimmedNumber(double value, int decimals)
{
    QString text = QLocale().toString(value, 'f', decimals);
    const QString point = QLocale().decimalPoint();
    if (decimals > 0 && text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}
} // namespace

QString decimalGraphText(double value)
{
    if (!std::isfinite(value))
        return QLocale().toString(value);
    QString text = trimmedNumber(value, 3);
    // A small negative value such as -0.0001 rounds to "-0.000" and trims to "-0", which is shown
    // as "0".
    if (text == u"-0"_s)
        text = u"0"_s;
    return text;
}

QString byteCountGraphText(double bytes)
{
    if (!std::isfinite(bytes))
        return QLocale().toString(bytes);
    // Anything under half a byte would round to zero bytes, so it is reported in kilobytes.
    if (std::abs(bytes) < 0.5)
        return u"0 KB"_s;
    const double magnitude = std::abs(bytes);
    if (magnitude < 1000.0) {
        const auto whole = qint64(std::llround(bytes));
        return whole == 1 || whole == -1 ? QString::number(whole) + u" byte"_s : QString::number(whole) + u" b"_s;
    }
    struct Unit {
        const char16_t *name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{
        {{u"KB", 0}, {u"MB", 1}, {u"GB", 2}, {u"TB", 2}, {u"PB", 2}, {u"EB", 2}}};
    double scaled = bytes / 1000.0;
    std::size_t unit = 0;
    // Move up while the rounded figure would reach 1000 of the current unit.
    while (unit + 1 < units.size() && std::abs(std::round(scaled * std::pow(10.0, units[unit].decimals))) >=
                                          1000.0 * std::pow(10.0, units[unit].decimals)) {
        scaled /= 1000.0;
        ++unit;
    }
    return trimmedNumber(scaled, units[unit].decimals) + u' ' + QString::fromUtf16(units[unit].name);
}

} // namespace lumadeck
