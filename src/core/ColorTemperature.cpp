/*
 * Maps kelvin to a colour with a piecewise curve fit in hundreds of kelvin, clamping each channel
 * to 0..255. The reverse estimate inverts only the green formula, and uses blue to choose which
 * green branch applies.
 */
#include "core/ColorTemperature.h"

#include <cmath>

namespace lumadeck {

namespace {

// Below 0 or not a number gives 0; above 255 gives 255.
double clamp255(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return value > 255 ? 255 : value;
}

} // namespace

Color colorWithColorTemperature(double kelvin)
{
    const double t = kelvin / 100.0;
    // Red stays full up to 6500 K.
    const double red = t <= 65 ? 255.0 : 329.698727446 * std::pow(t - 60, -0.1332047592);
    const double green =
        t <= 65 ? 99.4708025861 * std::log(t) - 161.1195681661 : 288.1221695283 * std::pow(t, -0.0755148492);
    double blue = 0;
    // At or below 1900 K (t ≤ 19), blue stays 0.
    if (t >= 65)
        blue = 255;
    else if (t > 19)
        blue = 138.5177312231 * std::log(t - 10) - 305.0447927307;
    return Color::fromRgb(clamp255(red) / 255.0, clamp255(green) / 255.0, clamp255(blue) / 255.0, 1.0);
}

double temperatureFromColor(const Color &color)
{
    const float r = color.red() * 255.0f;
    const float g = color.green() * 255.0f;
    const float b = color.blue() * 255.0f;
    float hundreds = 0;
    if (r == 255.0f && b == 255.0f)
        hundreds = 65.0f;
    else if (b == 255.0f)
        hundreds = std::pow(g / 288.1221695283f, -13.24242878f);
    else
        hundreds = std::exp((g + 161.119568f) / 99.470802f);
    return double(hundreds) * 100.0;
}

} // namespace lumadeck
