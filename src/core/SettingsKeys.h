#pragma once

#include <QLatin1StringView>

// Names of the stored settings and of the process-wide notifications.
// Each key is read where it is used; the component that owns it writes its
// default when the component is created.
namespace lumadeck::keys {

inline constexpr QLatin1StringView MouseActivation{"mouseActivation"};
inline constexpr QLatin1StringView ActivationPoint{"activationPoint"};
inline constexpr QLatin1StringView MouseShowSensitivity{"mouseShowSensitivity"};
inline constexpr QLatin1StringView MouseHideSensitivity{"mouseHideSensitivity"};
inline constexpr QLatin1StringView BootOverride{"bootOverride"};
inline constexpr QLatin1StringView AutomaticChecks{"SUEnableAutomaticChecks"};
inline constexpr QLatin1StringView GlobalShortcut{"GlobalShortcut"};
inline constexpr QLatin1StringView Location{"location"};
inline constexpr QLatin1StringView AnimationDuration{"animationDuration"};
inline constexpr QLatin1StringView Screen{"screen"};
inline constexpr QLatin1StringView Launched{"launched"};

inline constexpr QLatin1StringView NightModeEnabled{"nightModeEnabled"};
inline constexpr QLatin1StringView NightModeAuto{"nightModeAuto"};
inline constexpr QLatin1StringView NightModeTemp{"nightModeTemp"};
// The position night mode falls back on, in degrees (-90..90, -180..180).
inline constexpr QLatin1StringView Latitude{"latitude"};
inline constexpr QLatin1StringView Longitude{"longitude"};

inline constexpr QLatin1StringView Themes{"themes"};
inline constexpr QLatin1StringView SelectedTheme{"selectedTheme"};

// The network pane's public-address lookup: whether it may ask an outside
// service at all, and which service (an http(s) address; "/json" is added).
inline constexpr QLatin1StringView IpLookupEnabled{"ipLookupEnabled"};
inline constexpr QLatin1StringView IpLookupHost{"ipLookupHost"};

// Base address of the theme server (https; http only on a loopback address).
inline constexpr QLatin1StringView ThemeServerURL{"themeServerURL"};

} // namespace lumadeck::keys

namespace lumadeck::notifications {

inline constexpr QLatin1StringView ThemeUpdate{"themeUpdate"};
inline constexpr QLatin1StringView GlobalUpdate{"globalUpdate"};
inline constexpr QLatin1StringView ThemeServerResponse{"themeServerResponse"};
inline constexpr QLatin1StringView ThemeDownload{"themeDownload"};
inline constexpr QLatin1StringView ScrollingSpeedChange{"scrollingSpeedChange"};

} // namespace lumadeck::notifications

namespace lumadeck::defaults {

inline constexpr bool MouseActivation = true;
inline constexpr QLatin1StringView ActivationPoint{"Screen side"};
inline constexpr double MouseShowSensitivity = 0.25;
inline constexpr double MouseHideSensitivity = 0.8;
inline constexpr QLatin1StringView Location{"left"};
inline constexpr double AnimationDuration = 0.2;
inline constexpr bool IpLookupEnabled = true;
inline constexpr QLatin1StringView IpLookupHost{"https://ipapi.co"};
inline constexpr QLatin1StringView ThemeServerURL{"https://api.quickblox.com"};

} // namespace lumadeck::defaults
