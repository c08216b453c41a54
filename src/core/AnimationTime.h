#pragma once

#include <algorithm>
#include <cmath>

namespace lumadeck {

// Seconds as an animation duration in milliseconds: unusable values (not a
// number, zero or less) give 0, and anything past an hour is taken as one.
inline int animationMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return 0;
    return static_cast<int>(std::lround(std::min(seconds, 3600.0) * 1000.0));
}

} // namespace lumadeck
