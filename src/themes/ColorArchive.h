#pragma once

#include "core/Color.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reader and writer of the stored colour string: Base64 text of a classic
// typed-stream archive holding one colour object. The byte layout is
// described beside the reader in ColorArchive.cpp.
namespace lumadeck::colorarchive {

// Colour kinds as the archive numbers them.
enum class Kind : int {
    CalibratedRGB = 1,
    DeviceRGB = 2,
    CalibratedWhite = 3,
    DeviceWhite = 4,
    DeviceCMYK = 5,
    Named = 6,
};

// One decoded colour object, components exactly as stored (float32).
struct DecodedColor {
    Kind kind = Kind::CalibratedRGB;
    std::vector<float> components;          // rgba, wa or cmyka; empty for Named
    QString catalogName;                    // Named only
    QString colorName;                      // Named only
    std::shared_ptr<DecodedColor> fallback; // Named only; may be null
    bool bigEndian = false;                 // byte order of the stream it came from

    // Converts to calibrated RGB: device RGB keeps its components, white w
    // becomes (w, w, w), CMYK converts naively, a named colour takes its
    // fallback. nullopt when that is impossible (a named colour with none).
    std::optional<Color> toColor() const;
};

struct DecodeResult {
    std::optional<DecodedColor> color; // set on success
    QString error;                     // set on failure: what was wrong, first failing step
    // Every number was written in the form the writer picks (shortest
    // integer form, whole floats as integers) and the system version is
    // 1000. A kind 1 little-endian archive with this set is byte for byte
    // what encode() writes for its colour; other spellings of the same
    // values decode just as well.
    bool canonical = false;
    explicit operator bool() const { return color.has_value(); }
};

// Decodes archive bytes (not Base64). Never reads out of bounds.
DecodeResult decode(QByteArrayView bytes);

// Encodes one calibrated RGB colour: little-endian, components narrowed to
// float, whole numbers written in the integer form.
QByteArray encode(const Color &color);

// The text forms used in theme dictionaries (standard Base64, no line breaks).
QString jsonString(const Color &color);
// Decodes a colour string to calibrated RGB. On failure returns nullopt and,
// when error is given, stores the reason there.
std::optional<Color> colorFromJsonString(QStringView text, QString *error = nullptr);

} // namespace lumadeck::colorarchive
