// Colour strings: the text a theme stores per colour, read and written.

#include "themes/ColorArchive.h"

#include <benchmark/benchmark.h>

#include <QString>

using namespace Qt::StringLiterals;
using namespace lumadeck;
using namespace lumadeck::colorarchive;

namespace {

// An opaque colour with three non-integral components: the longest
// calibrated RGB form (71 bytes, 96 characters).
const Color Typical = Color::fromRgb(0.13252339, 0.09958702, 0.19758064, 1.0);

void BM_ColorStringDecode(benchmark::State &state)
{
    const QString text = jsonString(Typical);
    for (auto _ : state) {
        std::optional<Color> color = colorFromJsonString(text);
        benchmark::DoNotOptimize(color);
    }
}
BENCHMARK(BM_ColorStringDecode);

// A named colour with its strings and a fallback colour reached through the
// object table.
void BM_ColorStringDecodeNamed(benchmark::State &state)
{
    const QString text = u"BAt0eXBlZHN0cmVhbYED6IQBQISEhAdOU0NvbG9yAISECE5TT2JqZWN0AIWEAWMGhAN"
                         "AQECEhIQITlNTdHJpbmcBlIQBKwZTeXN0ZW2GhJaYFHNlbGVjdGVkQ29udHJvbENvbG9yhoSTlQOEAmZmAQGGhg=="_s;
    if (!colorFromJsonString(text)) {
        state.SkipWithError("named colour string does not decode");
        return;
    }
    for (auto _ : state) {
        std::optional<Color> color = colorFromJsonString(text);
        benchmark::DoNotOptimize(color);
    }
}
BENCHMARK(BM_ColorStringDecodeNamed);

void BM_ColorStringEncode(benchmark::State &state)
{
    for (auto _ : state) {
        QString text = jsonString(Typical);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ColorStringEncode);

// The archive step alone, without Base64.
void BM_ColorArchiveDecode(benchmark::State &state)
{
    const QByteArray bytes = encode(Typical);
    for (auto _ : state) {
        DecodeResult result = decode(bytes);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ColorArchiveDecode);

void BM_ColorArchiveEncode(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray bytes = encode(Typical);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ColorArchiveEncode);

} // namespace
