/*
 * Turns a Unix time and a place into the day's sun event instants, sun and moon sky positions and
 * the moon's lit fraction. DateUtils converts times to days since J2000, SunUtils and MoonUtils
 * turn days into equatorial coordinates via PositionUtils, and TimeUtils finds transits and hour
 * angles. The constructor derives every rise and set from one transit; the static functions each
 * use the instant alone.
 */
#include "core/SunCalc.h"

#include <cmath>

namespace lumadeck {

namespace {

// Sines of the altitudes the day is measured by, as stored.
constexpr double kSunrise = -0.01448572613860645;      // -0.833 degrees
constexpr double kSunriseEnd = -0.005235963831419574;  // -0.3
constexpr double kDawn = -0.10452846326765336;         // -6
constexpr double kNauticalDawn = -0.20791169081775912; // -12
constexpr double kNightEnd = -0.3090169943749471;      // -18
constexpr double kGoldenHour = 0.10452846326765336;    // 6
constexpr double kBlueHour = -0.06975647374412523;     // -4

} // namespace

// Julian days begin at noon, hence the 0.5: 0 seconds gives 2440587.5.
double DateUtils::toJulian(double unixSeconds)
{
    return unixSeconds / Constants::dayLength - 0.5 + Constants::J1970;
}

// Inverse of toJulian: 2440587.5 gives 0 seconds back.
double DateUtils::fromJulian(double julianDay)
{
    return (julianDay + 0.5 - Constants::J1970) * Constants::dayLength;
}

// 946728000 seconds is 10957.5 days, Julian day 2451545, so 0 days here.
double DateUtils::toDays(double unixSeconds)
{
    return toJulian(unixSeconds) - Constants::J2000;
}

// Whole days of the local noon nearest to days, lw being radians west: lw = 0 and days = 10.3 give
// round(10.2991) = 10.
double TimeUtils::julianCycle(double days, double lw)
{
    // std::round takes halves away from zero.
    return std::round(days - Constants::J0 - lw / Constants::twoPi);
}

// hourAngle/twoPi turns radians into a fraction of a day; 0 gives the approximate noon.
double TimeUtils::approxTransit(double hourAngle, double lw, double cycle)
{
    return Constants::J0 + (hourAngle + lw) / Constants::twoPi + cycle;
}

// Adds J2000, so the result is a Julian day ready for fromJulian.
double TimeUtils::solarTransitJ(double transit, double meanAnomaly, double eclipticLongitude)
{
    return Constants::J2000 + transit + 0.0053 * std::sin(meanAnomaly) - 0.0069 * std::sin(2 * eclipticLongitude);
}

// The result is in [0, pi]. At latitude and declination 0 the fraction is sinAltitude itself:
// kSunrise gives about 1.5853 rad, 0.2523 day after noon.
double TimeUtils::hourAngle(double sinAltitude, double phi, double declination)
{
    // NaN when the argument leaves [-1, 1]: the sun never gets there today.
    return std::acos((sinAltitude - std::sin(phi) * std::sin(declination)) / (std::cos(phi) * std::cos(declination)));
}

// Gives the setting side only; the caller mirrors it about noon, so NaN here makes both instants
// NaN.
double TimeUtils::setJ(double sinAltitude, double lw, double phi, double declination, double cycle, double meanAnomaly,
                       double eclipticLongitude)
{
    const double w = hourAngle(sinAltitude, phi, declination);
    return solarTransitJ(approxTransit(w, lw, cycle), meanAnomaly, eclipticLongitude);
}

// Never reduced to one turn; everything downstream takes it through periodic functions.
double SunUtils::solarMeanAnomaly(double days)
{
    return Constants::rad * (357.5291 + 0.98560028 * days);
}

double SunUtils::equationOfCenter(double meanAnomaly)
{
    return Constants::rad *
           (1.9148 * std::sin(meanAnomaly) + 0.02 * std::sin(2 * meanAnomaly) + 0.0003 * std::sin(3 * meanAnomaly));
}

// Adding pi turns the Earth's longitude about the sun into the sun's longitude seen from the
// Earth.
double SunUtils::eclipticLongitude(double meanAnomaly)
{
    return meanAnomaly + equationOfCenter(meanAnomaly) + Constants::perihelion + Constants::pi;
}

EquatorialCoordinates SunUtils::sunCoords(double days)
{
    const double longitude = eclipticLongitude(solarMeanAnomaly(days));
    return {PositionUtils::rightAscension(longitude, 0), PositionUtils::declination(longitude, 0)};
}

// The distance stays between 364096 and 405906 kilometres as cos(M) runs from 1 to -1.
GeocentricCoordinates MoonUtils::moonCoords(double days)
{
    const double L = Constants::rad * (218.316 + 13.176396 * days);
    const double M = Constants::rad * (134.963 + 13.064993 * days);
    const double F = Constants::rad * (93.272 + 13.229350 * days);
    const double longitude = L + 0.10976375665792328 * std::sin(M);
    const double latitude = 0.08950048404226914 * std::sin(F);
    const double distance = 385001 - 20905 * std::cos(M);
    return {PositionUtils::rightAscension(longitude, latitude), PositionUtils::declination(longitude, latitude),
            distance};
}

double PositionUtils::rightAscension(double longitude, double latitude)
{
    return std::atan2(std::sin(longitude) * Constants::cosE - std::tan(latitude) * Constants::sinE,
                      std::cos(longitude));
}

double PositionUtils::declination(double longitude, double latitude)
{
    return std::asin(std::sin(latitude) * Constants::cosE + std::cos(latitude) * Constants::sinE * std::sin(longitude));
}

// atan2 returns (-pi, pi]; hour angles in (0, pi) give positive, westward values.
double PositionUtils::azimuth(double hourAngle, double phi, double declination)
{
    return std::atan2(std::sin(hourAngle), std::cos(hourAngle) * std::sin(phi) - std::tan(declination) * std::cos(phi));
}

double PositionUtils::altitude(double hourAngle, double phi, double declination)
{
    return std::asin(std::sin(phi) * std::sin(declination) +
                     std::cos(phi) * std::cos(declination) * std::cos(hourAngle));
}

// Not reduced to one turn; lw is subtracted as west longitude.
double PositionUtils::siderealTime(double days, double lw)
{
    return Constants::rad * (280.16 + 360.9856235 * days) - lw;
}

// The fields describe the solar day of the transit nearest the instant; that noon's declination
// serves every altitude.
SunCalc::SunCalc(double unixSeconds, double latitudeDegrees, double longitudeDegrees)
{
    const double lw = -Constants::rad * longitudeDegrees;
    const double phi = Constants::rad * latitudeDegrees;
    const double days = DateUtils::toDays(unixSeconds);

    const double cycle = TimeUtils::julianCycle(days, lw);
    const double transit = TimeUtils::approxTransit(0, lw, cycle);
    const double M = SunUtils::solarMeanAnomaly(transit);
    const double L = SunUtils::eclipticLongitude(M);
    const double declination = PositionUtils::declination(L, 0);
    const double noon = TimeUtils::solarTransitJ(transit, M, L);

    // Both are Unix seconds; nadir is 0.5 day, 43200 seconds, before noon.
    solarNoon = DateUtils::fromJulian(noon);
    nadir = DateUtils::fromJulian(noon - 0.5);

    // The rise and set instants of one altitude, symmetric about noon.
    const auto times = [&](double sinAltitude, double &rise, double &set) {
        const double setJulian = TimeUtils::setJ(sinAltitude, lw, phi, declination, cycle, M, L);
        // rise = 2 * noon - set: a set 0.2523 day after noon gives a rise 0.2523 day before it.
        rise = DateUtils::fromJulian(noon - (setJulian - noon));
        set = DateUtils::fromJulian(setJulian);
    };
    // The first output is the morning one: golden and blue hours end in the morning and begin in
    // the evening.
    times(kSunrise, sunrise, sunset);
    times(kSunriseEnd, sunriseEnd, sunsetStart);
    times(kDawn, dawn, dusk);
    times(kNauticalDawn, nauticalDawn, nauticalDusk);
    times(kNightEnd, nightEnd, night);
    times(kGoldenHour, goldenHourEnd, goldenHour);
    times(kBlueHour, blueHourEnd, blueHour);
}

SunPosition SunCalc::sunPosition(double unixSeconds, double latitudeDegrees, double longitudeDegrees)
{
    const double lw = -Constants::rad * longitudeDegrees;
    const double phi = Constants::rad * latitudeDegrees;
    const double days = DateUtils::toDays(unixSeconds);
    const EquatorialCoordinates sun = SunUtils::sunCoords(days);
    const double H = PositionUtils::siderealTime(days, lw) - sun.rightAscension;
    return {PositionUtils::azimuth(H, phi, sun.declination), PositionUtils::altitude(H, phi, sun.declination)};
}

MoonPosition SunCalc::moonPosition(double unixSeconds, double latitudeDegrees, double longitudeDegrees)
{
    const double lw = -Constants::rad * longitudeDegrees;
    const double phi = Constants::rad * latitudeDegrees;
    const double days = DateUtils::toDays(unixSeconds);
    const GeocentricCoordinates moon = MoonUtils::moonCoords(days);
    const double H = PositionUtils::siderealTime(days, lw) - moon.rightAscension;
    double h = PositionUtils::altitude(H, phi, moon.declination);
    // Atmospheric refraction lifts what is seen near the horizon.
    h = h + 0.00029670597283903576 / std::tan(h + 0.17907078125461803 / (h + 0.08901179185171071));
    return {PositionUtils::azimuth(H, phi, moon.declination), h, moon.distance};
}

MoonIllumination SunCalc::moonIllumination(double unixSeconds)
{
    const double days = DateUtils::toDays(unixSeconds);
    const EquatorialCoordinates s = SunUtils::sunCoords(days);
    const GeocentricCoordinates m = MoonUtils::moonCoords(days);
    constexpr double sunDistance = 149598000; // kilometres
    // Angular separation of sun and moon by the spherical law of cosines, in [0, pi].
    const double phi =
        std::acos(std::sin(s.declination) * std::sin(m.declination) +
                  std::cos(s.declination) * std::cos(m.declination) * std::cos(s.rightAscension - m.rightAscension));
    // inc is the angle at the moon between sun and Earth: near 0 with the moon opposite the sun,
    // near pi between them.
    const double inc = std::atan2(sunDistance * std::sin(phi), m.distance - sunDistance * std::cos(phi));
    const double angle = std::atan2(std::cos(s.declination) * std::sin(s.rightAscension - m.rightAscension),
                                    std::sin(s.declination) * std::cos(m.declination) -
                                        std::cos(s.declination) * std::sin(m.declination) *
                                            std::cos(s.rightAscension - m.rightAscension));
    // fraction is 1 at inc = 0 and 0 at inc = pi; phase maps inc = pi to 0 or 1 by angle's sign,
    // and inc = 0 to 0.5.
    return {(1 + std::cos(inc)) / 2, 0.5 + 0.5 * inc * (angle < 0 ? -1 : 1) / Constants::pi, angle};
}

} // namespace lumadeck
