/*
 * Converts gamma ramps to and from a four-line text form: the entry count, then one
 * space-separated line each for red, green and blue. For example, two entries per channel give
 * "2\n0 65535\n0 65535\n0 65535\n". fromText accepts only that shape: a count from 1 to 65536, and
 * each line with exactly that many values of at most 65535.
 */
#include "platform/GammaRamps.h"

#include <QByteArrayList>

namespace lumadeck {

namespace {

QByteArray channelLine(const QList<quint16> &channel)
{
    QByteArrayList values;
    values.reserve(channel.size());
    for (quint16 value : channel)
        values << QByteArray::number(value);
    return values.join(' ');
}

std::optional<QList<quint16>> parseChannel(const QByteArray &line, qsizetype size)
{
    // Doubled spaces leave empty fields, which fail toUInt and reject the line.
    const QByteArrayList fields = line.trimmed().split(' ');
    if (fields.size() != size)
        return std::nullopt;
    QList<quint16> channel;
    channel.reserve(size);
    for (const QByteArray &field : fields) {
        bool ok = false;
        const uint value = field.toUInt(&ok);
        if (!ok || value > 65535)
            return std::nullopt;
        channel << quint16(value);
    }
    return channel;
}

} // namespace

QByteArray GammaRamps::toText() const
{
    return QByteArray::number(size()) + '\n' + channelLine(red) + '\n' + channelLine(green) + '\n' + channelLine(blue) +
           '\n';
}

std::optional<GammaRamps> GammaRamps::fromText(const QByteArray &text)
{
    // Outer whitespace and the final newline written by toText are trimmed away before splitting,
    // so a round trip gives exactly 4 lines.
    const QByteArrayList lines = text.trimmed().split('\n');
    if (lines.size() != 4)
        return std::nullopt;
    bool ok = false;
    const int size = lines[0].trimmed().toInt(&ok);
    // X servers report at most a few thousand entries per channel.
    if (!ok || size <= 0 || size > 65536)
        return std::nullopt;
    const auto red = parseChannel(lines[1], size);
    const auto green = parseChannel(lines[2], size);
    const auto blue = parseChannel(lines[3], size);
    if (!red || !green || !blue)
        return std::nullopt;
    return GammaRamps{*red, *green, *blue};
}

} // namespace lumadeck
