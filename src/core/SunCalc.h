#pragma once

// Times of the sun's passage through a fixed table of altitudes for one day
// and place, the sun's and the moon's position in the sky and the moon's
// illuminated fraction. Pure computation on doubles.
//
// The formulas are the widely used ones derived from the astronomical
// algorithms at https://aa.quae.nl/en/reken/zonpositie.html (solar mean
// anomaly, equation of centre, ecliptic longitude, solar transit), with one
// extra altitude row for the blue hour at -4 degrees. Angles are radians
// unless a name says otherwise; instants are seconds since 1970-01-01 00:00
// UTC. Where the sun never reaches an altitude on a day (polar day or
// night), both instants of that altitude are NaN and the others stand.

namespace lumadeck {

struct SunPosition {
    double azimuth;  // from south, positive westwards
    double altitude; // above the horizon
};

struct MoonPosition {
    double azimuth;
    double altitude; // corrected for refraction
    double distance; // kilometres
};

struct MoonIllumination {
    double fraction; // illuminated fraction, 0 to 1
    double phase;    // 0 new moon, 0.25 first quarter, 0.5 full, 0.75 last quarter
    double angle;    // midpoint of the illuminated limb
};

struct EquatorialCoordinates {
    double rightAscension;
    double declination;
};

struct GeocentricCoordinates {
    double rightAscension;
    double declination;
    double distance; // kilometres
};

// The constants as the formulas were published, to their stored digits.
struct Constants {
    static constexpr double rad = 0.017453292519943278;
    static constexpr double twoPi = 6.28318530717958;
    static constexpr double pi = 3.14159265358979;
    static constexpr double dayLength = 86400.0;
    static constexpr double J1970 = 2440588.0;
    static constexpr double J2000 = 2451545.0;
    static constexpr double J0 = 0.0009;
    // Obliquity of the ecliptic (23.4397 degrees).
    static constexpr double sinE = 0.39778370349342235;
    static constexpr double cosE = 0.9174792233260964;
    // Perihelion of the Earth (102.9372 degrees).
    static constexpr double perihelion = 1.7965930627839053;
};

struct DateUtils {
    static double toJulian(double unixSeconds);
    static double fromJulian(double julianDay);
    static double toDays(double unixSeconds);
};

struct TimeUtils {
    static double julianCycle(double days, double lw);
    static double approxTransit(double hourAngle, double lw, double cycle);
    static double solarTransitJ(double transit, double meanAnomaly, double eclipticLongitude);
    static double hourAngle(double sinAltitude, double phi, double declination);
    // Julian day at which the sun sets through the altitude whose sine is
    // given.
    static double setJ(double sinAltitude, double lw, double phi, double declination, double cycle, double meanAnomaly,
                       double eclipticLongitude);
};

struct SunUtils {
    static double solarMeanAnomaly(double days);
    static double equationOfCenter(double meanAnomaly);
    static double eclipticLongitude(double meanAnomaly);
    static EquatorialCoordinates sunCoords(double days);
};

struct MoonUtils {
    static GeocentricCoordinates moonCoords(double days);
};

struct PositionUtils {
    static double rightAscension(double longitude, double latitude);
    static double declination(double longitude, double latitude);
    static double azimuth(double hourAngle, double phi, double declination);
    static double altitude(double hourAngle, double phi, double declination);
    static double siderealTime(double days, double lw);
};

// The day's sun times at one place, all computed at construction.
class SunCalc
{
public:
    SunCalc(double unixSeconds, double latitudeDegrees, double longitudeDegrees);

    static SunPosition sunPosition(double unixSeconds, double latitudeDegrees, double longitudeDegrees);
    static MoonPosition moonPosition(double unixSeconds, double latitudeDegrees, double longitudeDegrees);
    static MoonIllumination moonIllumination(double unixSeconds);

    double J0 = Constants::J0;
    double sunrise;
    double sunriseEnd;
    double goldenHourEnd;
    double solarNoon;
    double goldenHour;
    double sunsetStart;
    double sunset;
    double dusk;
    double nauticalDusk;
    double night;
    double nadir;
    double nightEnd;
    double nauticalDawn;
    double dawn;
    double blueHourEnd;
    double blueHour;
};

} // namespace lumadeck
