// Reads arbitrary bytes as a theme server reply: the listing, the error
// body, the expiry header and a theme file. Besides the sanitizers' checks
// it holds the readers to what the store relies on: every theme let
// through has a name and an id within their limits, loads back from its own
// dictionary equal and without problems, and every item of the reply is
// either listed or named as left out.

#include "FuzzCheck.h"

#include "themes/SharedTheme.h"
#include "themes/ThemeFile.h"
#include "themes/ThemeServerProtocol.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdint>

using namespace lumadeck;

namespace {

void checkShared(const Theme &theme)
{
    FUZZ_CHECK(!theme.name().trimmed().isEmpty());
    FUZZ_CHECK(theme.name().size() <= sharedtheme::kMaxTextLength);
    FUZZ_CHECK(theme.id().size() <= sharedtheme::kMaxIdLength);
    FUZZ_CHECK(theme == theme); // no NaN got in
    QStringList problems;
    const Theme again = Theme::fromDictionary(theme.dictionary(), &problems);
    FUZZ_CHECK(problems.isEmpty());
    FUZZ_CHECK(again == theme);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    const sharedtheme::Listing listing = sharedtheme::readListing(bytes);
    if (listing.ok()) {
        const QJsonArray items = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("items")).toArray();
        FUZZ_CHECK(listing.themes.size() + listing.skipped.size() == items.size());
        for (const Theme &theme : listing.themes) {
            checkShared(theme);
            FUZZ_CHECK(!theme.id().isEmpty());
        }
    } else {
        FUZZ_CHECK(listing.themes.isEmpty() && listing.skipped.isEmpty());
    }

    const QString error = themeserver::serverErrorText(bytes);
    FUZZ_CHECK(error.size() <= themeserver::kMaxErrorTextLength);
    FUZZ_CHECK(!error.contains(QLatin1Char('\n')));

    if (const auto expiry = themeserver::parseExpirationDate(QString::fromLatin1(bytes)))
        FUZZ_CHECK(expiry->isValid());

    const themefile::ReadResult file = themefile::decode(bytes);
    FUZZ_CHECK(file.theme.has_value() != !file.error.isEmpty());
    if (file.theme) {
        checkShared(*file.theme);
        const themefile::ReadResult again = themefile::decode(themefile::encode(*file.theme));
        FUZZ_CHECK(again.theme && *again.theme == *file.theme && again.theme->author() == file.theme->author());
    }
    return 0;
}
