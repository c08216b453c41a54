#include "core/NightCurve.h"

#include "core/SunCalc.h"

#include <cmath>

namespace lumadeck {

double NightCurve::nightTarget(double now, double sunrise, double evening)
{
    if (sunrise < now && now < evening)
        return kDayKelvin;
    // The night around now: the evening before it and the sunrise after it.
    if (now > sunrise)
        sunrise += 86400;
    if (now < evening)
        evening -= 86400;
    const double nightMinutes = (sunrise - evening) / 60;
    const double elapsed = (now - evening) / 60;
    const double v = std::sin(Constants::pi * elapsed / nightMinutes) * (kDayKelvin - kNightKelvin);
    return kDayKelvin - std::trunc(v);
}

double NightCurve::target(double now, double latitude, double longitude)
{
    const SunCalc sun(now, latitude, longitude);
    if (std::isnan(sun.sunrise) || std::isnan(sun.sunsetStart)) {
        // No sunrise or sunset today: day if the sun is up at noon.
        const double altitude = SunCalc::sunPosition(sun.solarNoon, latitude, longitude).altitude;
        return altitude > 0 ? kDayKelvin : kNightKelvin;
    }
    return nightTarget(now, sun.sunrise, sun.sunsetStart);
}

} // namespace lumadeck
