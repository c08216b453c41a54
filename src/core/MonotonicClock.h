#pragma once

#include <chrono>
#include <functional>

namespace lumadeck {

// The time source of the rate computations: nanoseconds of a clock that
// never jumps (CLOCK_MONOTONIC, which also stands still during suspend, as
// the kernel's process times do). Readers take one so that tests can step
// time by hand.
using MonotonicClock = std::function<std::chrono::nanoseconds()>;

MonotonicClock steadyClock();

} // namespace lumadeck
