#pragma once

#include <cstdio>
#include <cstdlib>

// A check that stays on in release fuzz builds: a failed invariant aborts,
// which libFuzzer reports as a crash with the input that caused it.
namespace lumadeck::fuzz {

[[noreturn]] inline void checkFailed(const char *file, int line, const char *condition)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace lumadeck::fuzz

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::lumadeck::fuzz::checkFailed(__FILE__, __LINE__, #condition);                                             \
    } while (false)
