/*
 * Builds themes in three ways: the four built-in presets through builtIn(), plain defaults, and
 * lenient loading from a JSON dictionary. It writes them back with one archive string per colour.
 * Loading walks a fixed table of colour keys and setter pointers, then the scalar fields. Each key
 * that is present but unusable appends one problem line and leaves its field at the default.
 * Panel, label and secondary label colours are stored as given but read through vibrancy-dependent
 * conversions, and both dictionary() and isEqual() use those effective values.
 */
#include "themes/Theme.h"

#include "themes/ColorArchive.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {

// Key names shared by dictionary(), which writes every one, and fromDictionary(), which reads them
// back.
constexpr QLatin1StringView kId{"_id"};
constexpr QLatin1StringView kName{"name"};
constexpr QLatin1StringView kAuthor{"author"};
constexpr QLatin1StringView kMaterial{"material"};
constexpr QLatin1StringView kPanelColor{"panelColor"};
constexpr QLatin1StringView kTintColor{"tintColor"};
constexpr QLatin1StringView kControlColor{"controlColor"};
constexpr QLatin1StringView kActiveColor{"activeColor"};
constexpr QLatin1StringView kLabelColor{"labelColor"};
constexpr QLatin1StringView kSecondaryLabelColor{"secondaryLabelColor"};
constexpr QLatin1StringView kButtonColor{"buttonColor"};
constexpr QLatin1StringView kButtonDetailColor{"buttonDetailColor"};
constexpr QLatin1StringView kActiveButtonDetailColor{"activeButtonDetailColor"};
constexpr QLatin1StringView kKnobColor{"knobColor"};
constexpr QLatin1StringView kGraphColor{"graphColor"};
constexpr QLatin1StringView kGraphBorderStyle{"graphBorderStyle"};
constexpr QLatin1StringView kEnableVibrancy{"enableVibrancy"};
constexpr QLatin1StringView kUpdatedAt{"updated_at"};
constexpr QLatin1StringView kCreatedAt{"created_at"};

// The colour keys in the order they are loaded, with the setter each one
// drives. Setting the three derived colours writes their stored values.
struct ColorKey {
    QLatin1StringView key;
    void (Theme::*set)(const Color &);
};
// The order of this table decides the order of colour problems in fromDictionary's list, which
// matters because sharedtheme::read() reports only the first problem.
constexpr ColorKey kColorKeys[] = {
    {kPanelColor, &Theme::setPanelColor},
    {kTintColor, &Theme::setTintColor},
    {kControlColor, &Theme::setControlColor},
    {kActiveColor, &Theme::setActiveColor},
    {kLabelColor, &Theme::setLabelColor},
    {kSecondaryLabelColor, &Theme::setSecondaryLabelColor},
    {kButtonColor, &Theme::setButtonColor},
    {kButtonDetailColor, &Theme::setButtonDetailColor},
    {kActiveButtonDetailColor, &Theme::setActiveButtonDetailColor},
    {kKnobColor, &Theme::setKnobColor},
    {kGraphColor, &Theme::setGraphColor},
};

// Dates and version given to each theme made by builtIn().
constexpr double kBuiltInDate = 1.0;
constexpr double kBuiltInVersion = 1.0;

// A JSON number that is a whole number in the range of int.
std::optional<int> wholeInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range test comes before the cast because converting an out-of-range double to int is
    // undefined behaviour. Example: 2.0 gives 2, while 2.5, 3e9, infinity or a string give
    // nullopt.
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(d);
}

bool isFinite(const Color &c)
{
    // Checked after a colour decodes, since archive components are raw float32 values and can hold
    // NaN or infinity.
    return std::isfinite(c.red()) && std::isfinite(c.green()) && std::isfinite(c.blue()) && std::isfinite(c.alpha());
}

bool isBlackRGB(const Color &c)
{
    // Exact comparison against zero on the three colour channels; alpha is left for vibrantColor
    // and nonVibrantColor to test on their own terms.
    return c.red() == 0.0f && c.green() == 0.0f && c.blue() == 0.0f;
}

Color rgb255(int r, int g, int b, double alpha)
{
    // Channels given as 0 to 255 are scaled to 0 to 1; for example (31, 195, 255) gives about
    // (0.122, 0.765, 1.0).
    return Color::fromRgb(r / 255.0, g / 255.0, b / 255.0, alpha);
}

} // namespace

QString borderStyleTitle(BorderStyle style)
{
    switch (style) {
    case BorderStyle::lighter: return u"Lighter"_s;
    case BorderStyle::darker: return u"Darker"_s;
    case BorderStyle::none: return u"None"_s;
    }
    // Reached only for a value outside the three enumerators, such as an int 2 cast to
    // BorderStyle; it falls back to the default style's title.
    return u"Lighter"_s;
}

// The stored panel colour starts clear and the label colours start as the platform ones. Vibrancy
// starts off (class default), so an empty dictionary yields exactly these effective values.
Theme::Theme()
    : m_name(u"Unknown Theme"_s)
    , m_author(u"Unknown Author"_s)
    , m_tintColor(Color::grayColor())
    , m_controlColor(Color::grayColor())
    , m_activeColor(Color::whiteColor())
    , m_buttonColor(Color::grayColor())
    , m_buttonDetailColor(Color::blackColor())
    , m_activeButtonDetailColor(Color::blackColor())
    , m_knobColor(Color::whiteColor())
    , m_graphColor(Color::blueColor())
    , m_panelColor(Color::clearColor())
    , m_labelColor(Color::labelColor())
    , m_secondaryLabelColor(Color::secondaryLabelColor())
{}

Theme Theme::builtIn(const QString &name, int materialValue, const Color &tint, const Color &control,
                     const Color &active, const Color &button, const Color &buttonDetail,
                     const Color &activeButtonDetail, const Color &graph, BorderStyle borderStyle)
{
    // Every field is overwritten after default construction, and the id is set to the display
    // name.
    Theme t;
    t.m_id = name;
    t.m_name = name;
    t.m_author = u"Pelmora"_s;
    t.m_createdAt = kBuiltInDate;
    t.m_updatedAt = kBuiltInDate;
    t.m_material = materialValue;
    t.m_tintColor = tint;
    t.m_controlColor = control;
    t.m_activeColor = active;
    t.m_buttonColor = button;
    t.m_buttonDetailColor = buttonDetail;
    t.m_activeButtonDetailColor = activeButtonDetail;
    t.m_knobColor = Color::whiteColor();
    t.m_graphColor = graph;
    t.m_graphBorderStyle = borderStyle;
    // Vibrancy is on for each preset, so its panel reads clear and its label colours pass through
    // vibrantColor().
    t.m_enableVibrancy = true;
    t.m_panelColor = Color::clearColor();
    t.m_labelColor = Color::labelColor();
    t.m_secondaryLabelColor = Color::secondaryLabelColor();
    // The only place m_version is set, so themes from fromDictionary or the plain constructor
    // report none.
    t.m_version = kBuiltInVersion;
    return t;
}

Theme Theme::light()
{
    return builtIn(u"Light"_s, material::Light, Color::darkGrayColor().withAlpha(0.1),
                   Color::blackColor().withAlpha(0.6), Color::whiteColor().withAlpha(0.6),
                   Color::darkGrayColor().withAlpha(0.1), Color::blackColor().withAlpha(0.6),
                   Color::blackColor().withAlpha(0.6), rgb255(31, 195, 255, 0.35), BorderStyle::darker);
}

// Same colours and border style as light(); only the name and material differ.
Theme Theme::lightGlass()
{
    return builtIn(u"Light Glass"_s, material::MediumLight, Color::darkGrayColor().withAlpha(0.1),
                   Color::blackColor().withAlpha(0.6), Color::whiteColor().withAlpha(0.6),
                   Color::darkGrayColor().withAlpha(0.1), Color::blackColor().withAlpha(0.6),
                   Color::blackColor().withAlpha(0.6), rgb255(31, 195, 255, 0.35), BorderStyle::darker);
}

Theme Theme::dark()
{
    return builtIn(u"Dark"_s, material::UltraDark, Color::grayColor().withAlpha(0.1),
                   Color::whiteColor().withAlpha(0.5), Color::whiteColor().withAlpha(0.8),
                   Color::grayColor().withAlpha(0.1), Color::whiteColor().withAlpha(0.72),
                   Color::blackColor().withAlpha(0.65), rgb255(86, 168, 255, 0.5), BorderStyle::lighter);
}

Theme Theme::darkGlass()
{
    return builtIn(u"Dark Glass"_s, material::Dark, Color::blackColor().withAlpha(0.15),
                   Color::whiteColor().withAlpha(0.72), Color::whiteColor().withAlpha(0.72),
                   Color::blackColor().withAlpha(0.15), Color::whiteColor().withAlpha(0.72),
                   Color::blackColor().withAlpha(0.6), rgb255(86, 168, 255, 0.4), BorderStyle::lighter);
}

QList<Theme> Theme::builtInThemes()
{
    return {light(), lightGlass(), dark(), darkGlass()};
}

Theme Theme::fromDictionary(const QJsonObject &dictionary, QStringList *problems)
{
    // Starting from the default theme means any key that is absent or unusable simply keeps its
    // default value.
    Theme t;
    // When problems is null nothing is recorded, but every field is still loaded the same way.
    auto report = [problems](QLatin1StringView key, const QString &why) {
        if (problems)
            problems->append(QString(key) + u": "_s + why);
    };

    // A present name is accepted even when empty here; the shared-theme path rejects blank names
    // before calling this.
    if (const auto it = dictionary.constFind(kName); it != dictionary.constEnd()) {
        if (it->isString())
            t.m_name = it->toString();
        else
            report(kName, u"not a string"_s);
    }

    // Each colour must be a string that decodes to a colour with finite components; otherwise it
    // is reported and that field keeps its default.
    for (const ColorKey &entry : kColorKeys) {
        const auto it = dictionary.constFind(entry.key);
        if (it == dictionary.constEnd())
            continue;
        if (!it->isString()) {
            report(entry.key, u"not a string"_s);
            continue;
        }
        QString error;
        const std::optional<Color> color = colorarchive::colorFromJsonString(it->toString(), &error);
        if (!color) {
            // colorFromJsonString can fail without filling error, hence the generic fallback text.
            report(entry.key, error.isEmpty() ? u"not a colour"_s : error);
            continue;
        }
        // A colour with a NaN or infinite component cannot be drawn and never
        // compares equal to itself; treat it like an archive that does not
        // decode.
        if (!isFinite(*color)) {
            report(entry.key, u"colour component is not a finite number"_s);
            continue;
        }
        (t.*entry.set)(*color);
    }

    if (const auto it = dictionary.constFind(kAuthor); it != dictionary.constEnd()) {
        if (it->isString())
            t.m_author = it->toString();
        else
            report(kAuthor, u"not a string"_s);
    }
    if (const auto it = dictionary.constFind(kMaterial); it != dictionary.constEnd()) {
        // Any whole number within int range is accepted as material, even one matching no named
        // material constant.
        if (const std::optional<int> v = wholeInt(*it))
            t.m_material = *v;
        else
            report(kMaterial, u"not a whole number"_s);
    }
    if (const auto it = dictionary.constFind(kGraphBorderStyle); it != dictionary.constEnd()) {
        // Each enumerator is tested explicitly instead of casting, so 2 or any other integer is
        // reported rather than producing an out-of-range BorderStyle. Example: 3 gives none, while
        // 2 or 1.5 give the problem line.
        const std::optional<int> v = wholeInt(*it);
        if (v && *v == int(BorderStyle::lighter))
            t.m_graphBorderStyle = BorderStyle::lighter;
        else if (v && *v == int(BorderStyle::darker))
            t.m_graphBorderStyle = BorderStyle::darker;
        else if (v && *v == int(BorderStyle::none))
            t.m_graphBorderStyle = BorderStyle::none;
        else
            report(kGraphBorderStyle, u"not 0, 1 or 3"_s);
    }
    if (const auto it = dictionary.constFind(kId); it != dictionary.constEnd()) {
        if (it->isString())
            t.m_id = it->toString();
        else
            report(kId, u"not a string"_s);
    }
    if (const auto it = dictionary.constFind(kEnableVibrancy); it != dictionary.constEnd()) {
        // Only a JSON boolean counts, so 0 or 1 are reported as not a boolean.
        if (it->isBool())
            t.m_enableVibrancy = it->toBool();
        else
            report(kEnableVibrancy, u"not a boolean"_s);
    }
    // Both dates share one loop through pointers to their members. Qt holds every JSON number as a
    // double, so a whole number such as 1700000000 passes isDouble() here.
    for (const auto &[key, field] :
         {std::pair{kCreatedAt, &Theme::m_createdAt}, std::pair{kUpdatedAt, &Theme::m_updatedAt}}) {
        const auto it = dictionary.constFind(key);
        if (it == dictionary.constEnd())
            continue;
        if (it->isDouble() && std::isfinite(it->toDouble()))
            t.*field = it->toDouble();
        else
            report(key, u"not a finite number"_s);
    }
    return t;
}

QJsonObject Theme::dictionary() const
{
    QJsonObject d;
    d.insert(kId, m_id);
    d.insert(kName, m_name);
    d.insert(kAuthor, m_author);
    d.insert(kMaterial, m_material);
    // Panel and both label colours are written through their effective getters. With vibrancy on,
    // the stored panel colour is not written and a clear one is written in its place.
    d.insert(kPanelColor, colorarchive::jsonString(panelColor()));
    d.insert(kTintColor, colorarchive::jsonString(m_tintColor));
    d.insert(kControlColor, colorarchive::jsonString(m_controlColor));
    d.insert(kActiveColor, colorarchive::jsonString(m_activeColor));
    d.insert(kLabelColor, colorarchive::jsonString(labelColor()));
    d.insert(kSecondaryLabelColor, colorarchive::jsonString(secondaryLabelColor()));
    d.insert(kButtonColor, colorarchive::jsonString(m_buttonColor));
    d.insert(kButtonDetailColor, colorarchive::jsonString(m_buttonDetailColor));
    d.insert(kActiveButtonDetailColor, colorarchive::jsonString(m_activeButtonDetailColor));
    d.insert(kKnobColor, colorarchive::jsonString(m_knobColor));
    d.insert(kGraphColor, colorarchive::jsonString(m_graphColor));
    // The enum's integer value is written; fromDictionary accepts it back only if it is 0, 1 or 3.
    d.insert(kGraphBorderStyle, int(m_graphBorderStyle));
    d.insert(kEnableVibrancy, m_enableVibrancy);
    d.insert(kUpdatedAt, m_updatedAt);
    d.insert(kCreatedAt, m_createdAt);
    return d;
}

bool Theme::isEqual(const Theme &other) const
{
    // Colours are compared with isRGBEqual on effective values, so two themes that differ only in
    // stored panel colour are equal while both have vibrancy on. The version is not compared.
    return m_id == other.m_id && m_name == other.m_name && m_material == other.m_material &&
           panelColor().isRGBEqual(other.panelColor()) && m_tintColor.isRGBEqual(other.m_tintColor) &&
           m_controlColor.isRGBEqual(other.m_controlColor) && m_activeColor.isRGBEqual(other.m_activeColor) &&
           labelColor().isRGBEqual(other.labelColor()) &&
           secondaryLabelColor().isRGBEqual(other.secondaryLabelColor()) &&
           m_buttonColor.isRGBEqual(other.m_buttonColor) && m_buttonDetailColor.isRGBEqual(other.m_buttonDetailColor) &&
           m_activeButtonDetailColor.isRGBEqual(other.m_activeButtonDetailColor) &&
           m_knobColor.isRGBEqual(other.m_knobColor) && m_graphColor.isRGBEqual(other.m_graphColor) &&
           m_graphBorderStyle == other.m_graphBorderStyle && m_enableVibrancy == other.m_enableVibrancy &&
           m_createdAt == other.m_createdAt && m_updatedAt == other.m_updatedAt;
}

Color Theme::panelColor() const
{
    // While vibrancy is on, the stored panel colour is kept but ignored, and turning vibrancy off
    // makes it effective again.
    return m_enableVibrancy ? Color::clearColor() : m_panelColor;
}

Color Theme::labelColor() const
{
    return m_enableVibrancy ? vibrantColor(m_labelColor) : nonVibrantColor(m_labelColor);
}

Color Theme::secondaryLabelColor() const
{
    return m_enableVibrancy ? vibrantColor(m_secondaryLabelColor) : nonVibrantColor(m_secondaryLabelColor);
}

Color Theme::vibrantColor(const Color &color)
{
    // Non-black colours return at once. Rounding the alpha to two decimals lets float-stored
    // values match even when widening moves them slightly off; for example 0.8499 rounds to 0.85
    // and yields the platform label colour.
    if (!isBlackRGB(color))
        return color;
    const double rounded = std::round(double(color.alpha()) * 100.0) / 100.0;
    if (rounded == 0.5)
        return Color::secondaryLabelColor();
    if (rounded == 0.85)
        return Color::labelColor();
    return color;
}

Color Theme::nonVibrantColor(const Color &color)
{
    // Alpha is compared exactly as float here, unlike the rounding in vibrantColor. Example: black
    // at 0.85f becomes black at about 0.86, which vibrantColor rounds to 0.86 and therefore
    // returns unchanged.
    if (isBlackRGB(color) && (color.alpha() == 0.5f || color.alpha() == 0.85f))
        return Color::fromRgb(0.0, 0.0, 0.0, double(color.alpha()) + 0.01);
    return color;
}

Color Theme::resolvedLabelColor(const Color &color, int materialValue)
{
    // isDarkMaterial is true only for 2 and 9, so on material 1, 8 or any unnamed value the colour
    // is returned unchanged.
    if (isDarkMaterial(materialValue) &&
        (color.isRGBEqual(Color::labelColor()) || color.isRGBEqual(Color::secondaryLabelColor())))
        return Color::fromWhite(1.0, color.alpha());
    return color;
}

} // namespace lumadeck
