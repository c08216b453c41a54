/*
 * Tests theme files and importing. themefile::writeFile and readFile store a theme's dictionary as
 * a JSON file and load it back. decode rejects bad input with a message instead of falling back
 * field by field as fromDictionary does. ThemeManager::importTheme gives an imported theme a fresh
 * id when its id is empty or already taken. withField builds a file body from customTheme's
 * dictionary with one key replaced, or removed when the value given is undefined.
 */
#include "ThemeTestSupport.h"

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ThemeFile.h"
#include "themes/ThemeManager.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registers Theme with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(lumadeck::Theme)

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

Theme customTheme()
{
    Theme t;
    t.setId(u"314159"_s);
    t.setName(u"Harbour at Dusk"_s);
    t.setAuthor(u"Mira"_s);
    t.setMaterial(material::UltraDark);
    t.setEnableVibrancy(false);
    t.setPanelColor(Color::fromRgb(0.12, 0.2, 0.31, 0.9));
    t.setLabelColor(Color::fromRgb(0.95, 0.9, 0.8, 1.0));
    t.setSecondaryLabelColor(Color::fromWhite(0.0, 0.5)); // stored as 0.51 with vibrancy off
    t.setTintColor(Color::fromRgb(1.0 / 3.0, 0.1, 0.7, 0.15));
    t.setGraphColor(Color::fromRgb(86 / 255.0, 168 / 255.0, 1.0, 0.5));
    t.setGraphBorderStyle(BorderStyle::none);
    t.setCreatedAt(1569090387.25);
    t.setUpdatedAt(1700000000);
    return t;
}

QByteArray withField(const QString &key, const QJsonValue &value)
{
    QJsonObject d = customTheme().dictionary();
    if (value.isUndefined())
        d.remove(key);
    else
        d.insert(key, value);
    return QJsonDocument(d).toJson();
}

} // namespace

class TestThemeFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportThenImportGivesAnEqualTheme_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("custom, vibrancy off") << customTheme();
        QTest::newRow("built-in") << Theme::darkGlass();
        Theme odd = customTheme();
        odd.setMaterial(5); // not one the editor offers; passes through
        odd.setEnableVibrancy(true);
        QTest::newRow("unknown material, vibrancy on") << odd;
    }

    void exportThenImportGivesAnEqualTheme()
    {
        QFETCH(Theme, theme);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"theme.json"_s);
        // writeFile returns an empty string on success and an error message otherwise.
        QCOMPARE(themefile::writeFile(path, theme), QString());

        const themefile::ReadResult read = themefile::readFile(path);
        // read.theme is empty on failure, and then read.error says why.
        QVERIFY2(read.theme, qPrintable(read.error));
        QCOMPARE(*read.theme, theme);
        // Checked separately because Theme's == ignores the author.
        QCOMPARE(read.theme->author(), theme.author());
        QCOMPARE(read.theme->dictionary(), theme.dictionary());

        // The file is the store's dictionary form, readable as such.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), theme.dictionary());
    }

    // Errors are matched as substrings, so the rows for colours, material and border style check
    // only the key part of the message. A name must be present, not blank, and at most 128
    // characters long. The whole file may be at most kMaxFileBytes.
    void importRejectsWhatADownloadWould_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("name: Dark") << u"The file is not valid JSON"_s;
        QTest::newRow("a list") << QByteArray("[{}]") << u"The file does not hold a theme."_s;
        QTest::newRow("no name") << withField(u"name"_s, QJsonValue()) << u"damaged (name: missing)"_s;
        QTest::newRow("blank name") << withField(u"name"_s, u"  "_s) << u"damaged (name: empty)"_s;
        QTest::newRow("long name") << withField(u"name"_s, QString(200, u'n'))
                                   << u"damaged (name: longer than 128 characters)"_s;
        QTest::newRow("broken colour") << withField(u"tintColor"_s, u"%%%"_s) << u"damaged (tintColor: "_s;
        QTest::newRow("colour of the wrong type") << withField(u"knobColor"_s, 7) << u"damaged (knobColor: "_s;
        QTest::newRow("material as text") << withField(u"material"_s, u"dark"_s) << u"damaged (material: "_s;
        QTest::newRow("border style 2") << withField(u"graphBorderStyle"_s, 2) << u"damaged (graphBorderStyle: "_s;
        QTest::newRow("id of the wrong type") << withField(u"_id"_s, 12) << u"damaged (_id: not a string)"_s;
        QTest::newRow("too large") << QByteArray(themefile::kMaxFileBytes + 1, ' ')
                                   << u"The file is too large to be a theme."_s;
    }

    void importRejectsWhatADownloadWould()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // decode checks raw bytes directly, with no file involved.
        const themefile::ReadResult read = themefile::decode(bytes);
        QVERIFY(!read.theme);
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
    }

    void missingFileSaysSo()
    {
        const themefile::ReadResult read = themefile::readFile(u"/nonexistent/theme.json"_s);
        QVERIFY(!read.theme);
        QVERIFY2(read.error.startsWith(u"The file could not be opened"_s), qPrintable(read.error));
        QTemporaryDir dir;
        // Writing into a directory that does not exist returns a non-empty error.
        QVERIFY(!themefile::writeFile(dir.filePath(u"missing/theme.json"_s), customTheme()).isEmpty());
    }

    void importedThemeNeverTakesAnIdInUse_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("kept");
        QTest::newRow("free id") << u"271828"_s << true;
        QTest::newRow("id of a built-in") << u"Dark"_s << false;
        QTest::newRow("id of a custom theme") << u"314159"_s << false;
        QTest::newRow("no id") << QString() << false;
    }

    // The store starts with the custom theme, id 314159, alongside the built-ins. A free id is
    // kept, but an empty id or one used by a built-in or a custom theme is replaced with one no
    // other theme has.
    void importedThemeNeverTakesAnIdInUse()
    {
        QFETCH(QString, id);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_s));
        settings.setValue(keys::Themes, QJsonArray{customTheme().dictionary()});
        ThemeManager store(&settings, NotificationCenter::defaultCenter());
        int downloads = 0;
        QObject observer;
        // Counts ThemeDownload notifications; each import must post exactly one.
        NotificationCenter::defaultCenter()->addObserver(notifications::ThemeDownload, &observer, [&] { ++downloads; });

        Theme imported = customTheme();
        imported.setName(u"Imported"_s);
        imported.setId(id);
        const auto theme = std::make_shared<Theme>(imported);
        store.importTheme(theme);

        QCOMPARE(downloads, 1);
        // The store appends the very object it was given, so the id change is visible through
        // theme.
        QCOMPARE(store.themes().last(), theme);
        QCOMPARE(theme->id() == id, kept);
        QVERIFY(!theme->id().isEmpty());
        QCOMPARE(std::count_if(store.themes().begin(), store.themes().end(),
                               [&](const ThemePtr &t) { return t->id() == theme->id(); }),
                 1);
        // After the import, the store reports the settings as saved with this theme.
        QVERIFY(store.isSavedWithTheme(*theme));
    }
};

QTEST_GUILESS_MAIN(TestThemeFile)
#include "tst_themefile.moc"
