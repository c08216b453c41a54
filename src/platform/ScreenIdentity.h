#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QScreen;

namespace lumadeck {

class SettingsStore;

// Stable identities and display names for screens. A screen's id is derived
// from its output name (for example "HDMI-1"), so it survives reordering and
// replugging; the stored "screen" setting holds it.
namespace ScreenIdentity {

// 32-bit id of a screen: a hash of its output name, or its index in
// QGuiApplication::screens() when it has no name. Never 0 for a valid screen.
quint32 displayID(const QScreen *screen);
// The screen's product name, or "Unknown display" when the display reports
// none.
QString name(const QScreen *screen);
// The screen whose id is stored under "screen"; the primary screen when
// nothing is stored, the value is not a whole number or no screen matches.
QScreen *selectedScreen(const SettingsStore *settings);
// Height of the top panel on the screen (0 when there is none).
int menuBarHeight(const QScreen *screen);

} // namespace ScreenIdentity
} // namespace lumadeck
