#pragma once

#include <QString>

namespace lumadeck {

// The file name of Lumadeck's desktop entry in the applications folders.
inline constexpr QLatin1StringView kDesktopEntryName{"org.pelmora.Lumadeck.desktop"};

// The text of the autostart entry that starts Lumadeck at login.
//
// When installedEntry (a desktop entry from the applications folders; empty:
// none) runs this very program, the autostart entry is a copy of its main
// group: the session then starts Lumadeck exactly as the application menu
// does, under the installed name, icon and translations. Otherwise (a build
// run from its folder, an entry of another copy) it is an entry of its own
// that runs executable by its absolute path.
//
// enabled false adds Hidden=true, which every autostart implementation
// honours. Desktop actions and D-Bus activation are left out: autostart runs
// the Exec line and nothing else.
// https://specifications.freedesktop.org/autostart-spec/latest/
QString autostartEntryText(const QString &installedEntry, const QString &executable, bool enabled);

// The installed desktop entry of Lumadeck, found in the applications folders
// ($XDG_DATA_HOME and $XDG_DATA_DIRS); empty when there is none.
QString locateInstalledDesktopEntry();

} // namespace lumadeck
