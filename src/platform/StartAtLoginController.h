#pragma once

#include <QString>

#include <optional>

namespace lumadeck {

// Start at login through XDG autostart: a desktop entry in
// <config>/autostart/lumadeck.desktop, made from the installed desktop entry
// when there is one (AutostartEntry.h). Switching it off writes the entry with
// Hidden=true rather than deleting it, which every autostart implementation
// honours and which also overrides a system-wide entry of the same name.
// https://specifications.freedesktop.org/autostart-spec/latest/
class StartAtLoginController final
{
public:
    // Far beyond any desktop entry; anything larger is not ours to read.
    static constexpr qint64 kMaxEntryBytes = 64 * 1024;

    // configRoot is $XDG_CONFIG_HOME (empty: the user's config folder);
    // executable is what the entry starts (empty: this program).
    explicit StartAtLoginController(QString configRoot = {}, QString executable = {});

    QString entryPath() const { return m_entryPath; }

    // True when the entry exists and neither hides it (Hidden=true) nor
    // switches it off the way GNOME's start-up settings do
    // (X-GNOME-Autostart-enabled=false).
    bool startAtLogin() const;
    // True when there is an entry, whatever it says.
    bool hasEntry() const;
    // Writes the entry. Returns false (and sets errorString) when the file
    // cannot be written.
    bool setStartAtLogin(bool enabled);
    QString errorString() const { return m_error; }

    // The installed desktop entry the autostart entry is made from (see
    // autostartEntryText()); an empty path for none. Unset, it is looked up
    // in the applications folders whenever the entry is written.
    void setInstalledEntry(QString path) { m_installedEntry = std::move(path); }

private:
    QString m_entryPath;
    QString m_executable;
    QString m_error;
    std::optional<QString> m_installedEntry;
};

} // namespace lumadeck
