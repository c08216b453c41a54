#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumadeck {

// Installed applications, found by desktop ID in the applications folders
// of the XDG data directories, and launched the way the desktop launches
// them: over D-Bus when the entry says DBusActivatable, otherwise its Exec
// line without the file and URL placeholders.
class DesktopApps final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopApps)

public:
    // The parts of a desktop entry a launch needs.
    struct Entry {
        QString id;
        QString file;
        QString name;
        QString exec;
        QString tryExec;
        QString path;
        bool dbusActivatable = false;
        bool hidden = false;
    };

    // dataDirs: the XDG data directories, most important first.
    explicit DesktopApps(const QDBusConnection &sessionBus, const QStringList &dataDirs = standardDataDirs(),
                         QObject *parent = nullptr);

    // $XDG_DATA_HOME, then $XDG_DATA_DIRS (with the specification's
    // defaults when unset).
    static QStringList standardDataDirs();

    // The entry of id ("org.gnome.Cheese.desktop") from the first data
    // directory that has one; none when no directory has it.
    std::optional<Entry> entry(const QString &id) const;
    // The first of ids that is installed: an entry that is not hidden and
    // whose TryExec program, if named, exists.
    std::optional<Entry> firstInstalled(const QStringList &ids) const;

    // Starts the application; failed() tells when it could not be.
    void launch(const Entry &entry);

    // An Exec value split into the program and its arguments, placeholders
    // removed; empty when the quoting is broken.
    static QStringList execArguments(const QString &exec);

Q_SIGNALS:
    void launched(const QString &id);
    void failed(const QString &id, const QString &message);

private:
    void launchExec(const Entry &entry);

    QDBusConnection m_bus;
    QStringList m_dataDirs;
};

} // namespace lumadeck
