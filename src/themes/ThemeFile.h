#pragma once

#include "themes/Theme.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A theme as a file of its own: the dictionary form, colour strings and all,
// as one JSON object, so themes can be passed on without the theme server.
// Reading validates the theme as a download is validated.
namespace lumadeck::themefile {

// A theme file is a few kilobytes; anything far larger is not one.
inline constexpr qint64 kMaxFileBytes = 256 * 1024;

struct ReadResult {
    std::optional<Theme> theme;
    QString error; // set on failure, fit to show to the user
};

QByteArray encode(const Theme &theme);
ReadResult decode(QByteArrayView bytes);

// These touch the disk and may block on a slow or hung file system: call
// them off the GUI thread.
ReadResult readFile(const QString &path);
// Writes atomically (the old file stays whole on failure). Returns the
// error, empty on success.
QString writeFile(const QString &path, const Theme &theme);

} // namespace lumadeck::themefile
