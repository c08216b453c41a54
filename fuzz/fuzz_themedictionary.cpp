// Loads a theme from arbitrary bytes parsed as JSON, the way stored and
// downloaded themes reach the program. Besides the sanitizers' checks it
// holds the loader to what the store relies on: whatever loads, the theme's
// own dictionary loads back cleanly into an equal theme, and a second trip
// changes nothing, whether the dictionary stays in memory or goes through
// the settings file's JSON text.

#include "FuzzCheck.h"

#include "themes/Theme.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace lumadeck;

namespace {

void checkReloads(const Theme &first, const QJsonObject &dictionary)
{
    QStringList problems;
    const Theme second = Theme::fromDictionary(dictionary, &problems);
    FUZZ_CHECK(problems.isEmpty());
    FUZZ_CHECK(second == first);
    FUZZ_CHECK(second.author() == first.author());
    FUZZ_CHECK(!second.version());
    // Compared with the first theme's own dictionary rather than the one
    // loaded: a number read back from JSON text may be held as an integer,
    // and QJsonObject equality tells that from the same value as a double.
    FUZZ_CHECK(second.dictionary() == first.dictionary());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;

    QStringList problems;
    const Theme first = Theme::fromDictionary(document.object(), &problems);
    const QJsonObject dictionary = first.dictionary();
    FUZZ_CHECK(dictionary.size() == 19);
    FUZZ_CHECK(first == first); // no NaN got in

    checkReloads(first, dictionary);

    const QJsonDocument written(dictionary);
    const QJsonObject reread = QJsonDocument::fromJson(written.toJson(QJsonDocument::Compact)).object();
    checkReloads(first, reread);
    return 0;
}
