#pragma once

#include "themes/Theme.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lumadeck {

class NotificationCenter;
class SettingsStore;
class ThemeServerClient;

// The one owner of all themes: the working list shown by the theme editor
// (the four built-ins first, then the user's own and downloaded themes), the
// selected theme every view draws with, and the stored copy of the themes
// under the settings key "themes".
//
// Themes are shared objects: the editor edits the selected theme in place,
// and after start-up, selection and reset theme() is one of the objects in
// themes(). Edits stay unsaved until saveWithTheme() or saveAsTheme().
//
// Every change of the selected theme after start-up posts "themeUpdate" and
// stores its id under "selectedTheme". Failing operations show an "Error"
// alert, return false and change nothing.
//
// Main thread only.
class ThemeManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeManager)

public:
    static constexpr int kStandardThemesCount = 4;
    // generateID() draws ids from 0 up to but not including this bound.
    static constexpr quint32 kIdBound = 999999;

    // Returns a uniformly distributed integer in [0, bound).
    using RandomSource = std::function<quint32(quint32 bound)>;

    // The process-wide store, created on first use against
    // SettingsStore::instance() and NotificationCenter::defaultCenter(), and
    // never destroyed.
    static ThemeManager *shared();
    // Installs the process-wide store (tests). The caller keeps ownership;
    // pass nullptr to have shared() create its own again.
    static void setShared(ThemeManager *manager);

    // Loads the stored themes and the selection (start-up). Posts nothing and
    // does not write "selectedTheme"; writes the whole working list back to
    // "themes". Stored copies of the built-ins are replaced by the fresh
    // ones; every other stored theme is kept, and one with the id of an
    // earlier one gets a new id. A stored value that cannot be carried over
    // whole is first kept in a file beside the settings
    // (defaults.json.corrupt-themes-<time>, the last three).
    ThemeManager(SettingsStore *store, NotificationCenter *center, QObject *parent = nullptr);
    ~ThemeManager() override;

    // The working list.
    const QList<ThemePtr> &themes() const { return m_themes; }
    int standardThemesCount() const { return kStandardThemesCount; }

    // Themes last downloaded from the theme server.
    const QList<ThemePtr> &remoteThemes() const { return m_remoteThemes; }
    void setRemoteThemes(const QList<ThemePtr> &themes) { m_remoteThemes = themes; }

    // The stored copy: every read decodes "themes" into new objects (entries
    // that are not dictionaries are skipped; a value that is not a list reads
    // as empty); writing encodes the list and replaces the key.
    QList<ThemePtr> localThemes() const;
    void setLocalThemes(const QList<ThemePtr> &themes);

    // The selected theme. Never null.
    ThemePtr theme() const { return m_theme; }
    // Posts "themeUpdate", then stores the theme's id under "selectedTheme".
    // A null theme is refused with a console message.
    void setTheme(const ThemePtr &theme);
    // setTheme(themes()[index]). An index outside the list changes nothing
    // and returns false.
    bool selectThemeWithIndex(qsizetype index);

    // Rewrites the store from itself, normalising every stored colour.
    void save();
    // Writes the whole working list to the store.
    void saveAll();
    // Stores an edited theme over its stored copy, found by oldId when given
    // (after an upload changed the theme's id), else by the theme's own id.
    bool saveWithTheme(const ThemePtr &theme, const std::optional<QString> &oldId = std::nullopt);
    // Turns the edited theme into a new stored theme with a new id and the
    // given name, appended to the list, and puts the stored copy of its
    // source back at the source's position.
    bool saveAsTheme(const ThemePtr &theme, const QString &name);
    // Replaces the selected theme by its stored copy, at the same position.
    bool reset();
    // Removes the theme from the working list and its stored entry, if one
    // equals it (a theme with unsaved edits keeps its stored entry).
    bool deleteTheme(const ThemePtr &theme);
    // Adds a downloaded theme to the store and the working list, then posts
    // "themeDownload". A theme already here (same id, equal) is not added
    // again (false); one whose id another theme has gets a new id.
    bool installTheme(const ThemePtr &theme);
    // Installs a theme read from a file. A theme without an id, or with one
    // a theme in the list already has, gets a new id first, so the file
    // never overwrites or shadows a theme the user has.
    bool importTheme(const ThemePtr &theme);

    // The theme server: listing into remoteThemes(), upload of theme(). Each
    // posts "themeServerResponse" once (see ThemeServerClient).
    ThemeServerClient *server();
    void fetchThemes();
    void uploadTheme();

    // True when a stored entry equals the theme (no unsaved changes).
    bool isSavedWithTheme(const Theme &theme) const;
    // True when the first entry of themes() equal to the theme is a built-in.
    bool isStandardWithTheme(const Theme &theme) const;

    // A decimal id in [0, kIdBound) that no entry of themes() has.
    QString generateID() const;
    // Replaces the random source of generateID() (tests); an empty function
    // restores the default.
    void setRandomSource(RandomSource source);

private:
    void load();
    void setAsideMalformedThemes(const QJsonValue &stored, const QString &reason);
    void moveOldCopiesOutOfTheSettings();
    qsizetype indexOfId(const QString &id) const;
    qsizetype indexOfEqual(const Theme &theme) const;
    static ThemePtr firstWithId(const QList<ThemePtr> &list, const QString &id);
    static void fail(const QString &message);

    SettingsStore *m_store;
    NotificationCenter *m_center;
    QList<ThemePtr> m_themes;
    QList<ThemePtr> m_remoteThemes;
    ThemePtr m_theme;
    RandomSource m_random;
    ThemeServerClient *m_server = nullptr;
};

} // namespace lumadeck
