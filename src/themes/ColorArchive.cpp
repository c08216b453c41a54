#include "themes/ColorArchive.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

using namespace Qt::StringLiterals;

// Byte layout of the colour archive
// =================================
//
// Header: the streamer version as one byte (04), the signature as a length
// byte (0b) and 11 ASCII bytes, then the system version as an integer
// (1000). The signature "streamtyped" means multi-byte numbers are
// little-endian, "typedstream" means big-endian.
//
// Every value starts with a head byte, read as a signed 8-bit number. The
// bytes 0x80..0x91 are tags; any other byte is the value itself:
//   81  a 2-byte signed integer follows      82  a 4-byte signed integer
//   83  a raw float follows (4 bytes)        84  a new string/object/class
//   85  nil                                  86  end of an object
// An integer v is written as one byte when -110 <= v <= 127, as 81 + int16
// when |v| <= 32767, else as 82 + int32.
//
// A float is written as an integer when it is a whole number that fits an
// int32 (so 0.0 and -0.0 become 00, 1.0 becomes 01); otherwise as 83 and its
// four IEEE bytes.
//
// Shared strings (type strings and class names) are 85, or 84 plus a plain
// string (integer length, bytes) that is appended to the string table, or an
// integer r naming table entry r + 110: the first entry is 0x92, entries from
// 238 on need the 81 form. Objects and classes share a second table numbered
// the same way. A new object takes its slot before its class is read; a new
// class takes its slot after its name and version and before its superclass.
//
// An object is 85, a reference, or 84 + class + typed groups + 86. A class is
// 84 + name + version + superclass, and a chain ends with 85 or with a
// reference to a class read earlier. A typed group is a type string such as
// "ffff" followed by one value per type code. The archive is one group of
// type "@" holding the colour object, whose class chain is NSColor v0 then
// NSObject. Inside the colour: a group "c" holding the kind as one raw byte,
// then a group the kind dictates:
//   1 calibrated RGB "ffff"   2 device RGB "ffff"   3 calibrated white "ff"
//   4 device white "ff"       5 device CMYK "fffff"
//   6 named "@@@": catalog name and colour name (NSString v1 objects, each
//     one group "+" holding UTF-8 bytes), then the fallback colour object.
// Then 86, and the archive ends.

namespace lumadeck::colorarchive {

namespace {

constexpr quint8 TagInt16 = 0x81;
constexpr quint8 TagInt32 = 0x82;
constexpr quint8 TagFloat = 0x83;
constexpr quint8 TagNew = 0x84;
constexpr quint8 TagNil = 0x85;
constexpr quint8 TagEnd = 0x86;

// Table references count from this value: 0x92 names the first slot.
constexpr int FirstReference = -110;
// A named colour holds its fallback colour, which may be named again. Real
// archives nest once; anything deeper than this is rejected.
constexpr int MaxColorDepth = 8;

constexpr bool isTag(quint8 byte)
{
    return byte >= 0x80 && byte <= 0x91;
}

// The writer's whole-number test: a float that truncates to an int32 and
// converts back unchanged is written in the integer form. NaN, infinities
// and magnitudes of 2^31 and more always take the float form.
std::optional<qint32> wholeNumber(float x)
{
    if (!(std::fabs(x) < 2147483648.0f))
        return std::nullopt;
    const auto n = static_cast<qint32>(x);
    if (static_cast<float>(n) != x)
        return std::nullopt;
    return n;
}

// --- writer -----------------------------------------------------------------

// Header, root group, the colour's class chain, the kind group with kind 1
// and the type string of the four components.
constexpr char EncodedHead[] = "\x04\x0bstreamtyped"
                               "\x81\xe8\x03"
                               "\x84\x01@"
                               "\x84"
                               "\x84\x84\x07NSColor\x00"
                               "\x84\x84\x08NSObject\x00"
                               "\x85"
                               "\x84\x01"
                               "c"
                               "\x01"
                               "\x84\x04"
                               "ffff";
constexpr qsizetype EncodedHeadSize = sizeof(EncodedHead) - 1;
static_assert(EncodedHeadSize == 54);

void appendLittleEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xffu));
}

void appendInteger(QByteArray &out, qint32 value)
{
    if (value >= -110 && value <= 127) {
        out.append(static_cast<char>(value));
    } else if (value >= -32767 && value <= 32767) {
        out.append(static_cast<char>(TagInt16));
        appendLittleEndian(out, static_cast<quint32>(value), 2);
    } else {
        out.append(static_cast<char>(TagInt32));
        appendLittleEndian(out, static_cast<quint32>(value), 4);
    }
}

void appendFloat(QByteArray &out, float value)
{
    if (const auto n = wholeNumber(value)) {
        appendInteger(out, *n);
    } else {
        out.append(static_cast<char>(TagFloat));
        appendLittleEndian(out, std::bit_cast<quint32>(value), 4);
    }
}

// --- reader -----------------------------------------------------------------

// One link of the class chain an object must have. version -1 accepts any.
struct ClassLink {
    const char *name;
    int version;
};

constexpr std::array<ClassLink, 2> ColorClasses{{{"NSColor", 0}, {"NSObject", -1}}};
constexpr std::array<ClassLink, 2> StringClasses{{{"NSString", 1}, {"NSObject", -1}}};

// Type string of the component group, by kind (index 0 unused).
constexpr std::array<const char *, 7> KindTypes{{"", "ffff", "ffff", "ff", "ff", "fffff", "@@@"}};

// Quoted, printable form of archive bytes for messages.
QString quoted(QByteArrayView bytes)
{
    constexpr qsizetype MaxShown = 32;
    QString text = u"\""_s;
    for (qsizetype i = 0; i < std::min(bytes.size(), MaxShown); ++i) {
        const auto c = static_cast<quint8>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            text += QLatin1Char(static_cast<char>(c));
        else
            text += u"\\x"_s + QString::number(c, 16).rightJustified(2, u'0');
    }
    if (bytes.size() > MaxShown)
        text += u"..."_s;
    return text + u'"';
}

QString hexByte(quint8 byte)
{
    return u"0x"_s + QString::number(byte, 16).rightJustified(2, u'0');
}

class Reader
{
public:
    explicit Reader(QByteArrayView data)
        : m_data(data)
    {
        // A calibrated RGB archive fills 5 string and 3 object slots, the
        // sample named colour 8 and 7: room for those without regrowing.
        m_strings.reserve(8);
        m_objects.reserve(8);
    }

    DecodeResult run();

private:
    // Entry of the object table: a class, or an object of one of the two
    // classes a colour archive holds.
    struct Slot {
        enum class Type { Class, String, Color };
        Type type = Type::Class;
        bool complete = false; // classes: chain ended; objects: 86 read
        QByteArrayView className;
        int version = 0;
        int superclass = -1;
        QString string;
        std::shared_ptr<DecodedColor> color;
    };

    bool fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    bool need(qsizetype count, QLatin1StringView what)
    {
        if (m_data.size() - m_pos >= count)
            return true;
        return fail(u"truncated archive: it ends at byte %1 while reading %2"_s.arg(m_data.size()).arg(what));
    }

    bool readByte(quint8 &byte, QLatin1StringView what)
    {
        if (!need(1, what))
            return false;
        byte = static_cast<quint8>(m_data[m_pos++]);
        return true;
    }

    bool readUnsigned(quint32 &value, int bytes, QLatin1StringView what)
    {
        if (!need(bytes, what))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint32 byte = static_cast<quint8>(m_data[m_pos + i]);
            value |= m_bigEndian ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
        }
        m_pos += bytes;
        return true;
    }

    bool integerAfterHead(quint8 head, qsizetype start, qint32 &value, QLatin1StringView what);
    bool readInteger(qint32 &value, QLatin1StringView what);
    bool readFloat(float &value, QLatin1StringView what);
    bool readPlainString(std::optional<QByteArrayView> &text, QLatin1StringView what);
    bool readSharedString(std::optional<QByteArrayView> &text, QLatin1StringView what);
    bool readGroupType(QByteArrayView &type, QLatin1StringView what);
    bool expectEnd(QLatin1StringView what);
    bool objectReference(quint8 head, qsizetype start, int &slot, QLatin1StringView what);
    bool readClassChain(std::span<const ClassLink> chain);
    bool readColor(int depth, std::shared_ptr<DecodedColor> &color);
    bool readStringValue(QString &text, QLatin1StringView what);
    bool readColorValue(std::shared_ptr<DecodedColor> &color, int depth);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_bigEndian = false;
    bool m_canonical = true;
    QString m_error;
    std::vector<QByteArrayView> m_strings;
    std::vector<Slot> m_objects;
};

bool Reader::integerAfterHead(quint8 head, qsizetype start, qint32 &value, QLatin1StringView what)
{
    if (head == TagInt16) {
        quint32 raw = 0;
        if (!readUnsigned(raw, 2, what))
            return false;
        value = static_cast<qint16>(raw);
        if ((value >= -110 && value <= 127) || value == -32768)
            m_canonical = false;
        return true;
    }
    if (head == TagInt32) {
        quint32 raw = 0;
        if (!readUnsigned(raw, 4, what))
            return false;
        value = static_cast<qint32>(raw);
        if (value >= -32767 && value <= 32767)
            m_canonical = false;
        return true;
    }
    if (isTag(head))
        return fail(
            u"reserved tag %1 at byte %2 where a number is expected (%3)"_s.arg(hexByte(head)).arg(start).arg(what));
    value = static_cast<qint8>(head);
    return true;
}

bool Reader::readInteger(qint32 &value, QLatin1StringView what)
{
    const qsizetype start = m_pos;
    quint8 head = 0;
    return readByte(head, what) && integerAfterHead(head, start, value, what);
}

bool Reader::readFloat(float &value, QLatin1StringView what)
{
    const qsizetype start = m_pos;
    quint8 head = 0;
    if (!readByte(head, what))
        return false;
    if (head == TagFloat) {
        quint32 raw = 0;
        if (!readUnsigned(raw, 4, what))
            return false;
        value = std::bit_cast<float>(raw);
        if (wholeNumber(value))
            m_canonical = false;
        return true;
    }
    qint32 n = 0;
    if (!integerAfterHead(head, start, n, what))
        return false;
    value = static_cast<float>(n);
    if (wholeNumber(value) != n)
        m_canonical = false;
    return true;
}

bool Reader::readPlainString(std::optional<QByteArrayView> &text, QLatin1StringView what)
{
    const qsizetype start = m_pos;
    quint8 head = 0;
    if (!readByte(head, what))
        return false;
    if (head == TagNil) {
        text.reset();
        return true;
    }
    qint32 length = 0;
    if (!integerAfterHead(head, start, length, what))
        return false;
    if (length < 0)
        return fail(u"negative length %1 at byte %2 (%3)"_s.arg(length).arg(start).arg(what));
    if (length > m_data.size() - m_pos)
        return fail(
            u"truncated archive: %1 at byte %2 claims %3 bytes, only %4 remain"_s.arg(what).arg(start).arg(length).arg(
                m_data.size() - m_pos));
    text = m_data.sliced(m_pos, length);
    m_pos += length;
    return true;
}

bool Reader::readSharedString(std::optional<QByteArrayView> &text, QLatin1StringView what)
{
    const qsizetype start = m_pos;
    quint8 head = 0;
    if (!readByte(head, what))
        return false;
    if (head == TagNil) {
        text.reset();
        return true;
    }
    if (head == TagNew) {
        if (!readPlainString(text, what))
            return false;
        if (!text)
            return fail(u"new string without text at byte %1 (%2)"_s.arg(start).arg(what));
        m_strings.push_back(*text);
        return true;
    }
    qint32 reference = 0;
    if (!integerAfterHead(head, start, reference, what))
        return false;
    const qint64 index = qint64(reference) - FirstReference;
    if (index < 0 || index >= qint64(m_strings.size()))
        return fail(
            u"reference at byte %1 to string %2, which does not exist yet (%3)"_s.arg(start).arg(index).arg(what));
    text = m_strings[static_cast<size_t>(index)];
    return true;
}

bool Reader::readGroupType(QByteArrayView &type, QLatin1StringView what)
{
    const qsizetype start = m_pos;
    std::optional<QByteArrayView> text;
    if (!readSharedString(text, what))
        return false;
    if (!text)
        return fail(u"missing type string at byte %1 (%2)"_s.arg(start).arg(what));
    type = *text;
    return true;
}

bool Reader::expectEnd(QLatin1StringView what)
{
    const qsizetype start = m_pos;
    quint8 byte = 0;
    if (!readByte(byte, what))
        return false;
    if (byte != TagEnd)
        return fail(u"expected the end of %1 (0x86) at byte %2, found %3"_s.arg(what).arg(start).arg(hexByte(byte)));
    return true;
}

bool Reader::objectReference(quint8 head, qsizetype start, int &slot, QLatin1StringView what)
{
    qint32 reference = 0;
    if (!integerAfterHead(head, start, reference, what))
        return false;
    const qint64 index = qint64(reference) - FirstReference;
    if (index < 0 || index >= qint64(m_objects.size()))
        return fail(
            u"reference at byte %1 to object %2, which does not exist yet (%3)"_s.arg(start).arg(index).arg(what));
    slot = static_cast<int>(index);
    return true;
}

bool Reader::readClassChain(std::span<const ClassLink> chain)
{
    const auto expectedName = [&](size_t i) { return QLatin1StringView(chain[i].name); };
    const auto checkName = [&](size_t i, QByteArrayView name, qsizetype at) {
        if (i >= chain.size())
            return fail(u"wrong class chain: %1 must end the chain, found %2 at byte %3"_s
                            .arg(expectedName(i - 1), quoted(name))
                            .arg(at));
        if (name != QByteArrayView(chain[i].name))
            return fail(
                u"wrong class chain: expected %1, found %2 at byte %3"_s.arg(expectedName(i), quoted(name)).arg(at));
        return true;
    };
    const auto checkVersion = [&](size_t i, int version, qsizetype at) {
        if (chain[i].version >= 0 && version != chain[i].version)
            return fail(u"wrong class chain: %1 version %2 at byte %3, expected %4"_s.arg(expectedName(i))
                            .arg(version)
                            .arg(at)
                            .arg(chain[i].version));
        return true;
    };

    // New classes of this chain become referable as complete classes only
    // once the chain has ended, so no chain can loop back into itself.
    // checkName() bounds a chain to chain.size() new classes.
    std::array<int, 4> pending{};
    size_t pendingCount = 0;
    int previous = -1;
    const auto link = [&](int superclass) {
        if (previous >= 0)
            m_objects[static_cast<size_t>(previous)].superclass = superclass;
        for (size_t k = 0; k < pendingCount; ++k)
            m_objects[static_cast<size_t>(pending[k])].complete = true;
    };

    for (size_t i = 0;; ++i) {
        const qsizetype start = m_pos;
        quint8 head = 0;
        if (!readByte(head, "a class"_L1))
            return false;
        if (head == TagNil) {
            if (i < chain.size())
                return fail(u"wrong class chain: it ends at byte %1, expected %2"_s.arg(start).arg(expectedName(i)));
            link(-1);
            return true;
        }
        if (head == TagNew) {
            std::optional<QByteArrayView> name;
            if (!readSharedString(name, "a class name"_L1))
                return false;
            if (!name)
                return fail(u"wrong class chain: class without a name at byte %1"_s.arg(start));
            if (!checkName(i, *name, start))
                return false;
            qint32 version = 0;
            if (!readInteger(version, "a class version"_L1) || !checkVersion(i, version, start))
                return false;
            if (chain[i].version < 0 && version != 0)
                m_canonical = false;
            const int slot = static_cast<int>(m_objects.size());
            Slot entry;
            entry.type = Slot::Type::Class;
            entry.className = *name;
            entry.version = version;
            m_objects.push_back(entry);
            if (previous >= 0)
                m_objects[static_cast<size_t>(previous)].superclass = slot;
            previous = slot;
            pending[pendingCount++] = slot;
            continue;
        }

        // A reference to a class read earlier ends the chain: the rest of it
        // is that class's own chain.
        int slot = -1;
        if (!objectReference(head, start, slot, "a class reference"_L1))
            return false;
        const Slot &target = m_objects[static_cast<size_t>(slot)];
        if (target.type != Slot::Type::Class)
            return fail(u"reference at byte %1 to object %2, which is not a class"_s.arg(start).arg(slot));
        if (!target.complete)
            return fail(u"reference at byte %1 to class %2 before its chain has ended"_s.arg(start).arg(slot));
        size_t j = i;
        for (int walk = slot; walk >= 0; ++j) {
            const Slot &cls = m_objects[static_cast<size_t>(walk)];
            if (!checkName(j, cls.className, start) || !checkVersion(j, cls.version, start))
                return false;
            walk = cls.superclass;
        }
        if (j < chain.size())
            return fail(u"wrong class chain: the class referenced at byte %1 has no superclass %2"_s.arg(start).arg(
                expectedName(j)));
        link(slot);
        return true;
    }
}

bool Reader::readColor(int depth, std::shared_ptr<DecodedColor> &color)
{
    if (depth > MaxColorDepth)
        return fail(u"colours nested more than %1 deep at byte %2"_s.arg(MaxColorDepth).arg(m_pos));
    const auto slot = m_objects.size();
    Slot entry;
    entry.type = Slot::Type::Color;
    m_objects.push_back(entry);

    if (!readClassChain(ColorClasses))
        return false;

    qsizetype start = m_pos;
    QByteArrayView type;
    if (!readGroupType(type, "the kind group"_L1))
        return false;
    if (type != "c")
        return fail(u"kind group type is %1 at byte %2, expected \"c\""_s.arg(quoted(type)).arg(start));
    quint8 kindByte = 0;
    if (!readByte(kindByte, "the colour kind"_L1))
        return false;
    const int kind = static_cast<qint8>(kindByte);
    if (kind < 1 || kind > 6)
        return fail(u"unsupported kind %1"_s.arg(kind));

    start = m_pos;
    const QByteArrayView expectedType(KindTypes[static_cast<size_t>(kind)]);
    if (!readGroupType(type, "the colour values"_L1))
        return false;
    if (type != expectedType)
        return fail(u"kind %1 needs type %2, found %3 at byte %4"_s.arg(kind)
                        .arg(quoted(expectedType), quoted(type))
                        .arg(start));

    auto result = std::make_shared<DecodedColor>();
    result->kind = static_cast<Kind>(kind);
    result->bigEndian = m_bigEndian;
    if (result->kind == Kind::Named) {
        if (!readStringValue(result->catalogName, "the catalog name"_L1) ||
            !readStringValue(result->colorName, "the colour name"_L1) || !readColorValue(result->fallback, depth + 1))
            return false;
    } else {
        result->components.resize(static_cast<size_t>(expectedType.size()));
        for (float &component : result->components) {
            if (!readFloat(component, "a colour component"_L1))
                return false;
        }
    }
    if (!expectEnd("the colour object"_L1))
        return false;

    m_objects[slot].color = result;
    m_objects[slot].complete = true;
    color = std::move(result);
    return true;
}

bool Reader::readStringValue(QString &text, QLatin1StringView what)
{
    const qsizetype start = m_pos;
    quint8 head = 0;
    if (!readByte(head, what))
        return false;
    if (head == TagNil) {
        text.clear();
        return true;
    }
    if (head == TagNew) {
        const auto slot = m_objects.size();
        Slot entry;
        entry.type = Slot::Type::String;
        m_objects.push_back(entry);
        if (!readClassChain(StringClasses))
            return false;
        const qsizetype typeStart = m_pos;
        QByteArrayView type;
        if (!readGroupType(type, what))
            return false;
        if (type != "+")
            return fail(u"string type is %1 at byte %2, expected \"+\""_s.arg(quoted(type)).arg(typeStart));
        std::optional<QByteArrayView> bytes;
        if (!readPlainString(bytes, what) || !expectEnd(what))
            return false;
        text = bytes ? QString::fromUtf8(*bytes) : QString();
        m_objects[slot].string = text;
        m_objects[slot].complete = true;
        return true;
    }
    int slot = -1;
    if (!objectReference(head, start, slot, what))
        return false;
    const Slot &target = m_objects[static_cast<size_t>(slot)];
    if (target.type != Slot::Type::String)
        return fail(u"reference at byte %1 to object %2, which is not a string (%3)"_s.arg(start).arg(slot).arg(what));
    if (!target.complete)
        return fail(u"reference at byte %1 to object %2 before it is complete"_s.arg(start).arg(slot));
    text = target.string;
    return true;
}

bool Reader::readColorValue(std::shared_ptr<DecodedColor> &color, int depth)
{
    const qsizetype start = m_pos;
    quint8 head = 0;
    if (!readByte(head, "the fallback colour"_L1))
        return false;
    if (head == TagNil) {
        color.reset();
        return true;
    }
    if (head == TagNew)
        return readColor(depth, color);
    int slot = -1;
    if (!objectReference(head, start, slot, "the fallback colour"_L1))
        return false;
    const Slot &target = m_objects[static_cast<size_t>(slot)];
    if (target.type != Slot::Type::Color)
        return fail(u"reference at byte %1 to object %2, which is not a colour"_s.arg(start).arg(slot));
    if (!target.complete)
        return fail(u"reference at byte %1 to colour %2 before it is complete"_s.arg(start).arg(slot));
    color = target.color;
    return true;
}

DecodeResult Reader::run()
{
    DecodeResult result;
    const auto failed = [&] {
        result.error = m_error;
        return result;
    };

    if (m_data.isEmpty()) {
        result.error = u"empty archive"_s;
        return result;
    }
    const auto version = static_cast<quint8>(m_data[0]);
    if (version != 4) {
        if (m_data.startsWith("bplist00"))
            fail(u"keyed archive (bplist00), expected a classic typed-stream archive"_s);
        else if (m_data.startsWith("GNUstep archive"))
            fail(u"GNUstep archive, expected a classic typed-stream archive"_s);
        else
            fail(u"unsupported streamer version %1, expected 4"_s.arg(static_cast<qint8>(version)));
        return failed();
    }
    m_pos = 1;

    quint8 length = 0;
    if (!readByte(length, "the signature"_L1))
        return failed();
    if (length != 11) {
        fail(u"bad signature: length byte %1, expected 0x0b"_s.arg(hexByte(length)));
        return failed();
    }
    if (!need(11, "the signature"_L1))
        return failed();
    const QByteArrayView signature = m_data.sliced(m_pos, 11);
    m_pos += 11;
    if (signature == "typedstream") {
        m_bigEndian = true;
    } else if (signature != "streamtyped") {
        fail(u"bad signature %1, expected \"streamtyped\" or \"typedstream\""_s.arg(quoted(signature)));
        return failed();
    }
    qint32 systemVersion = 0;
    if (!readInteger(systemVersion, "the system version"_L1))
        return failed();
    if (systemVersion != 1000)
        m_canonical = false;

    qsizetype start = m_pos;
    QByteArrayView rootType;
    if (!readGroupType(rootType, "the root group"_L1))
        return failed();
    if (rootType != "@") {
        fail(u"root group type is %1 at byte %2, expected \"@\""_s.arg(quoted(rootType)).arg(start));
        return failed();
    }
    start = m_pos;
    quint8 head = 0;
    if (!readByte(head, "the root object"_L1))
        return failed();
    if (head != TagNew) {
        fail(u"root object at byte %1 starts with %2, expected a new object (0x84)"_s.arg(start).arg(hexByte(head)));
        return failed();
    }
    std::shared_ptr<DecodedColor> color;
    if (!readColor(0, color))
        return failed();
    if (m_pos != m_data.size()) {
        fail(u"%1 trailing bytes after the end of the colour at byte %2"_s.arg(m_data.size() - m_pos).arg(m_pos));
        return failed();
    }
    result.color = std::move(*color);
    result.canonical = m_canonical;
    return result;
}

} // namespace

std::optional<Color> DecodedColor::toColor() const
{
    const DecodedColor *c = this;
    for (int hops = 0; c->kind == Kind::Named; ++hops) {
        if (!c->fallback || hops >= MaxColorDepth)
            return std::nullopt;
        c = c->fallback.get();
    }
    const std::vector<float> &v = c->components;
    const auto space = (c->kind == Kind::CalibratedRGB || c->kind == Kind::CalibratedWhite)
                           ? Color::Space::CalibratedRGB
                           : Color::Space::DeviceRGB;
    switch (c->kind) {
    case Kind::CalibratedRGB:
    case Kind::DeviceRGB:
        if (v.size() != 4)
            return std::nullopt;
        return Color(v[0], v[1], v[2], v[3], space);
    case Kind::CalibratedWhite:
    case Kind::DeviceWhite:
        if (v.size() != 2)
            return std::nullopt;
        return Color(v[0], v[0], v[0], v[1], space);
    case Kind::DeviceCMYK:
        // Naive conversion without a colour profile: each of r, g, b is
        // what its ink and the black ink leave, r = (1 - c)(1 - k).
        if (v.size() != 5)
            return std::nullopt;
        return Color((1.0f - v[0]) * (1.0f - v[3]), (1.0f - v[1]) * (1.0f - v[3]), (1.0f - v[2]) * (1.0f - v[3]), v[4],
                     space);
    case Kind::Named: break;
    }
    return std::nullopt;
}

DecodeResult decode(QByteArrayView bytes)
{
    return Reader(bytes).run();
}

QByteArray encode(const Color &color)
{
    QByteArray out;
    out.reserve(EncodedHeadSize + 4 * 5 + 1);
    out.append(EncodedHead, EncodedHeadSize);
    appendFloat(out, color.red());
    appendFloat(out, color.green());
    appendFloat(out, color.blue());
    appendFloat(out, color.alpha());
    out.append(static_cast<char>(TagEnd));
    return out;
}

QString jsonString(const Color &color)
{
    return QString::fromLatin1(encode(color).toBase64());
}

std::optional<Color> colorFromJsonString(QStringView text, QString *error)
{
    const auto setError = [error](const QString &message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return setError(u"colour string is not valid Base64"_s);
    const DecodeResult result = decode(bytes.decoded);
    if (!result)
        return setError(result.error);
    auto color = result.color->toColor();
    if (!color)
        return setError(u"named colour %1 has no fallback colour"_s.arg(result.color->colorName));
    if (error)
        error->clear();
    return color;
}

} // namespace lumadeck::colorarchive
