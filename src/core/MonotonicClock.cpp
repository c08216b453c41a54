/*
 * Returns a closure that reads std::chrono::steady_clock as nanoseconds since its epoch.
 */
#include "core/MonotonicClock.h"

namespace lumadeck {

MonotonicClock steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

} // namespace lumadeck
