/*
 * Tests Theme as a value: its defaults, the four built-in themes, the dictionary written to the
 * settings file and read back, per-field fallback when one stored value is wrong, and the vibrancy
 * rules that hide the panel colour and snap label colours. Each data-driven slot has a matching
 * _data function that QTest runs first to build its rows. customTheme supplies a theme with every
 * field off its default. throughJsonText sends dictionaries through real JSON text, so the number
 * and string encodings are exercised too. The kChanges table drives the equality rows, one field
 * change per row.
 */
#include "ThemeTestSupport.h"

#include "themes/ColorArchive.h"
#include "themes/Theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <limits>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// A theme with every field away from its default, vibrancy off, and label
// colours that neither vibrancy rule touches, so its dictionary holds exactly
// what is stored.
Theme customTheme()
{
    Theme t;
    t.setId(u"4711"_s);
    t.setName(u"Sunset"_s);
    t.setAuthor(u"Someone"_s);
    t.setMaterial(material::UltraDark);
    t.setPanelColor(Color::fromRgb(0.2, 0.1, 0.05, 0.9));
    t.setTintColor(Color::fromRgb(0.9, 0.4, 0.1, 0.3));
    t.setControlColor(Color::fromRgb(0.1, 0.2, 0.3, 0.4));
    t.setActiveColor(Color::fromRgb(1.0, 0.8, 0.6, 0.7));
    t.setLabelColor(Color::fromRgb(1.0, 0.9, 0.8, 0.95));
    t.setSecondaryLabelColor(Color::fromRgb(0.7, 0.7, 0.6, 0.6));
    t.setButtonColor(Color::fromRgb(0.3, 0.2, 0.1, 0.2));
    t.setButtonDetailColor(Color::fromRgb(0.95, 0.95, 0.9, 1.0));
    t.setActiveButtonDetailColor(Color::fromRgb(0.05, 0.05, 0.1, 0.8));
    t.setKnobColor(Color::fromRgb(0.99, 0.98, 0.97, 1.0));
    t.setGraphColor(Color::fromRgb(1.0, 0.5, 0.0, 0.45));
    t.setGraphBorderStyle(BorderStyle::none);
    t.setEnableVibrancy(false);
    // A timestamp with six decimals; roundTrip compares dates with == rather than QCOMPARE, so
    // this must survive the JSON text unchanged to the last bit.
    t.setCreatedAt(1456789012.345678);
    t.setUpdatedAt(1456789999.5);
    return t;
}

// What a dictionary becomes after being written to the settings file and
// read back.
QJsonObject throughJsonText(const QJsonObject &dictionary)
{
    // Compact serialization followed by parsing, so any value that JSON text cannot carry as Theme
    // wrote it shows up here and not only on disk.
    return QJsonDocument::fromJson(QJsonDocument(dictionary).toJson(QJsonDocument::Compact)).object();
}

// Expected dictionary strings are built with colorarchive::jsonString rather than written out by
// hand.
QString colorString(const Color &c)
{
    return colorarchive::jsonString(c);
}

// One change to a theme, for the equality table.
struct Change {
    // Row name shown by QTest.
    const char *name;
    // Whether the two themes must still compare equal after apply has run.
    bool equal;
    std::function<void(Theme &)> apply;     // to one of the two
    std::function<void(Theme &)> both = {}; // to both, first
};
// Changing only the author leaves the themes equal, so == does not compare it. Every other row
// changes one field and expects inequality, except two where the effective value hides the change.
// With vibrancy on, the panel reads clear. Without vibrancy, black at 0.5 alpha reads as 0.51. The
// created-at row shows that a 1e-6 shift is enough to make the themes differ.
const Change kChanges[] = {
    {"author only", true, [](Theme &t) { t.setAuthor(u"Somebody else"_s); }},
    {"id", false, [](Theme &t) { t.setId(u"4712"_s); }},
    {"name", false, [](Theme &t) { t.setName(u"Sunrise"_s); }},
    {"material", false, [](Theme &t) { t.setMaterial(1); }},
    {"panel colour", false, [](Theme &t) { t.setPanelColor(Color::blackColor()); }},
    {"panel colour hidden by vibrancy", true, [](Theme &t) { t.setPanelColor(Color::blackColor()); },
     [](Theme &t) { t.setEnableVibrancy(true); }},
    {"tint colour alpha", false, [](Theme &t) { t.setTintColor(t.tintColor().withAlpha(0.31)); }},
    {"control colour", false, [](Theme &t) { t.setControlColor(Color::whiteColor()); }},
    {"active colour", false, [](Theme &t) { t.setActiveColor(Color::whiteColor()); }},
    {"label colour", false, [](Theme &t) { t.setLabelColor(Color::whiteColor()); }},
    // 0.5 and 0.51 both read as 0.51 without vibrancy.
    {"label colours with the same effective value", true,
     [](Theme &t) { t.setLabelColor(Color::fromWhite(0.0, 0.51)); },
     [](Theme &t) { t.setLabelColor(Color::fromWhite(0.0, 0.5)); }},
    {"secondary label colour", false, [](Theme &t) { t.setSecondaryLabelColor(Color::whiteColor()); }},
    {"button colour", false, [](Theme &t) { t.setButtonColor(Color::whiteColor()); }},
    {"button detail colour", false, [](Theme &t) { t.setButtonDetailColor(Color::blackColor()); }},
    {"active button detail colour", false, [](Theme &t) { t.setActiveButtonDetailColor(Color::whiteColor()); }},
    {"knob colour", false, [](Theme &t) { t.setKnobColor(Color::blackColor()); }},
    {"graph colour", false, [](Theme &t) { t.setGraphColor(Color::blueColor()); }},
    {"graph border style", false, [](Theme &t) { t.setGraphBorderStyle(BorderStyle::darker); }},
    {"vibrancy", false, [](Theme &t) { t.setEnableVibrancy(true); }},
    {"created at", false, [](Theme &t) { t.setCreatedAt(t.createdAt() + 1e-6); }},
    {"updated at", false, [](Theme &t) { t.setUpdatedAt(0.0); }},
};

} // namespace

class TestTheme final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Missing keys are not problems; each one silently takes its default.
    void emptyDictionaryGivesDefaults()
    {
        QStringList problems;
        const Theme t = Theme::fromDictionary({}, &problems);
        QVERIFY(problems.isEmpty());
        QCOMPARE(t, Theme());
        QCOMPARE(t.dictionary(), Theme().dictionary()); // author included

        QCOMPARE(t.id(), QString());
        QCOMPARE(t.name(), u"Unknown Theme"_s);
        QCOMPARE(t.author(), u"Unknown Author"_s);
        // Material 1 is the default.
        QCOMPARE(t.material(), 1);
        QCOMPARE(t.createdAt(), 0.0);
        QCOMPARE(t.updatedAt(), 0.0);
        QCOMPARE(t.graphBorderStyle(), BorderStyle::lighter);
        QCOMPARE(t.enableVibrancy(), false);
        QCOMPARE(t.tintColor(), Color::grayColor());
        QCOMPARE(t.activeColor(), Color::whiteColor());
        QCOMPARE(t.buttonDetailColor(), Color::blackColor());
        QCOMPARE(t.graphColor(), Color::blueColor());
        QCOMPARE(t.storedPanelColor(), Color::clearColor());
        // The stored* accessors return what was set, while labelColor and secondaryLabelColor
        // apply the vibrancy rule, so the two pairs differ here.
        QCOMPARE(t.storedLabelColor(), Color::labelColor());
        QCOMPARE(t.storedSecondaryLabelColor(), Color::secondaryLabelColor());
        // Vibrancy is off by default, so the platform label colours read in
        // their non-vibrant form.
        QCOMPARE(t.labelColor(), Color::fromWhite(0.0, 0.86));
        QCOMPARE(t.secondaryLabelColor(), Color::fromWhite(0.0, 0.51));
        // version() is empty for a theme that is not built in; every built-in carries 1.0.
        QVERIFY(!t.version());
    }

    // Each row gives a built-in's id, which is also its name, its material number, its graph
    // colour and its border style. The light themes use the darker border and the dark themes the
    // lighter one.
    void builtIns_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("material");
        QTest::addColumn<Color>("graph");
        QTest::addColumn<BorderStyle>("border");

        // Turns 8-bit components into the 0..1 values fromRgb takes; for example, 31 / 255 ≈
        // 0.1216.
        const auto graph = [](int r, int g, int b, double a) {
            return Color::fromRgb(r / 255.0, g / 255.0, b / 255.0, a);
        };
        QTest::newRow("Light") << Theme::light() << u"Light"_s << 1 << graph(31, 195, 255, 0.35) << BorderStyle::darker;
        QTest::newRow("Light Glass") << Theme::lightGlass() << u"Light Glass"_s << 8 << graph(31, 195, 255, 0.35)
                                     << BorderStyle::darker;
        QTest::newRow("Dark") << Theme::dark() << u"Dark"_s << 9 << graph(86, 168, 255, 0.5) << BorderStyle::lighter;
        QTest::newRow("Dark Glass") << Theme::darkGlass() << u"Dark Glass"_s << 2 << graph(86, 168, 255, 0.4)
                                    << BorderStyle::lighter;
    }

    void builtIns()
    {
        QFETCH(Theme, theme);
        QFETCH(QString, id);
        QFETCH(int, material);
        QFETCH(Color, graph);
        QFETCH(BorderStyle, border);

        QCOMPARE(theme.id(), id);
        QCOMPARE(theme.name(), id);
        QCOMPARE(theme.material(), material);
        QCOMPARE(theme.graphColor(), graph);
        QCOMPARE(theme.graphBorderStyle(), border);

        // Fields that all four built-ins share.
        QCOMPARE(theme.author(), u"Pelmora"_s);
        QCOMPARE(theme.createdAt(), 1.0);
        QCOMPARE(theme.updatedAt(), 1.0);
        QCOMPARE(theme.enableVibrancy(), true);
        QCOMPARE(theme.storedPanelColor(), Color::clearColor());
        QCOMPARE(theme.labelColor(), Color::labelColor());
        QCOMPARE(theme.secondaryLabelColor(), Color::secondaryLabelColor());
        QCOMPARE(theme.knobColor(), Color::whiteColor());
        QCOMPARE(theme.version(), std::optional<double>(1.0));
    }

    void builtInsInStoreOrder()
    {
        QStringList ids;
        // builtInThemes returns the themes in this fixed order.
        for (const Theme &t : Theme::builtInThemes())
            ids << t.id();
        QCOMPARE(ids, (QStringList{u"Light"_s, u"Light Glass"_s, u"Dark"_s, u"Dark Glass"_s}));
    }

    // Rows cover every built-in, the custom theme, dates with more digits and a negative value,
    // and a negative material with vibrancy on. That last row also has a label alpha of 0.849,
    // which the vibrant rule rounds to the platform label colour.
    void roundTrip_data()
    {
        QTest::addColumn<Theme>("theme");

        for (const Theme &t : Theme::builtInThemes())
            QTest::newRow(qPrintable(t.id())) << t;
        QTest::newRow("custom") << customTheme();

        Theme dates = customTheme();
        dates.setCreatedAt(1234567890.1234567);
        dates.setUpdatedAt(-0.1);
        QTest::newRow("fractional and negative dates") << dates;

        Theme oddMaterial = customTheme();
        oddMaterial.setMaterial(-7);
        oddMaterial.setEnableVibrancy(true);
        oddMaterial.setLabelColor(Color::fromWhite(0.0, 0.849));
        QTest::newRow("unknown material, vibrant") << oddMaterial;
    }

    void roundTrip()
    {
        QFETCH(Theme, theme);
        const QJsonObject dictionary = throughJsonText(theme.dictionary());
        // Every dictionary holds the same 19 keys, one per stored field, author included, whatever
        // the theme.
        QCOMPARE(dictionary.size(), 19);

        QStringList problems;
        const Theme loaded = Theme::fromDictionary(dictionary, &problems);
        // On failure, the message joins all the reported problems.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
        QCOMPARE(loaded, theme);
        // Checked on its own because == ignores the author.
        QCOMPARE(loaded.author(), theme.author());
        // Exactly (QCOMPARE on doubles would be fuzzy).
        QVERIFY2(loaded.createdAt() == theme.createdAt(), qPrintable(QString::number(loaded.createdAt(), 'g', 17)));
        QVERIFY2(loaded.updatedAt() == theme.updatedAt(), qPrintable(QString::number(loaded.updatedAt(), 'g', 17)));
        QVERIFY(!loaded.version()); // loading always gives a plain theme
        // A second trip changes nothing more.
        QCOMPARE(loaded.dictionary(), dictionary);
    }

    // Only the whole numbers 0, 1 and 3 map to a style, with 3.0 accepted as whole. Anything else
    // loads as lighter and is written back as 0: the value 2, numbers out of range, fractions,
    // strings and bools.
    void borderStyle_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<BorderStyle>("expected");
        QTest::addColumn<int>("writtenBack");

        QTest::newRow("0") << QJsonValue(0) << BorderStyle::lighter << 0;
        QTest::newRow("1") << QJsonValue(1) << BorderStyle::darker << 1;
        QTest::newRow("2 is not used") << QJsonValue(2) << BorderStyle::lighter << 0;
        QTest::newRow("3") << QJsonValue(3) << BorderStyle::none << 3;
        QTest::newRow("4") << QJsonValue(4) << BorderStyle::lighter << 0;
        QTest::newRow("-1") << QJsonValue(-1) << BorderStyle::lighter << 0;
        QTest::newRow("3.0 is whole") << QJsonValue(3.0) << BorderStyle::none << 3;
        QTest::newRow("1.5") << QJsonValue(1.5) << BorderStyle::lighter << 0;
        QTest::newRow("string") << QJsonValue(u"1"_s) << BorderStyle::lighter << 0;
        QTest::newRow("bool") << QJsonValue(true) << BorderStyle::lighter << 0;
    }

    void borderStyle()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(BorderStyle, expected);
        QFETCH(int, writtenBack);

        // Every other key is missing and defaults; problems are not collected in this test.
        const Theme t = Theme::fromDictionary(QJsonObject{{u"graphBorderStyle"_s, stored}});
        QCOMPARE(t.graphBorderStyle(), expected);
        // The written value is the number of the loaded style, not the value that was stored.
        QCOMPARE(t.dictionary().value(u"graphBorderStyle"_s), QJsonValue(writtenBack));
    }

    // One bad value among good ones: only that field falls back to its
    // default, the rest loads, and the key is reported.
    void wrongValueLeavesOnlyThatField_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("bad");
        QTest::addColumn<QJsonValue>("expected"); // that key in the loaded theme's dictionary

        // Expected values come from a default Theme, so these rows follow the defaults if they
        // change.
        const Theme defaults;
        QTest::newRow("name number") << u"name"_s << QJsonValue(42) << QJsonValue(defaults.name());
        QTest::newRow("author bool") << u"author"_s << QJsonValue(true) << QJsonValue(defaults.author());
        QTest::newRow("_id number") << u"_id"_s << QJsonValue(4711) << QJsonValue(QString());
        // Material must be a whole number that fits an int, so 2.5, the string "9" and 1e12 each
        // fall back to 1.
        QTest::newRow("material fraction") << u"material"_s << QJsonValue(2.5) << QJsonValue(1);
        QTest::newRow("material string") << u"material"_s << QJsonValue(u"9"_s) << QJsonValue(1);
        QTest::newRow("material beyond int") << u"material"_s << QJsonValue(1e12) << QJsonValue(1);
        // enableVibrancy must be a JSON bool; the number 1 is rejected.
        QTest::newRow("enableVibrancy number") << u"enableVibrancy"_s << QJsonValue(1) << QJsonValue(false);
        QTest::newRow("created_at string") << u"created_at"_s << QJsonValue(u"1456789012"_s) << QJsonValue(0.0);
        QTest::newRow("updated_at null") << u"updated_at"_s << QJsonValue(QJsonValue::Null) << QJsonValue(0.0);
        // The colour rows cover wrong JSON types, text that is not Base64, Base64 that holds no
        // colour archive, an empty string and an archive with a NaN component. Each falls back to
        // that field's default.
        QTest::newRow("tintColor number")
            << u"tintColor"_s << QJsonValue(5) << QJsonValue(colorString(Color::grayColor()));
        QTest::newRow("tintColor not Base64")
            << u"tintColor"_s << QJsonValue(u"not base64 at all!"_s) << QJsonValue(colorString(Color::grayColor()));
        QTest::newRow("knobColor Base64 of no archive")
            << u"knobColor"_s << QJsonValue(u"aGVsbG8gd29ybGQ="_s) << QJsonValue(colorString(Color::whiteColor()));
        QTest::newRow("graphColor empty string")
            << u"graphColor"_s << QJsonValue(QString()) << QJsonValue(colorString(Color::blueColor()));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("controlColor NaN component")
            << u"controlColor"_s << QJsonValue(colorString(Color(nan, 0.5f, 0.5f, 1.0f)))
            << QJsonValue(colorString(Color::grayColor()));
        QTest::newRow("panelColor list") << u"panelColor"_s << QJsonValue(QJsonArray{1, 2})
                                         << QJsonValue(colorString(Color::clearColor()));
        // The default label colours read in their non-vibrant form here.
        QTest::newRow("labelColor object")
            << u"labelColor"_s << QJsonValue(QJsonObject{}) << QJsonValue(colorString(Color::fromWhite(0.0, 0.86)));
        QTest::newRow("secondaryLabelColor bool")
            << u"secondaryLabelColor"_s << QJsonValue(false) << QJsonValue(colorString(Color::fromWhite(0.0, 0.51)));
    }

    void wrongValueLeavesOnlyThatField()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, bad);
        QFETCH(QJsonValue, expected);

        // Starting from a fully valid dictionary makes the one bad key the only possible problem.
        QJsonObject dictionary = customTheme().dictionary();
        QJsonObject expectedDictionary = dictionary;
        dictionary.insert(key, bad);
        // The expectation swaps in the default for that key only; all of customTheme's other
        // values must come through.
        expectedDictionary.insert(key, expected);

        QStringList problems;
        const Theme loaded = Theme::fromDictionary(dictionary, &problems);
        QCOMPARE(loaded.dictionary(), expectedDictionary);
        // Exactly one problem, and it begins with the key and a colon.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(key + u':'), qPrintable(problems.first()));
    }

    // Unknown keys, including one named version, are neither loaded nor reported as problems.
    void extraKeysAreIgnored()
    {
        QJsonObject dictionary = customTheme().dictionary();
        dictionary.insert(u"user_id"_s, 12345);
        dictionary.insert(u"version"_s, u"2"_s);
        QStringList problems;
        QCOMPARE(Theme::fromDictionary(dictionary, &problems), customTheme());
        QVERIFY(problems.isEmpty());
    }

    // With vibrancy on, panelColor reads clear while storedPanelColor keeps the colour that was
    // set. The dictionary writes the effective clear colour, so a theme loaded from it has lost
    // the red.
    void vibrancyStoresClearPanelColour()
    {
        Theme t = customTheme();
        t.setPanelColor(Color::fromRgb(1.0, 0.0, 0.0));
        t.setEnableVibrancy(true);
        QCOMPARE(t.panelColor(), Color::clearColor());
        QCOMPARE(t.storedPanelColor(), Color::fromRgb(1.0, 0.0, 0.0));

        const QJsonObject dictionary = t.dictionary();
        QCOMPARE(dictionary.value(u"panelColor"_s).toString(), colorString(Color::clearColor()));

        // The loaded theme stores clear, so turning vibrancy off reveals nothing.
        Theme loaded = Theme::fromDictionary(dictionary);
        QCOMPARE(loaded.storedPanelColor(), Color::clearColor());
        loaded.setEnableVibrancy(false);
        QCOMPARE(loaded.panelColor(), Color::clearColor());

        // The theme itself still has its red, for when vibrancy goes off.
        t.setEnableVibrancy(false);
        QCOMPARE(t.panelColor(), Color::fromRgb(1.0, 0.0, 0.0));
    }

    // With vibrancy on, pure black becomes the platform label colour when its alpha rounds to 0.85
    // at two decimals, and the platform secondary label colour when it rounds to 0.50. So 0.849
    // and 0.495 qualify, but 0.855 does not. With vibrancy off, only exactly 0.85 becomes 0.86 and
    // 0.5 becomes 0.51. A 0.001 red or blue component, or white, is never changed.
    void labelColourRules_data()
    {
        QTest::addColumn<Color>("stored");
        QTest::addColumn<bool>("vibrancy");
        QTest::addColumn<Color>("effective");

        const auto black = [](double a) { return Color::fromWhite(0.0, a); };
        QTest::newRow("0.85 vibrant") << black(0.85) << true << Color::labelColor();
        QTest::newRow("0.85 not vibrant") << black(0.85) << false << black(0.86);
        QTest::newRow("0.849 vibrant rounds") << black(0.849) << true << Color::labelColor();
        QTest::newRow("0.849 not vibrant unchanged") << black(0.849) << false << black(0.849);
        QTest::newRow("0.5 vibrant") << black(0.5) << true << Color::secondaryLabelColor();
        QTest::newRow("0.5 not vibrant") << black(0.5) << false << black(0.51);
        QTest::newRow("0.495 vibrant rounds up") << black(0.495) << true << Color::secondaryLabelColor();
        QTest::newRow("0.855 vibrant rounds away") << black(0.855) << true << black(0.855);
        QTest::newRow("0.86 not vibrant stays") << black(0.86) << false << black(0.86);
        QTest::newRow("near black vibrant")
            << Color::fromRgb(0.001, 0.0, 0.0, 0.85) << true << Color::fromRgb(0.001, 0.0, 0.0, 0.85);
        QTest::newRow("near black not vibrant")
            << Color::fromRgb(0.0, 0.0, 0.001, 0.5) << false << Color::fromRgb(0.0, 0.0, 0.001, 0.5);
        QTest::newRow("white 0.85 vibrant") << Color::fromWhite(1.0, 0.85) << true << Color::fromWhite(1.0, 0.85);
    }

    void labelColourRules()
    {
        QFETCH(Color, stored);
        QFETCH(bool, vibrancy);
        QFETCH(Color, effective);

        Theme t;
        t.setEnableVibrancy(vibrancy);
        // Both label fields get the same value and must give the same result, so one rule serves
        // both.
        t.setLabelColor(stored);
        t.setSecondaryLabelColor(stored);
        QCOMPARE(t.labelColor(), effective);
        QCOMPARE(t.secondaryLabelColor(), effective);
        QCOMPARE(t.storedLabelColor(), stored);
        // The static helpers must agree with the accessors.
        QCOMPARE(vibrancy ? Theme::vibrantColor(stored) : Theme::nonVibrantColor(stored), effective);
    }

    void equality_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("equal");

        // Each row carries an index into kChanges rather than the functions themselves.
        for (int i = 0; i < int(std::size(kChanges)); ++i)
            QTest::newRow(kChanges[i].name) << i << kChanges[i].equal;
    }

    void equality()
    {
        QFETCH(int, change);
        QFETCH(bool, equal);

        Theme a = customTheme();
        Theme b = customTheme();
        // The shared change runs on both themes first. The QCOMPARE below then confirms they are
        // still equal before the one-sided change is applied.
        if (kChanges[change].both) {
            kChanges[change].both(a);
            kChanges[change].both(b);
        }
        QCOMPARE(a, b);
        kChanges[change].apply(b);
        // Compared in both orders, so == must be symmetric.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
