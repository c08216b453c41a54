#pragma once

#include <QtGlobal>

#include <cstddef>
#include <string_view>

namespace lumadeck::proctext {

// Small in-place scanners for the text of /proc and sysfs files. They never
// allocate and never read past the view; malformed text makes them return
// false rather than guess. The ones the process scan runs for every process
// are inline.

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline void skipBlanks(std::string_view text, std::size_t &pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

// Skips blanks (spaces and tabs), then reads an unsigned decimal number.
// False when no digit follows. A number too large for 64 bits saturates at
// the largest value instead of wrapping.
inline bool takeUnsigned(std::string_view text, std::size_t &pos, quint64 &value)
{
    skipBlanks(text, pos);
    std::size_t i = pos;
    quint64 v = 0;
    bool overflow = false;
    while (i < text.size() && static_cast<unsigned char>(text[i] - '0') <= 9) {
        overflow = overflow || __builtin_mul_overflow(v, 10u, &v) ||
                   __builtin_add_overflow(v, static_cast<quint64>(text[i] - '0'), &v);
        ++i;
    }
    if (i == pos)
        return false;
    pos = i;
    value = overflow ? ~quint64(0) : v;
    return true;
}

// Like takeUnsigned, but accepts one leading minus sign (sysfs currents may
// be negative). The magnitude saturates at the largest qint64.
bool takeSigned(std::string_view text, std::size_t &pos, qint64 &value);

// Skips blanks, then the following run of non-blank characters. False when
// the line ends first.
inline bool skipField(std::string_view text, std::size_t &pos)
{
    skipBlanks(text, pos);
    const std::size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos]) && text[pos] != '\n')
        ++pos;
    return pos > start;
}

// The line that starts at pos, without its line break; pos moves past the
// break. False when pos is at the end. A last line without a trailing line
// break is still returned.
inline bool nextLine(std::string_view text, std::size_t &pos, std::string_view &line)
{
    if (pos >= text.size())
        return false;
    const std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
        line = text.substr(pos);
        pos = text.size();
    } else {
        line = text.substr(pos, end - pos);
        pos = end + 1;
    }
    return true;
}

// A computed figure as a whole number, rounded to nearest and held within
// the range of qint64 (NaN gives 0), so that absurd inputs cannot make the
// conversion undefined.
qint64 roundedInt64(double value);

// The text with blanks and line breaks trimmed from both ends.
std::string_view trimmed(std::string_view text);

} // namespace lumadeck::proctext
