#pragma once

#include "themes/Theme.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Themes that come from outside: items of the theme server's listing and
// theme files. Unlike stored themes, which load field by field with
// defaults, a shared theme is taken whole or not at all: a theme with a
// colour that does not decode would show something its author never made.
namespace lumadeck::sharedtheme {

inline constexpr qsizetype kMaxIdLength = 64;
inline constexpr qsizetype kMaxTextLength = 128; // name and author

enum class Id { Required, Optional };

// Reads one theme in its dictionary form. Keys holding null count as absent
// (the server writes unset fields so). The name must be a non-empty text;
// "_id" (required or not, as asked), the author and every other field the
// dictionary form knows must have the right type and a usable value, and
// texts must fit their limits. Other keys are ignored. On failure returns
// nullopt and, when problem is given, says what was wrong.
std::optional<Theme> read(const QJsonObject &dictionary, Id id, QString *problem = nullptr);

struct Listing {
    QList<Theme> themes; // the usable items, in server order
    QStringList skipped; // one "name: problem" line per item left out
    QString error;       // set when the reply as a whole is unusable
    bool ok() const { return error.isEmpty(); }
};

// Reads the body of a listing reply: {"items": [theme dictionaries]}.
Listing readListing(QByteArrayView body);

} // namespace lumadeck::sharedtheme
