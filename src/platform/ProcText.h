#pragma once

#include <QtGlobal>

#include <cstddef>
#include <string_view>

namespace lumadeck::proctext {

// Small in-place scanners for the text of /proc and sysfs files. They never
// allocate and never read past the view; malformed text makes them return
// false rather than guess.

// Skips blanks (spaces and tabs), then reads an unsigned decimal number.
// False when no digit follows. A number too large for 64 bits saturates at
// the largest value instead of wrapping.
bool takeUnsigned(std::string_view text, std::size_t &pos, quint64 &value);

// Like takeUnsigned, but accepts one leading minus sign (sysfs currents may
// be negative).
bool takeSigned(std::string_view text, std::size_t &pos, qint64 &value);

// Skips blanks, then the following run of non-blank characters. False when
// the line ends first.
bool skipField(std::string_view text, std::size_t &pos);

// The line that starts at pos, without its line break; pos moves past the
// break. False when pos is at the end. A last line without a trailing line
// break is still returned.
bool nextLine(std::string_view text, std::size_t &pos, std::string_view &line);

// A computed figure as a whole number, rounded to nearest and held within
// the range of qint64 (NaN gives 0), so that absurd inputs cannot make the
// conversion undefined.
qint64 roundedInt64(double value);

// The text with blanks and line breaks trimmed from both ends.
std::string_view trimmed(std::string_view text);

} // namespace lumadeck::proctext
