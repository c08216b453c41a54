/*
 * Formats every figure the panes show as text. Numeric edge cases such as NaN, infinities, values
 * below one byte and negative minutes are clamped here before any conversion. This lets the
 * callers pass raw readings straight in.
 */
#include "stats/StatsText.h"

#include <QLocale>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace lumadeck::statstext {

QString resolving()
{
    return u"Resolving..."_s;
}

QString lookupOff()
{
    return u"Lookup off"_s;
}

namespace {
// Truncates toward zero; values outside the range of qint64 (and NaN) read
// as 0 rather than invoking an undefined conversion.
qint64 wholePart(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<qint64>(std::trunc(value));
}
} // namespace

QString wholePercent(double percent)
{
    return QString::number(wholePart(percent)) + u'%';
}

QString decimalPercent(double percent)
{
    // The ".0" is added only to plain integers: 5 gives "5.0%", while 12.3 stays "12.3%" and a
    // text with an exponent is left as it is.
    QString text = QString::number(percent, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(percent) && !text.contains(u'.') && !text.contains(u'e'))
        text += ".0"_L1;
    return text + u'%';
}

std::optional<QString> ratioPercent(quint64 part, quint64 whole)
{
    if (whole == 0)
        return std::nullopt;
    // In floating point: part x 100 may not fit in 64 bits.
    const long double share = static_cast<long double>(part) * 100.0L / static_cast<long double>(whole);
    // Floored, so part 1 of whole 3 (33.33...) gives "33%".
    return QString::number(static_cast<quint64>(std::floor(share))) + u'%';
}

QString watts(double value)
{
    return QString::number(wholePart(value)) + " W"_L1;
}

double wattsFrom(double millivolts, double milliamperes)
{
    // Signs are dropped so a negative, discharging current still gives a positive power: 12000 mV
    // and -1500 mA give 18 W.
    return std::fabs(milliamperes) * std::fabs(millivolts) / 1000000.0;
}

QString byteCount(double bytes)
{
    // NaN, negatives and anything below one byte all print as "0 bytes".
    if (!std::isfinite(bytes) || bytes < 1.0)
        bytes = 0.0;
    if (bytes < 1024.0) {
        const qint64 whole = wholePart(bytes);
        return QString::number(whole) + (whole == 1 ? " byte"_L1 : " bytes"_L1);
    }
    static constexpr const char *kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr int kDecimals[] = {0, 1, 2, 2, 2, 2};
    double value = bytes / 1024.0;
    int unit = 0;
    // Stops at EB even when the value is still 1024 or more.
    while (unit + 1 < int(std::size(kUnits)) && value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    // Round first, so 1023.97 KB does not print as "1024 KB".
    const double scale = std::pow(10.0, kDecimals[unit]);
    double rounded = std::round(value * scale) / scale;
    // 1048575 bytes is 1023.999 KB, which rounds to 1024 KB; it moves to MB as 1.00, prints as
    // "1.0" and is trimmed to "1 MB".
    if (rounded >= 1024.0 && unit + 1 < int(std::size(kUnits))) {
        ++unit;
        rounded = std::round(rounded / 1024.0 * 100.0) / 100.0;
    }
    QString number = QString::number(rounded, 'f', kDecimals[unit]);
    // Trimming applies only to text with a decimal point, so "1000 KB" keeps its zeros.
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return number + u' ' + QLatin1StringView(kUnits[unit]);
}

QString rate(double bytesPerSecond)
{
    return byteCount(bytesPerSecond) + "/s"_L1;
}

QString powerMode(bool acPowered, bool charging)
{
    if (acPowered)
        return u"AC Powered"_s;
    return charging ? u"Charging"_s : u"Discharging"_s;
}

QString remaining(bool acPowered, bool charging, qint64 minutesToEmpty, qint64 minutesToFull)
{
    const qint64 minutes = charging ? minutesToFull : minutesToEmpty;
    // An estimate of zero or below means "Fully charged" on AC power and "Calculating..."
    // otherwise.
    if (minutes < 1)
        return acPowered ? u"Fully charged"_s : u"Calculating..."_s;
    // On AC power a positive estimate is not shown; the text is "Unknown".
    return acPowered ? u"Unknown"_s : formatTime(minutes);
}

QString formatTime(qint64 minutes)
{
    minutes = std::max<qint64>(0, minutes);
    QString text = minutes == 0 ? u"0 minutes"_s : QString();
    if (minutes >= 60)
        text = minutes < 120 ? u"1 hour"_s : QString::number(minutes / 60) + " hours"_L1;
    const qint64 rest = minutes % 60;
    if (rest > 0) {
        if (!text.isEmpty())
            text += ", "_L1;
        text += rest == 1 ? u"1 minute"_s : QString::number(rest) + " minutes"_L1;
    }
    return text;
}

} // namespace lumadeck::statstext
