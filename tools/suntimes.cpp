// suntimes: the day's sun times for each "unix-seconds latitude longitude"
// line on standard input, one output line each: sunrise, sunriseEnd,
// goldenHourEnd, solarNoon, goldenHour, sunsetStart, sunset, dusk,
// nauticalDusk, night, nadir, nightEnd, nauticalDawn, dawn, blueHourEnd and
// blueHour as unix seconds with three decimals, or "nan" where the sun never
// reaches that altitude. Lines that do not hold three numbers are reported
// on standard error and skipped; the exit status is then 1.

#include "core/SunCalc.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void print(double instant, bool last)
{
    if (std::isnan(instant))
        std::fputs("nan", stdout);
    else
        std::printf("%.3f", instant);
    std::fputc(last ? '\n' : ' ', stdout);
}

} // namespace

int main()
{
    int status = 0;
    std::string line;
    for (long number = 1; std::getline(std::cin, line); ++number) {
        std::istringstream fields(line);
        double seconds = 0;
        double latitude = 0;
        double longitude = 0;
        std::string rest;
        if (!(fields >> seconds >> latitude >> longitude) || (fields >> rest)) {
            std::fprintf(stderr, "suntimes: line %ld: expected \"unix-seconds latitude longitude\"\n", number);
            status = 1;
            continue;
        }
        const lumadeck::SunCalc sun(seconds, latitude, longitude);
        const double times[] = {sun.sunrise,      sun.sunriseEnd,  sun.goldenHourEnd, sun.solarNoon,
                                sun.goldenHour,   sun.sunsetStart, sun.sunset,        sun.dusk,
                                sun.nauticalDusk, sun.night,       sun.nadir,         sun.nightEnd,
                                sun.nauticalDawn, sun.dawn,        sun.blueHourEnd,   sun.blueHour};
        constexpr int count = sizeof(times) / sizeof(times[0]);
        for (int i = 0; i < count; ++i)
            print(times[i], i == count - 1);
    }
    return status;
}
