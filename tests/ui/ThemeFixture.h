#pragma once

#include "core/NotificationCenter.h"
#include "core/SettingsStore.h"
#include "themes/ThemeManager.h"

#include <QTemporaryDir>

namespace lumadeck::test {

// A theme store of its own on a temporary settings file, installed as the
// process-wide one for the life of the fixture. select() changes the theme
// the way the user does, posting "themeUpdate".
struct ThemeFixture {
    enum BuiltIn { Light = 0, LightGlass = 1, Dark = 2, DarkGlass = 3 };

    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("defaults.json"))};
    ThemeManager manager{&store, NotificationCenter::defaultCenter()};

    ThemeFixture() { ThemeManager::setShared(&manager); }
    ~ThemeFixture() { ThemeManager::setShared(nullptr); }
    ThemeFixture(const ThemeFixture &) = delete;
    ThemeFixture &operator=(const ThemeFixture &) = delete;

    const Theme &theme() const { return *manager.theme(); }
    void select(BuiltIn index) { manager.selectThemeWithIndex(index); }
    // Replaces the selected theme by an edited copy, as the editor does.
    void select(const Theme &theme) { manager.setTheme(std::make_shared<Theme>(theme)); }
};

} // namespace lumadeck::test
