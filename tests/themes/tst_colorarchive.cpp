/*
 * Tests the colorarchive reader and writer for typedstream colour archives. Hand-built archives
 * are decoded in both byte orders, encode() is held to an exact byte layout, and the Base64 text
 * form from jsonString and colorFromJsonString is round-tripped. Malformed, truncated and
 * bit-flipped archives must be refused with a readable error. Archives are spelled in a small
 * hex-and-quoted-text notation that bytes() expands, so each row reads like an annotated dump.
 * Colours are compared as raw float bits, so -0, NaN payloads and last-bit differences all count.
 */
#include "themes/ColorArchive.h"

#include <QTest>

#include <bit>
#include <cctype>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace lumadeck;
using namespace lumadeck::colorarchive;

namespace {

// Archive bytes written the way they are annotated: hex bytes (a token may
// hold several, "3e07b436") and quoted ASCII text, separated by spaces.
QByteArray bytes(const char *notation)
{
    QByteArray out;
    // Splitting on single spaces yields empty tokens where spaces are doubled; those are skipped
    // below, so pieces can be joined with spare spaces. Quoted text cannot itself hold a space.
    const QList<QByteArray> tokens = QByteArray(notation).split(' ');
    for (const QByteArray &token : tokens) {
        if (token.isEmpty())
            continue;
        // Quoted text is copied without escapes: "\"c\"" gives the single byte c. A lone quote
        // mark fails the size check.
        if (token.startsWith('"')) {
            if (token.size() < 2 || !token.endsWith('"'))
                qFatal("bad quoted token in archive notation: %s", token.constData());
            out += token.mid(1, token.size() - 2);
            continue;
        }
        // Every character is checked first because QByteArray::fromHex skips invalid characters,
        // which would silently shift every later byte.
        for (char c : token) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                qFatal("bad hex token in archive notation: %s", token.constData());
        }
        // An odd count would leave a half byte with no partner.
        if (token.size() % 2 != 0)
            qFatal("odd hex token in archive notation: %s", token.constData());
        // Bytes come out in the order written, never swapped, so multi-byte values appear in the
        // archive's own byte order.
        out += QByteArray::fromHex(token);
    }
    return out;
}

QByteArray bytes(const QByteArray &notation)
{
    return bytes(notation.constData());
}

// Both headers carry the same system version after the 81 marker with its two bytes swapped.
// Together with the signature spelling, this tells the reader the byte order of everything that
// follows.
constexpr char HeaderLE[] = R"(04 0b "streamtyped" 81 e8 03)";
constexpr char HeaderBE[] = R"(04 0b "typedstream" 81 03 e8)";
// Root group "@", the new colour object and its class chain.
constexpr char Root[] = R"(84 01 "@" 84 84 84 07 "NSColor" 00 84 84 08 "NSObject" 00 85)";

// Calibrated RGB (0.13252339, 0.09958702, 0.19758064, 0.8): four floats, in
// either byte order.
QByteArray translucentBE()
{
    // After the class chain come the kind group (84 01 "c" and the kind byte) and the value group,
    // which declares four floats with "ffff". Each float is 83 plus four bytes, and 86 closes the
    // object.
    return bytes(QByteArray(HeaderBE) + ' ' + Root + R"( 84 01 "c" 01 84 04 "ffff")" +
                 " 83 3e07b436 83 3dcbf447 83 3e4a5294 83 3f4ccccd 86");
}

QByteArray translucentLE()
{
    // The same floats as translucentBE with each value's four bytes reversed.
    return bytes(QByteArray(HeaderLE) + ' ' + Root + R"( 84 01 "c" 01 84 04 "ffff")" +
                 " 83 36b4073e 83 47f4cb3d 83 94524a3e 83 cdcc4c3f 86");
}

// Calibrated RGB (0, 0, 0.65882355, 1): three components in the integer form.
QByteArray integralLE()
{
    // Zero and one are written as the single bytes 00 and 01, and only the blue value takes the 83
    // float form. This is the writer's own spelling, so the archive counts as canonical.
    return bytes(QByteArray(HeaderLE) + ' ' + Root + " 84 01 63 01 84 04 66666666 00 00 83 a9a8283f 01 86");
}

// Named colour: catalog "System", name "selectedControlColor", fallback
// calibrated white 1.
QByteArray namedBody()
{
    // The body holds only one-byte numbers, strings and tags, never a multi-byte value, so it
    // reads the same under either header. Its three objects are catalog, name and fallback. The
    // later ones refer back to the NSString class and type strings written earlier instead of
    // repeating them.
    return bytes(QByteArray(Root) + R"( 84 01 "c" 06 84 03 "@@@")" +
                 R"( 84 84 84 08 "NSString" 01 94 84 01 "+" 06 "System" 86)" +
                 R"( 84 96 98 14 "selectedControlColor" 86)" + R"( 84 93 95 03 84 02 "ff" 01 01 86 86)");
}

QByteArray namedBE()
{
    return bytes(HeaderBE) + namedBody();
}

QByteArray namedLE()
{
    return bytes(HeaderLE) + namedBody();
}

// Little-endian archive of a colour object of the given kind and value group.
QByteArray colorArchive(const char *kindAndValues)
{
    // Wraps the given kind and value groups in the little-endian header, the root class chain and
    // the closing end tag.
    return bytes(QByteArray(HeaderLE) + ' ' + Root + ' ' + kindAndValues + " 86");
}

QList<quint32> bitsOf(const std::vector<float> &values)
{
    // QCOMPARE on floats is fuzzy; comparing bit patterns instead makes -0 differ from 0 and keeps
    // NaN payloads comparable.
    QList<quint32> bits;
    for (float v : values)
        bits.append(std::bit_cast<quint32>(v));
    return bits;
}

QList<quint32> bitsOf(const Color &c)
{
    // Red, green, blue, alpha: the order the archive stores them and the order colorFromBits
    // passes them back to Color.
    return bitsOf(std::vector<float>{c.red(), c.green(), c.blue(), c.alpha()});
}

Color colorFromBits(const QList<quint32> &bits)
{
    // Needs at least four entries; the rows always supply exactly four.
    return Color(std::bit_cast<float>(bits[0]), std::bit_cast<float>(bits[1]), std::bit_cast<float>(bits[2]),
                 std::bit_cast<float>(bits[3]));
}

QList<quint32> floatBits(std::initializer_list<float> values)
{
    return bitsOf(std::vector<float>(values));
}

} // namespace

class TestColorArchive final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs each _data slot first to fill the rows that the matching slot reads with QFETCH.
    void decodesRgbSamples_data();
    void decodesRgbSamples();
    void decodesNamedColors_data();
    void decodesNamedColors();
    void readsOtherSpellings_data();
    void readsOtherSpellings();
    void decodesOtherKinds_data();
    void decodesOtherKinds();
    void convertsDecodedColors_data();
    void convertsDecodedColors();

    void encodesDocumentedSizes_data();
    void encodesDocumentedSizes();
    void encodesComponentForms_data();
    void encodesComponentForms();
    void colorStringRoundTrip_data();
    void colorStringRoundTrip();

    void rejectsMalformedArchives_data();
    void rejectsMalformedArchives();
    void rejectsEveryTruncation_data();
    void rejectsEveryTruncation();
    void survivesFlippedBytes_data();
    void survivesFlippedBytes();
    void rejectsBadColorStrings_data();
    void rejectsBadColorStrings();
};

void TestColorArchive::decodesRgbSamples_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QList<quint32>>("components");
    QTest::addColumn<QByteArray>("reencoded");

    const QList<quint32> translucent{0x3e07b436, 0x3dcbf447, 0x3e4a5294, 0x3f4ccccd};
    // The big-endian row expects little-endian bytes back, because decoding keeps the floats but
    // not the byte order.
    QTest::newRow("translucent big-endian") << translucentBE() << true << translucent << translucentLE();
    QTest::newRow("translucent little-endian") << translucentLE() << false << translucent << translucentLE();
    QTest::newRow("integral components") << integralLE() << false << floatBits({0.0f, 0.0f, 0.65882355f, 1.0f})
                                         << integralLE();
}

void TestColorArchive::decodesRgbSamples()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, bigEndian);
    QFETCH(QList<quint32>, components);
    QFETCH(QByteArray, reencoded);

    const DecodeResult result = decode(archive);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    // canonical holds for the big-endian row too, so it describes how numbers and versions are
    // spelled, not the byte order.
    QVERIFY(result.canonical);
    QCOMPARE(result.color->kind, Kind::CalibratedRGB);
    QCOMPARE(result.color->bigEndian, bigEndian);
    QCOMPARE(bitsOf(result.color->components), components);

    const std::optional<Color> color = result.color->toColor();
    QVERIFY(color);
    QCOMPARE(bitsOf(*color), components);
    QCOMPARE(color->space(), Color::Space::CalibratedRGB);
    // The writer always produces little-endian bytes with the same floats.
    QCOMPARE(encode(*color), reencoded);
}

void TestColorArchive::decodesNamedColors_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<quint32>>("color"); // empty: no colour

    const QList<quint32> white = floatBits({1.0f, 1.0f, 1.0f, 1.0f});
    QTest::newRow("named big-endian") << namedBE() << u"System"_s << u"selectedControlColor"_s << white;
    QTest::newRow("named little-endian") << namedLE() << u"System"_s << u"selectedControlColor"_s << white;

    // The reference to the NSString class written in the 81 form.
    QByteArray longReference = namedLE();
    // The pattern cannot sit at the start of the archive. A failed QVERIFY in a _data slot fails
    // the test before any row runs.
    const qsizetype at = longReference.indexOf(bytes("84 96 98"));
    QVERIFY(at > 0);
    // Only the one reference byte is replaced, by the same reference in the two-byte 81 form.
    // Those two bytes are in little-endian order, which is why the row starts from namedLE.
    longReference.replace(at + 1, 1, bytes("81 96 ff"));
    QTest::newRow("reference in the 81 form") << longReference << u"System"_s << u"selectedControlColor"_s << white;

    // The name is a back reference to the catalog string, so both fields read "System". The
    // fallback values 00 01 give white 0 with alpha 1, which converts to opaque black.
    QTest::newRow("name is a reference to the catalog string")
        << bytes(QByteArray(HeaderLE) + ' ' + Root + R"( 84 01 "c" 06 84 03 "@@@")" +
                 R"( 84 84 84 08 "NSString" 01 94 84 01 "+" 06 "System" 86 95)" +
                 R"( 84 93 95 03 84 02 "ff" 00 01 86 86)")
        << u"System"_s << u"System"_s << floatBits({0.0f, 0.0f, 0.0f, 1.0f});

    // Catalog, name and fallback are all nil (85). Decoding still succeeds with empty strings, but
    // there is no colour, and the text path must say so.
    QTest::newRow("no fallback") << bytes(QByteArray(HeaderLE) + ' ' + Root +
                                          R"( 84 01 "c" 06 84 03 "@@@" 85 85 85 86)")
                                 << QString() << QString() << QList<quint32>();

    // A named colour whose fallback is itself named, falling back to RGB.
    QTest::newRow("nested named colours")
        << bytes(QByteArray(HeaderLE) + ' ' + Root + R"( 84 01 "c" 06 84 03 "@@@" 85 85)" +
                 R"( 84 93 95 06 96 85 85 84 93 95 01 84 04 "ffff" 00 01 00 01 86 86 86)")
        << QString() << QString() << floatBits({0.0f, 1.0f, 0.0f, 1.0f});
}

void TestColorArchive::decodesNamedColors()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, catalog);
    QFETCH(QString, name);
    QFETCH(QList<quint32>, color);

    const DecodeResult result = decode(archive);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.color->kind, Kind::Named);
    QCOMPARE(result.color->catalogName, catalog);
    QCOMPARE(result.color->colorName, name);
    // A named colour keeps no components of its own; any colour comes only through its fallback.
    QVERIFY(result.color->components.empty());

    const std::optional<Color> converted = result.color->toColor();
    QCOMPARE(converted.has_value(), !color.isEmpty());
    if (converted)
        QCOMPARE(bitsOf(*converted), color);

    // Starting with a non-empty error proves that a success clears it rather than leaving it
    // untouched.
    QString error = u"stale"_s;
    const std::optional<Color> fromText = colorFromJsonString(QString::fromLatin1(archive.toBase64()), &error);
    QCOMPARE(fromText.has_value(), !color.isEmpty());
    if (fromText) {
        QVERIFY(error.isEmpty());
        QCOMPARE(bitsOf(*fromText), color);
    } else {
        // With no fallback, the text path fails and names the missing fallback, while decode()
        // still succeeds.
        QVERIFY2(error.contains(u"fallback"_s), qPrintable(error));
    }
}

void TestColorArchive::readsOtherSpellings_data()
{
    // The integral-components archive with numbers spelled differently from the writer's choice:
    // same colour, but not the writer's bytes.
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QList<quint32>>("components");

    const QList<quint32> b = floatBits({0.0f, 0.0f, 0.65882355f, 1.0f});
    // Builds a little-endian-style archive from a chosen header, class chain and value bytes.
    // Every row differs from integralLE in exactly one spelling.
    const auto variant = [](const char *header, const char *classes, const char *values) {
        return bytes(QByteArray(header) + R"( 84 01 "@" 84 )" + classes + R"( 84 01 "c" 01 84 04 "ffff" )" + values +
                     " 86");
    };
    constexpr char classes[] = R"(84 84 07 "NSColor" 00 84 84 08 "NSObject" 00 85)";
    constexpr char values[] = "00 00 83 a9a8283f 01";
    // Versions count as spelling too: a different system version or NSObject version still reads,
    // but it is not canonical.
    QTest::newRow("system version 999") << variant(R"(04 0b "streamtyped" 81 e7 03)", classes, values) << b;
    QTest::newRow("NSObject version 1") << variant(HeaderLE, R"(84 84 07 "NSColor" 00 84 84 08 "NSObject" 01 85)",
                                                   values)
                                        << b;
    QTest::newRow("class name length in the 81 form")
        << variant(HeaderLE, R"(84 84 81 0700 "NSColor" 00 84 84 08 "NSObject" 00 85)", values) << b;
    QTest::newRow("1 as a float") << variant(HeaderLE, classes, "00 00 83 a9a8283f 83 0000803f") << b;
    QTest::newRow("0 as int16") << variant(HeaderLE, classes, "81 0000 00 83 a9a8283f 01") << b;
    QTest::newRow("1 as int32") << variant(HeaderLE, classes, "00 00 83 a9a8283f 82 01000000") << b;
    // A float -0 keeps its sign when read, although the writer would spell it as the integer 00.
    QTest::newRow("-0 as a float") << variant(HeaderLE, classes, "83 00000080 00 83 a9a8283f 01")
                                   << floatBits({-0.0f, 0.0f, 0.65882355f, 1.0f});
    // An int32 that a float cannot hold exactly reads as the nearest float, 16777216.
    QTest::newRow("int32 that rounds as a float") << variant(HeaderLE, classes, "00 00 83 a9a8283f 82 01000001")
                                                  << floatBits({0.0f, 0.0f, 0.65882355f, 16777216.0f});
}

void TestColorArchive::readsOtherSpellings()
{
    QFETCH(QByteArray, archive);
    QFETCH(QList<quint32>, components);

    const DecodeResult result = decode(archive);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(!result.canonical);
    QCOMPARE(bitsOf(result.color->components), components);
    // Re-encoding gives the writer's spelling, which must differ from the input bytes for every
    // row here.
    QVERIFY(encode(*result.color->toColor()) != archive);
}

void TestColorArchive::decodesOtherKinds_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<quint32>>("components");
    QTest::addColumn<QList<quint32>>("color");
    QTest::addColumn<bool>("device");

    // Kinds 2 to 5 are device RGB, calibrated white, device white and device CMYK. White (w, a)
    // converts to (w, w, w, a).
    QTest::newRow("device RGB") << colorArchive(R"(84 01 "c" 02 84 04 "ffff" 83 0000003f 00 01 01)") << 2
                                << floatBits({0.5f, 0.0f, 1.0f, 1.0f}) << floatBits({0.5f, 0.0f, 1.0f, 1.0f}) << true;
    QTest::newRow("calibrated white") << colorArchive(R"(84 01 "c" 03 84 02 "ff" 83 0000003f 01)") << 3
                                      << floatBits({0.5f, 1.0f}) << floatBits({0.5f, 0.5f, 0.5f, 1.0f}) << false;
    QTest::newRow("device white") << colorArchive(R"(84 01 "c" 04 84 02 "ff" 00 83 0000003f)") << 4
                                  << floatBits({0.0f, 0.5f}) << floatBits({0.0f, 0.0f, 0.0f, 0.5f}) << true;
    // CMYK (c, m, y, k, a) = (0.5, 0, 1, 0.5, 1) gives r = (1−0.5)(1−0.5) = 0.25, g = (1−0)(1−0.5)
    // = 0.5, b = (1−1)(1−0.5) = 0 and alpha 1, which is the expected row.
    QTest::newRow("device CMYK") << colorArchive(R"(84 01 "c" 05 84 05 "fffff" 83 0000003f 00 01 83 0000003f 01)") << 5
                                 << floatBits({0.5f, 0.0f, 1.0f, 0.5f, 1.0f}) << floatBits({0.25f, 0.5f, 0.0f, 1.0f})
                                 << true;
    // In big-endian order, 81 012c, 82 00012345 and the single byte ea read as 300, 74565 and −22.
    // Values outside 0..1 pass through to the colour unchanged.
    QTest::newRow("big-endian int16 and float")
        << bytes(QByteArray(HeaderBE) + ' ' + Root +
                 R"( 84 01 "c" 02 84 04 "ffff" 81 012c 83 3f000000 82 00012345 ea 86)")
        << 2 << floatBits({300.0f, 0.5f, 74565.0f, -22.0f}) << floatBits({300.0f, 0.5f, 74565.0f, -22.0f}) << true;
}

void TestColorArchive::decodesOtherKinds()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, kind);
    QFETCH(QList<quint32>, components);
    QFETCH(QList<quint32>, color);
    QFETCH(bool, device);

    const DecodeResult result = decode(archive);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.canonical);
    QCOMPARE(int(result.color->kind), kind);
    QCOMPARE(bitsOf(result.color->components), components);
    const std::optional<Color> converted = result.color->toColor();
    QVERIFY(converted);
    QCOMPARE(bitsOf(*converted), color);
    // Device kinds convert to DeviceRGB, and calibrated kinds, including white, convert to
    // CalibratedRGB.
    QCOMPARE(converted->space(), device ? Color::Space::DeviceRGB : Color::Space::CalibratedRGB);
}

void TestColorArchive::convertsDecodedColors_data()
{
    // Decoded colours built by hand, as a caller might: components that do
    // not fit the kind give no colour instead of reading past the vector.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<float>>("components");
    QTest::addColumn<bool>("converts");

    // RGB kinds need four components, white needs two and CMYK needs five; one fewer gives no
    // colour.
    QTest::newRow("RGB with three components") << 1 << QList<float>{0.1f, 0.2f, 0.3f} << false;
    QTest::newRow("white with one component") << 3 << QList<float>{0.5f} << false;
    QTest::newRow("CMYK with four components") << 5 << QList<float>{0.1f, 0.2f, 0.3f, 0.4f} << false;
    QTest::newRow("RGB complete") << 2 << QList<float>{0.1f, 0.2f, 0.3f, 0.4f} << true;
}

void TestColorArchive::convertsDecodedColors()
{
    QFETCH(int, kind);
    QFETCH(QList<float>, components);
    QFETCH(bool, converts);

    DecodedColor decoded;
    decoded.kind = static_cast<Kind>(kind);
    decoded.components.assign(components.cbegin(), components.cend());
    QCOMPARE(decoded.toColor().has_value(), converts);

    // The same colour reached through a named colour's fallback.
    DecodedColor named;
    named.kind = Kind::Named;
    // The named colour has no components, so only the copied fallback decides the result.
    named.fallback = std::make_shared<DecodedColor>(decoded);
    QCOMPARE(named.toColor().has_value(), converts);
}

void TestColorArchive::encodesDocumentedSizes_data()
{
    QTest::addColumn<QList<quint32>>("color");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<int>("textLength");

    // Each component in the 83 form takes five bytes and each integral one takes one, so every
    // integral component saves four: 71, 67, 63, 59, and 75 when alpha 0.8 is not integral. Base64
    // length is 4 × ceil(bytes / 3): 71 gives 96 and 67 gives 92.
    QTest::newRow("opaque, all non-integral") << floatBits({0.2f, 0.4f, 0.6f, 1.0f}) << 71 << 96;
    QTest::newRow("one zero component") << floatBits({0.0f, 0.4f, 0.6f, 1.0f}) << 67 << 92;
    QTest::newRow("two integral components") << floatBits({0.0f, 1.0f, 0.6f, 1.0f}) << 63 << 84;
    QTest::newRow("opaque black") << floatBits({0.0f, 0.0f, 0.0f, 1.0f}) << 59 << 80;
    QTest::newRow("translucent, all non-integral") << floatBits({0.2f, 0.4f, 0.6f, 0.8f}) << 75 << 100;
}

void TestColorArchive::encodesDocumentedSizes()
{
    QFETCH(QList<quint32>, color);
    QFETCH(int, byteCount);
    QFETCH(int, textLength);

    const Color c = colorFromBits(color);
    QCOMPARE(encode(c).size(), byteCount);
    const QString text = jsonString(c);
    QCOMPARE(text.size(), textLength);
    // The text must be a single line; rejectsBadColorStrings refuses one with a break in it.
    QVERIFY(!text.contains(u'\n'));
    QCOMPARE(QByteArray::fromBase64(text.toLatin1()), encode(c));
}

void TestColorArchive::encodesComponentForms_data()
{
    // One float in all four components: how it is written and what reading
    // it back gives.
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<quint32>("decoded");

    // Each row gives a float, the bytes one component is written as, and the float read back.
    // same() covers values that survive unchanged.
    const auto row = [](const char *name, float value, const char *form, float decoded) {
        QTest::newRow(name) << std::bit_cast<quint32>(value) << bytes(form) << std::bit_cast<quint32>(decoded);
    };
    const auto same = [&row](const char *name, float value, const char *form) { row(name, value, form, value); };
    constexpr float inf = std::numeric_limits<float>::infinity();

    same("0", 0.0f, "00");
    // Integral values take the integer forms, and an integer carries no sign, so -0 comes back as
    // +0. Only the bit comparison can see this.
    row("-0 loses its sign", -0.0f, "00", 0.0f);
    same("1", 1.0f, "01");
    same("2", 2.0f, "02");
    // One byte covers −110 to 127; beyond that comes 81 with a little-endian int16, then 82 with
    // an int32. −32768 and ±2^31 skip the form they would fit, as these rows pin down.
    same("127, largest one-byte", 127.0f, "7f");
    same("128", 128.0f, "81 8000");
    same("-110, smallest one-byte", -110.0f, "92");
    same("-111", -111.0f, "81 91ff");
    same("333", 333.0f, "81 4d01");
    same("-22", -22.0f, "ea");
    same("32767", 32767.0f, "81 ff7f");
    same("-32767", -32767.0f, "81 0180");
    same("-32768 needs int32", -32768.0f, "82 0080ffff");
    same("2^24", 16777216.0f, "82 00000001");
    same("2^31 is too large for int32", 2147483648.0f, "83 0000004f");
    same("-2^31 takes the float form", -2147483648.0f, "83 000000cf");
    same("0.8", 0.8f, "83 cdcc4c3f");
    same("1.5", 1.5f, "83 0000c03f");
    same("+inf", inf, "83 0000807f");
    same("-inf", -inf, "83 000080ff");
    same("smallest subnormal", std::numeric_limits<float>::denorm_min(), "83 01000000");
    same("largest float", std::numeric_limits<float>::max(), "83 ffff7f7f");
    // NaN rows are given as raw bits because a float literal cannot name a payload. The writer
    // keeps sign and payload bits exactly.
    QTest::newRow("quiet NaN") << quint32(0x7fc00000) << bytes("83 0000c07f") << quint32(0x7fc00000);
    QTest::newRow("NaN payload kept") << quint32(0x7fc12345) << bytes("83 4523c17f") << quint32(0x7fc12345);
    QTest::newRow("negative NaN") << quint32(0xffc00000) << bytes("83 0000c0ff") << quint32(0xffc00000);
}

void TestColorArchive::encodesComponentForms()
{
    QFETCH(quint32, value);
    QFETCH(QByteArray, form);
    QFETCH(quint32, decoded);

    const float x = std::bit_cast<float>(value);
    // With all four components equal, the archive is the fixed prefix, four copies of the form,
    // and the end tag.
    const QByteArray archive = encode(Color(x, x, x, x));
    // The first 54 bytes of integralLE are the header (16), root and class chain (28), the kind
    // group (4) and the value type group (6): everything before the first value.
    const QByteArray head = integralLE().left(54);
    QCOMPARE(archive, head + form + form + form + form + '\x86');

    const DecodeResult result = decode(archive);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.canonical);
    QCOMPARE(bitsOf(result.color->components), QList<quint32>(4, decoded));
    // Re-encoding the decoded colour reproduces the archive, even for -0, since the decoded +0 is
    // written as 00 too.
    QCOMPARE(encode(*result.color->toColor()), archive);
}

void TestColorArchive::colorStringRoundTrip_data()
{
    QTest::addColumn<QList<quint32>>("color");
    QTest::addColumn<QString>("text"); // empty: not checked

    // Only this row pins the exact text the writer emits; the others check that the round trip
    // returns the same bits.
    QTest::newRow("integral components")
        << floatBits({0.0f, 0.0f, 0.65882355f, 1.0f})
        << u"BAtzdHJlYW10eXBlZIHoA4QBQISEhAdOU0NvbG9yAISECE5TT2JqZWN0AIWEAWMBhARmZmZmAACDqagoPwGG"_s;
    // fromRgb takes doubles; the test only needs the narrowed floats to survive the round trip bit
    // for bit.
    QTest::newRow("narrowed doubles") << bitsOf(Color::fromRgb(0.1, 0.2, 0.3, 0.4)) << QString();
    QTest::newRow("label colour") << bitsOf(Color::labelColor()) << QString();
    QTest::newRow("clear") << bitsOf(Color::clearColor()) << QString();
    QTest::newRow("out of range") << floatBits({-0.5f, 1.25f, 3.0f, 7.5f}) << QString();
}

void TestColorArchive::colorStringRoundTrip()
{
    QFETCH(QList<quint32>, color);
    QFETCH(QString, text);

    const Color c = colorFromBits(color);
    const QString encoded = jsonString(c);
    if (!text.isEmpty())
        QCOMPARE(encoded, text);
    QString error = u"stale"_s;
    const std::optional<Color> decoded = colorFromJsonString(encoded, &error);
    QVERIFY2(decoded, qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(bitsOf(*decoded), color);
    // Encoding the decoded colour again gives the same text, so a stored string is stable under
    // repeated load and save.
    QCOMPARE(jsonString(*decoded), encoded);
}

void TestColorArchive::rejectsMalformedArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("reason");

    const QByteArray header = HeaderLE;
    const QByteArray root = Root;
    const QByteArray kind1 = R"(84 01 "c" 01 84 04 "ffff")";
    const QByteArray values = "00 00 83 a9a8283f 01 86";
    const QByteArray named = root + R"( 84 01 "c" 06 84 03 "@@@" )";
    // Parts are joined with spaces before bytes() expands them, so each part can be written as its
    // own notation string.
    const auto join = [](std::initializer_list<QByteArray> parts) { return bytes(QByteArrayList(parts).join(' ')); };

    QTest::newRow("empty") << QByteArray() << u"empty"_s;
    QTest::newRow("keyed archive") << bytes(R"("bplist00" d4 01 02)") << u"keyed"_s;
    QTest::newRow("GNUstep archive") << bytes(R"("GNUstep" 20 "archive00062")") << u"GNUstep"_s;
    QTest::newRow("streamer version 3") << bytes(R"(03 0b "typedstream" 81 03 e8)") << u"streamer version 3"_s;
    QTest::newRow("signature length") << bytes(R"(04 0a "streamtype")") << u"signature"_s;
    QTest::newRow("signature text") << bytes(R"(04 0b "streamtypes" 81 e8 03)") << u"signature"_s;
    // A reserved tag (85) where the system version belongs is refused rather than read as a
    // number.
    QTest::newRow("tag as system version")
        << join({R"(04 0b "streamtyped" 85)", root, kind1, values}) << u"reserved tag 0x85"_s;
    QTest::newRow("root type not @") << join({header, R"(84 01 "c" 84)"}) << u"root group"_s;
    QTest::newRow("root object nil") << join({header, R"(84 01 "@" 85)"}) << u"root object"_s;
    QTest::newRow("root object a reference") << join({header, R"(84 01 "@" 92)"}) << u"root object"_s;

    QTest::newRow("wrong class name") << join({header, R"(84 01 "@" 84 84 84 08 "NSColour" 00)"})
                                      << u"expected NSColor"_s;
    QTest::newRow("wrong class version") << join({header, R"(84 01 "@" 84 84 84 07 "NSColor" 01)"})
                                         << u"NSColor version 1"_s;
    QTest::newRow("chain without NSObject")
        << join({header, R"(84 01 "@" 84 84 84 07 "NSColor" 00 85)", kind1, values}) << u"class chain"_s;
    QTest::newRow("chain with an extra superclass")
        << join({header, R"(84 01 "@" 84 84 84 07 "NSColor" 00 84 84 08 "NSObject" 00 84 84 02 "XY" 00 85)", kind1,
                 values})
        << u"must end the chain"_s;
    QTest::newRow("superclass is the class itself")
        << join({header, R"(84 01 "@" 84 84 84 07 "NSColor" 00 93)", kind1, values}) << u"chain has ended"_s;
    // 92 here refers back to the object being built, which cannot serve as its class.
    QTest::newRow("class is the object itself") << join({header, R"(84 01 "@" 84 92)"}) << u"not a class"_s;

    QTest::newRow("kind 7") << join({header, root, R"(84 01 "c" 07 84 04 "ffff")", values}) << u"unsupported kind 7"_s;
    QTest::newRow("kind 0") << join({header, root, R"(84 01 "c" 00)"}) << u"unsupported kind 0"_s;
    QTest::newRow("kind -1") << join({header, root, R"(84 01 "c" ff)"}) << u"unsupported kind -1"_s;
    QTest::newRow("kind group type") << join({header, root, R"(84 01 "C" 01)"}) << u"kind group"_s;
    QTest::newRow("RGB with three values")
        << join({header, root, R"(84 01 "c" 01 84 03 "fff" 00 00 00 86)"}) << u"needs type \"ffff\""_s;
    QTest::newRow("white with four values")
        << join({header, root, R"(84 01 "c" 03 84 04 "ffff")", values}) << u"needs type \"ff\""_s;
    QTest::newRow("named with RGB values")
        << join({header, root, R"(84 01 "c" 06 84 04 "ffff")", values}) << u"needs type \"@@@\""_s;

    // Inside the value group, the new-object, end and 8-byte integer tags cannot stand for a
    // float.
    QTest::newRow("new-object tag as a float") << join({header, root, kind1, "84 00 00 01 86"}) << u"reserved tag"_s;
    QTest::newRow("end tag as a float") << join({header, root, kind1, "00 00 01 86"}) << u"reserved tag"_s;
    QTest::newRow("8-byte integer as a float")
        << join({header, root, kind1, "87 0000000000000000 00 00 01 86"}) << u"reserved tag"_s;

    // A string reference must point at a string already read; 99 points past all of them.
    QTest::newRow("string reference too far") << join({header, root, R"(99 01)"}) << u"does not exist"_s;
    QTest::newRow("81-form string reference")
        << join({header, root, R"(84 01 "c" 01 81 4103)", values}) << u"string 943"_s;
    QTest::newRow("object reference too far") << join({header, named, "84 9f"}) << u"does not exist"_s;
    // The fallback refers back to the root colour while it is still being decoded, so no colour
    // can be its own fallback.
    QTest::newRow("fallback is the unfinished root")
        << join({header, named, "85 85 92 86"}) << u"before it is complete"_s;
    QTest::newRow("catalog name is a colour") << join({header, named, "92"}) << u"not a string"_s;
    QTest::newRow("string object of the wrong class")
        << join({header, named, R"(84 93 95 03 84 02 "ff" 01 01 86)"}) << u"expected NSString"_s;

    QTest::newRow("no end tag") << join({header, root, kind1, "00 00 83 a9a8283f 01 01"}) << u"end of"_s;
    QTest::newRow("trailing bytes") << join({header, root, kind1, values, "00"}) << u"1 trailing bytes"_s;
    // The int32 length is compared with what the archive can supply, and the error quotes the
    // claimed number.
    QTest::newRow("string longer than the data")
        << join({header, named, R"(84 84 84 08 "NSString" 01 94 84 01 "+" 82 ffffff7f "System" 86)"})
        << u"claims 2147483647 bytes"_s;
    // ea is a one-byte integer (−22), which cannot be a length.
    QTest::newRow("negative length") << join({header, root, R"(84 ea "c")"}) << u"negative length"_s;
    QTest::newRow("new string without text") << join({header, root, "84 85"}) << u"without text"_s;

    // Named colours each falling back to the next, deeper than any real
    // archive goes.
    QByteArray deep = header + ' ' + named + "85 85";
    for (int i = 0; i < 12; ++i)
        deep += " 84 93 95 06 96 85 85";
    QTest::newRow("nesting too deep") << bytes(deep + " 85" + QByteArray(" 86").repeated(13)) << u"nested"_s;
}

void TestColorArchive::rejectsMalformedArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, reason);

    const DecodeResult result = decode(archive);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
}

void TestColorArchive::rejectsEveryTruncation_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::newRow("translucent big-endian") << translucentBE();
    QTest::newRow("integral components") << integralLE();
    QTest::newRow("named little-endian") << namedLE();
}

void TestColorArchive::rejectsEveryTruncation()
{
    QFETCH(QByteArray, archive);
    // The whole archive must decode first, so every failure below comes from the cut alone.
    QVERIFY(decode(archive));
    // Length 0 is left out because an empty archive is reported as empty, not as truncated.
    for (qsizetype length = 1; length < archive.size(); ++length) {
        // A copy of exactly this length, so reading past it is a fault the
        // sanitizer build reports.
        const QByteArray prefix = archive.left(length);
        const DecodeResult result = decode(prefix);
        QVERIFY2(!result, qPrintable(QString::number(length)));
        QVERIFY2(result.error.contains(u"truncated"_s), qPrintable(QString::number(length) + u": "_s + result.error));
    }
}

void TestColorArchive::survivesFlippedBytes_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::newRow("translucent little-endian") << translucentLE();
    QTest::newRow("integral components") << integralLE();
    QTest::newRow("named big-endian") << namedBE();
}

void TestColorArchive::survivesFlippedBytes()
{
    QFETCH(QByteArray, archive);
    int rejected = 0;
    for (qsizetype i = 0; i < archive.size(); ++i) {
        // Each byte is flipped in its low bit, a middle bit, its top bit, or all bits: four
        // damaged copies per byte.
        for (const quint8 mask : {0x01, 0x10, 0x80, 0xff}) {
            QByteArray damaged = archive;
            damaged[i] = static_cast<char>(static_cast<quint8>(damaged[i]) ^ mask);
            const DecodeResult result = decode(damaged);
            const QString where = u"byte %1 ^ 0x%2"_s.arg(i).arg(int(mask), 0, 16);
            if (!result) {
                QVERIFY2(!result.error.isEmpty(), qPrintable(where));
                ++rejected;
                continue;
            }
            // Damage that still reads (a changed float, say) must give a
            // colour the writer reproduces byte for byte.
            QVERIFY2(result.error.isEmpty(), qPrintable(where));
            const std::optional<Color> color = result.color->toColor();
            // Only a canonical, little-endian, calibrated RGB archive can match encode's output
            // byte for byte; every other case is skipped.
            if (color && result.color->kind == Kind::CalibratedRGB && !result.color->bigEndian && result.canonical)
                QVERIFY2(encode(*color) == damaged, qPrintable(where));
        }
    }
    // Almost every byte outside the float values is structure.
    QVERIFY(rejected > archive.size());
}

void TestColorArchive::rejectsBadColorStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not Base64") << u"not a colour!"_s << u"Base64"_s;
    // Characters outside Latin-1 cannot be Base64 and are refused, not dropped.
    QTest::newRow("non-Latin-1 text") << u"BAtzdHJlYW10eXBl\u00e9\u4e2d"_s << u"Base64"_s;
    QTest::newRow("line break")
        << u"BAtzdHJlYW10eXBlZIHoA4QBQISEhAdOU0NvbG9yAISECE5TT2Jq\nZWN0AIWEAWMBhARmZmZmAACDqagoPwGG"_s << u"Base64"_s;
    QTest::newRow("empty") << QString() << u"empty"_s;
    // A keyed (bplist) archive gets its own message, both as bytes and as text.
    QTest::newRow("keyed archive") << QString::fromLatin1(QByteArray("bplist00\xd4\x01\x02").toBase64()) << u"keyed"_s;
}

void TestColorArchive::rejectsBadColorStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);

    QString error;
    QVERIFY(!colorFromJsonString(text, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The error pointer is optional; without it the call must still fail the same way.
    QVERIFY(!colorFromJsonString(text)); // no error wanted: must not crash
}

// Runs under QCoreApplication, so no display is needed. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestColorArchive)
#include "tst_colorarchive.moc"
