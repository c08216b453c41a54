/*
 * Maps screens to 32-bit ids and back. displayID hashes the output name, and selectedScreen
 * compares the stored id with each current screen's id, falling back to the primary screen.
 */
#include "platform/ScreenIdentity.h"

#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumadeck::ScreenIdentity {

quint32 displayID(const QScreen *screen)
{
    if (!screen)
        return 0;
    const QString output = screen->name();
    if (output.isEmpty()) {
        // The index plus one, so the first unnamed screen gets 1 and 0 stays reserved for no
        // screen.
        const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen *>(screen));
        return index < 0 ? 0 : quint32(index) + 1;
    }
    // FNV-1a over the UTF-8 name: stable across runs, unlike qHash.
    quint32 hash = 2166136261u;
    for (const char c : output.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    // A hash that comes out as 0 is moved to 1, keeping 0 for a null screen.
    return hash == 0 ? 1 : hash;
}

QString name(const QScreen *screen)
{
    const QString model = screen ? screen->model().trimmed() : QString();
    return model.isEmpty() ? QStringLiteral("Unknown display") : model;
}

QScreen *selectedScreen(const SettingsStore *settings)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!settings)
        return primary;
    // A number that is no whole 32-bit number (a hand-edited file) is no id.
    const std::optional<qint64> stored = settings->read(keys::Screen);
    if (!stored)
        return primary;
    // A stored id that matches no current screen, such as that of an unplugged display, falls
    // through to the primary screen.
    const auto wanted = quint32(*stored);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (displayID(screen) == wanted)
            return screen;
    }
    return primary;
}

int menuBarHeight(const QScreen *screen)
{
    if (!screen)
        return 0;
    // The gap between the full and available top edges: a screen whose available area starts 32
    // pixels lower gives 32. A panel at the bottom or side gives 0.
    return qMax(0, screen->availableGeometry().top() - screen->geometry().top());
}

} // namespace lumadeck::ScreenIdentity
