// Feeds arbitrary bytes to the colour archive reader, and the same bytes as
// text to the colour string reader. Besides the sanitizers' checks it holds
// the codec to its promises: a result is either a colour or an error, every
// colour read back through the writer keeps its floats, and an archive in
// the writer's own spelling re-encodes to exactly its bytes.

#include "FuzzCheck.h"

#include "themes/ColorArchive.h"

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace lumadeck;
using namespace lumadeck::colorarchive;

namespace {

// The writer stores -0.0 as the integer 0; every other float keeps its bits.
bool keptByWriter(float original, float readBack)
{
    const float expected = original == 0.0f ? 0.0f : original;
    return std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(readBack);
}

bool keptByWriter(const Color &original, const Color &readBack)
{
    return keptByWriter(original.red(), readBack.red()) && keptByWriter(original.green(), readBack.green()) &&
           keptByWriter(original.blue(), readBack.blue()) && keptByWriter(original.alpha(), readBack.alpha());
}

void checkWriter(const Color &color)
{
    const QByteArray bytes = encode(color);
    const DecodeResult result = decode(bytes);
    FUZZ_CHECK(result && result.canonical);
    FUZZ_CHECK(result.color->kind == Kind::CalibratedRGB && !result.color->bigEndian);
    const std::optional<Color> readBack = result.color->toColor();
    FUZZ_CHECK(readBack && keptByWriter(color, *readBack));
    FUZZ_CHECK(encode(*readBack) == bytes);

    QString error;
    const std::optional<Color> fromText = colorFromJsonString(jsonString(color), &error);
    FUZZ_CHECK(fromText && error.isEmpty() && keptByWriter(color, *fromText));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));

    const DecodeResult result = decode(bytes);
    FUZZ_CHECK(bool(result) == result.error.isEmpty());
    if (result) {
        const std::optional<Color> color = result.color->toColor();
        FUZZ_CHECK(color || result.color->kind == Kind::Named);
        if (color) {
            checkWriter(*color);
            if (result.color->kind == Kind::CalibratedRGB && !result.color->bigEndian && result.canonical)
                FUZZ_CHECK(encode(*color) == bytes);
        }
    }

    QString error;
    const std::optional<Color> fromText = colorFromJsonString(QString::fromUtf8(bytes), &error);
    FUZZ_CHECK(fromText.has_value() == error.isEmpty());
    if (fromText)
        checkWriter(*fromText);
    return 0;
}
