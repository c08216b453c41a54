#pragma once

#include "core/Color.h"

namespace lumadeck {

// The colour of a light of the given colour temperature (kelvin), as the
// red, green and blue output of a screen lit by it; opaque. Uses the
// widely published curve fit of black-body colours (t = kelvin / 100):
// 6500 K is (255, 254.11, 255) / 255.
Color colorWithColorTemperature(double kelvin);

// The temperature (kelvin) of a colour made by colorWithColorTemperature;
// only approximately its inverse. Any colour with red and blue both full is
// 6500 K.
double temperatureFromColor(const Color &color);

} // namespace lumadeck
