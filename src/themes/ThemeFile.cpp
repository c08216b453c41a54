/*
 * Saves a theme as indented JSON of its dictionary form and loads one back. Loading applies the
 * same all-or-nothing checks as a shared theme, with the id optional. readFile caps how much it
 * reads and hands the bytes to decode(). writeFile writes through a QSaveFile and returns an empty
 * string on success or a message on failure.
 */
#include "themes/ThemeFile.h"

#include "themes/SharedTheme.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace lumadeck::themefile {

QByteArray encode(const Theme &theme)
{
    return QJsonDocument(theme.dictionary()).toJson(QJsonDocument::Indented);
}

ReadResult decode(QByteArrayView bytes)
{
    ReadResult result;
    // readFile reads at most kMaxFileBytes + 1 bytes, so an oversized file arrives here one byte
    // too long and is rejected instead of being parsed while truncated.
    if (bytes.size() > kMaxFileBytes) {
        result.error = u"The file is too large to be a theme."_s;
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        result.error = u"The file is not valid JSON (%1 at byte %2)."_s.arg(error.errorString()).arg(error.offset);
        return result;
    }
    if (!document.isObject()) {
        result.error = u"The file does not hold a theme."_s;
        return result;
    }
    QString problem;
    // Id::Optional lets a file omit "_id"; any id it does carry must still be a string within
    // kMaxIdLength.
    result.theme = sharedtheme::read(document.object(), sharedtheme::Id::Optional, &problem);
    if (!result.theme)
        result.error = u"The theme in the file is damaged (%1)."_s.arg(problem);
    return result;
}

ReadResult readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult{std::nullopt, u"The file could not be opened: %1."_s.arg(file.errorString())};
    // Read one byte past the limit rather than trusting size(): pipes and
    // special files report none.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ReadResult{std::nullopt, u"The file could not be read: %1."_s.arg(file.errorString())};
    return decode(bytes);
}

QString writeFile(const QString &path, const Theme &theme)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"The file could not be created: %1."_s.arg(file.errorString());
    const QByteArray bytes = encode(theme);
    // QSaveFile replaces the target only on commit(), so a short write or failed commit leaves an
    // existing file at that path untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return u"The file could not be written: %1."_s.arg(file.errorString());
    return {};
}

} // namespace lumadeck::themefile
