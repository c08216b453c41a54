#pragma once

namespace lumadeck {

// The colour temperature automatic night mode aims at, at one instant and
// place: 6500 K from sunrise to the start of sunset (the moment the sun's
// lower edge touches the horizon), and across the night a half sine down to
// 1900 K in its middle and back. Where the sun neither rises nor sets that
// day it is 6500 K under the midnight sun and 1900 K through the polar
// night.
struct NightCurve {
    static constexpr double kDayKelvin = 6500.0;
    static constexpr double kNightKelvin = 1900.0;

    // now in seconds since 1970; latitude and longitude in degrees.
    static double target(double now, double latitude, double longitude);
    // The curve itself, from the night's two ends (the evening's start of
    // sunset and the morning's sunrise, either side of now).
    static double nightTarget(double now, double sunrise, double evening);
};

} // namespace lumadeck
