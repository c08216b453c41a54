#pragma once

#include <QJsonArray>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>
#include <span>

// Every stored setting with its type, its default and its limits, in one
// table. Components read a key through SettingsStore::read(), which checks
// the stored value against this table: a value of the wrong type or outside
// its limits reads as the default (or as "not set" for keys without one),
// and the console says so once, naming the key.
namespace lumadeck::settings {

// How a text value is checked.
enum class TextRule {
    Any,
    // One of the listed choices, compared exactly.
    OneOf,
    // An http or https address with a host.
    HttpUrl,
};

// What a stored value may be, beyond its JSON type.
template<typename T>
struct Limits {};

template<>
struct Limits<double> {
    double min;
    double max;
};

// Whole numbers (a JSON number without a fraction).
template<>
struct Limits<qint64> {
    qint64 min;
    qint64 max;
};

template<>
struct Limits<QString> {
    TextRule rule = TextRule::Any;
    std::span<const QLatin1StringView> choices = {};
};

// Defaults are compile-time constants: text is written as Latin-1.
template<typename T>
struct LiteralOf {
    using type = T;
};
template<>
struct LiteralOf<QString> {
    using type = QLatin1StringView;
};
template<typename T>
using Literal = typename LiteralOf<T>::type;

// A key with a default: reading it always gives a value.
template<typename T>
struct Setting {
    using Value = T;
    QLatin1StringView name;
    Literal<T> defaultValue;
    Limits<T> limits = {};
    // What a present but unusable value reads as when that must differ from
    // the default (a privacy switch fails closed); the default when unset.
    std::optional<Literal<T>> whenInvalid = std::nullopt;
    // What the console line about an unusable value says happens instead.
    QLatin1StringView invalidNote = {};
};

// A key whose absence means "not set": reading it gives std::nullopt when it
// is missing or unusable.
template<typename T>
struct OptionalSetting {
    using Value = T;
    QLatin1StringView name;
    Limits<T> limits = {};
};

} // namespace lumadeck::settings

namespace lumadeck::keys {

using settings::Limits;
using settings::OptionalSetting;
using settings::Setting;
using settings::TextRule;

inline constexpr std::array kActivationPoints{QLatin1StringView("Screen side")};
inline constexpr std::array kSides{QLatin1StringView("left"), QLatin1StringView("right")};

// Application shell and panel.
inline constexpr Setting<bool> MouseActivation{.name = QLatin1StringView("mouseActivation"), .defaultValue = true};
inline constexpr Setting<QString> ActivationPoint{.name = QLatin1StringView("activationPoint"),
                                                  .defaultValue = QLatin1StringView("Screen side"),
                                                  .limits = {TextRule::OneOf, kActivationPoints}};
inline constexpr Setting<double> MouseShowSensitivity{
    .name = QLatin1StringView("mouseShowSensitivity"), .defaultValue = 0.25, .limits = {0.0, 1.0}};
inline constexpr Setting<double> MouseHideSensitivity{
    .name = QLatin1StringView("mouseHideSensitivity"), .defaultValue = 0.8, .limits = {0.0, 1.0}};
// Set once start at login has been decided: switched on at the first start,
// or chosen by the user. Its absence lets the first start switch it on.
inline constexpr OptionalSetting<bool> BootOverride{.name = QLatin1StringView("bootOverride")};
inline constexpr OptionalSetting<bool> AutomaticChecks{.name = QLatin1StringView("SUEnableAutomaticChecks")};
// QKeySequence::PortableText; the General pane checks that it is one
// combination.
inline constexpr OptionalSetting<QString> GlobalShortcut{.name = QLatin1StringView("GlobalShortcut")};
inline constexpr Setting<QString> Location{.name = QLatin1StringView("location"),
                                           .defaultValue = QLatin1StringView("left"),
                                           .limits = {TextRule::OneOf, kSides}};
// Seconds. Longer than ten would leave the panel deaf while it crawls.
inline constexpr Setting<double> AnimationDuration{
    .name = QLatin1StringView("animationDuration"), .defaultValue = 0.2, .limits = {0.0, 10.0}};
// An unsigned 32-bit display id; absent means the primary screen.
inline constexpr OptionalSetting<qint64> Screen{.name = QLatin1StringView("screen"), .limits = {0, 4294967295}};
inline constexpr OptionalSetting<bool> Launched{.name = QLatin1StringView("launched")};

// Night mode. Kelvin; the warmest the colour conversion covers up to
// daylight.
inline constexpr OptionalSetting<bool> NightModeEnabled{.name = QLatin1StringView("nightModeEnabled")};
inline constexpr OptionalSetting<bool> NightModeAuto{.name = QLatin1StringView("nightModeAuto")};
inline constexpr OptionalSetting<double> NightModeTemp{.name = QLatin1StringView("nightModeTemp"),
                                                       .limits = {1000.0, 6500.0}};
// The position night mode falls back on, in degrees.
inline constexpr OptionalSetting<double> Latitude{.name = QLatin1StringView("latitude"), .limits = {-90.0, 90.0}};
inline constexpr OptionalSetting<double> Longitude{.name = QLatin1StringView("longitude"), .limits = {-180.0, 180.0}};

// Themes: a list of theme dictionaries (their entries are checked by the
// theme store) and the id of the selected one.
inline constexpr OptionalSetting<QJsonArray> Themes{.name = QLatin1StringView("themes")};
inline constexpr OptionalSetting<QString> SelectedTheme{.name = QLatin1StringView("selectedTheme")};

// The network pane's public-address lookup. Both fail closed: any present
// value other than true, or a host that is not an http(s) address, keeps the
// lookup off. "/json" is added to the host.
inline constexpr Setting<bool> IpLookupEnabled{.name = QLatin1StringView("ipLookupEnabled"),
                                               .defaultValue = true,
                                               .whenInvalid = false,
                                               .invalidNote = QLatin1StringView("the address lookup is off")};
inline constexpr Setting<QString> IpLookupHost{.name = QLatin1StringView("ipLookupHost"),
                                               .defaultValue = QLatin1StringView("https://ipapi.co"),
                                               .limits = {TextRule::HttpUrl},
                                               .whenInvalid = QLatin1StringView(),
                                               .invalidNote = QLatin1StringView("the address lookup is off")};

// The theme server's base address: https, or plain http to a server on this
// machine (the theme client refuses it elsewhere). Fails closed: a stored
// value that is no address reads as empty, never as the hosted server, so
// themes meant for the user's own server go nowhere else.
inline constexpr Setting<QString> ThemeServerURL{.name = QLatin1StringView("themeServerURL"),
                                                 .defaultValue = QLatin1StringView("https://api.quickblox.com"),
                                                 .limits = {TextRule::HttpUrl},
                                                 .whenInvalid = QLatin1StringView(),
                                                 .invalidNote = QLatin1StringView("no themes are sent or fetched")};

} // namespace lumadeck::keys

namespace lumadeck::notifications {

inline constexpr QLatin1StringView ThemeUpdate{"themeUpdate"};
inline constexpr QLatin1StringView GlobalUpdate{"globalUpdate"};
inline constexpr QLatin1StringView ThemeServerResponse{"themeServerResponse"};
inline constexpr QLatin1StringView ThemeDownload{"themeDownload"};
inline constexpr QLatin1StringView ScrollingSpeedChange{"scrollingSpeedChange"};

} // namespace lumadeck::notifications
