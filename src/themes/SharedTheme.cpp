/*
 * Validates themes that arrive from outside before any of them is used. read() drops null-valued
 * keys and checks the name, id and author texts itself. It then lets Theme::fromDictionary load
 * the rest and turns the first problem it reports into a rejection. readListing() parses a server
 * reply and rejects it whole when its shape is wrong. Otherwise it passes each item through read()
 * with a required id, keeping the themes that load and writing one labelled line for each item it
 * skips.
 */
#include "themes/SharedTheme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumadeck::sharedtheme {

namespace {

// Longest item name quoted in a skip message; a longer name is cut to this many characters and
// followed by an ellipsis.
constexpr qsizetype kMaxNameInMessage = 40;

bool fail(QString *problem, const QString &why)
{
    if (problem)
        *problem = why;
    return false;
}

// fail() always returns false, so the || yields false exactly when a required key is absent and
// true when an optional one is. Length counts QString units (UTF-16), and only required texts must
// be non-blank, so an optional "_id" of "" passes while a required one fails as empty.
bool checkText(const QJsonObject &d, QLatin1StringView key, qsizetype limit, bool required, QString *problem)
{
    const auto it = d.constFind(key);
    if (it == d.constEnd())
        return !required || fail(problem, key + u": missing"_s);
    if (!it->isString())
        return fail(problem, key + u": not a string"_s);
    const QString text = it->toString();
    if (required && text.trimmed().isEmpty())
        return fail(problem, key + u": empty"_s);
    if (text.size() > limit)
        return fail(problem, key + u": longer than %1 characters"_s.arg(limit));
    return true;
}

// How an item is named in a message: its name when it has a usable one.
QString itemLabel(const QJsonObject &item, qsizetype index)
{
    const QString name = item.value("name"_L1).toString().simplified();
    if (name.isEmpty())
        return u"item %1"_s.arg(index + 1);
    return name.size() > kMaxNameInMessage ? name.left(kMaxNameInMessage) + u'\u2026' : name;
}

} // namespace

std::optional<Theme> read(const QJsonObject &dictionary, Id id, QString *problem)
{
    // Copying only the non-null entries makes both checkText and fromDictionary see a null as
    // absent rather than as a value of the wrong type.
    QJsonObject d;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        if (!it->isNull())
            d.insert(it.key(), it.value());
    }
    if (!checkText(d, "name"_L1, kMaxTextLength, true, problem) ||
        !checkText(d, "_id"_L1, kMaxIdLength, id == Id::Required, problem) ||
        !checkText(d, "author"_L1, kMaxTextLength, false, problem))
        return std::nullopt;

    QStringList problems;
    // Problems arrive in fromDictionary's loading order (name, colours, then the scalar fields);
    // only the first is reported, so the caller sees one reason per theme.
    Theme theme = Theme::fromDictionary(d, &problems);
    if (!problems.isEmpty()) {
        fail(problem, problems.first());
        return std::nullopt;
    }
    return theme;
}

Listing readListing(QByteArrayView body)
{
    Listing listing;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        listing.error = u"Malformed data received while fetching themes."_s;
        return listing;
    }
    const QJsonValue items = document.object().value("items"_L1);
    const QJsonArray list = items.toArray();
    // A single non-object entry makes the whole reply unusable, whereas an object that fails
    // read() only skips that item; for example {"items": [{...}, 5]} yields an error and no themes
    // at all.
    if (!items.isArray() || std::any_of(list.begin(), list.end(), [](const QJsonValue &v) { return !v.isObject(); })) {
        listing.error = u"Themes were missing from server response."_s;
        return listing;
    }
    // The index is passed to itemLabel so that an item with no usable name is still identifiable,
    // e.g. the third item becomes "item 3".
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject item = list.at(i).toObject();
        QString problem;
        if (std::optional<Theme> theme = read(item, Id::Required, &problem))
            listing.themes.append(std::move(*theme));
        else
            listing.skipped.append(itemLabel(item, i) + u": "_s + problem);
    }
    return listing;
}

} // namespace lumadeck::sharedtheme
