#pragma once

#include "core/SettingsKeys.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace lumadeck {

// The per-user settings: one flat JSON object in
// $XDG_CONFIG_HOME/lumadeck/defaults.json, shared with whoever else edits
// that file while Lumadeck runs.
//
// Reading goes through the key table (SettingsKeys.h): read() checks the
// stored value against the key's type and limits and gives the default (or
// "not set") for anything else, saying so once on the console.
//
// Writing changes the value in memory at once and reaches the disk shortly
// after (within kSaveDelayMs). A save writes only the keys this process
// changed, over what the file holds at that moment: it reads the file again,
// puts the changed keys in, and replaces the file atomically (QSaveFile).
// Keys it does not know and other programs' edits are kept. The file is
// followed while Lumadeck runs: an outside edit becomes the value in memory
// (valueChanged() is emitted for each key it changed) and is never written
// over with an older value.
//
// The file is only read when it is a regular file of at most kMaxFileBytes,
// and never with a read that could wait. Anything else in its place (a
// corrupt file, a FIFO, a link to a device, a folder) is moved aside as
// defaults.json.corrupt-<time>. Each successful save also leaves a copy at
// lastGoodPath(); a start that finds the file unusable starts from that copy
// and puts it back in place, or from empty settings when it is unusable
// too. A folder that cannot be written leaves the store working in memory;
// the failure is reported once.
//
// Main thread only.
class SettingsStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStore)

public:
    static constexpr int kSaveDelayMs = 100;
    // Outside edits are read once they have been quiet this long, so an
    // editor's write is not caught halfway.
    static constexpr int kReloadDelayMs = 50;
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // Copies kept by keepAside() of each kind.
    static constexpr int kKeptAsideCopies = 3;

    // A store backed by the given file. Loads it at once.
    explicit SettingsStore(const QString &filePath, QObject *parent = nullptr);
    ~SettingsStore() override;

    // The process-wide store. Before setInstance() is called it is created on
    // first use at defaultFilePath().
    static SettingsStore *instance();
    // Installs the process-wide store (tests use a store on a temporary file).
    // The caller keeps ownership; pass nullptr to detach it again.
    static void setInstance(SettingsStore *store);
    // $XDG_CONFIG_HOME/lumadeck/defaults.json (~/.config when unset).
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }
    // The copy of the file as of the last successful save.
    QString lastGoodPath() const;

    // The key's value, checked against its type and limits.
    template<typename T>
    T read(const settings::Setting<T> &key) const;
    template<typename T>
    std::optional<T> read(const settings::OptionalSetting<T> &key) const;

    // Raw access, unchecked: for presence tests and for keeping values the
    // program cannot read.
    bool contains(QLatin1StringView key) const { return m_values.contains(key); }
    QJsonValue value(QLatin1StringView key) const { return m_values.value(key); }
    QJsonObject toObject() const { return m_values; }
    template<typename K>
    bool contains(const K &key) const
    {
        return contains(key.name);
    }
    template<typename K>
    QJsonValue value(const K &key) const
    {
        return value(key.name);
    }

    void setValue(QLatin1StringView key, const QJsonValue &value);
    void remove(QLatin1StringView key);
    template<typename K>
    void setValue(const K &key, const QJsonValue &value)
    {
        setValue(key.name, value);
    }
    template<typename K>
    void remove(const K &key)
    {
        remove(key.name);
    }

    // Writes pending changes now. Returns false when the file could not be
    // written (the values stay in memory).
    bool flush();
    bool hasPendingWrite() const { return m_saveTimer.isActive(); }

    // Reads the file again now and takes what another program changed.
    // The file watch does this by itself.
    void reload();

    // Keeps data in a file beside the settings file,
    // defaults.json.corrupt-<kind>-<time>, and removes the older copies of
    // that kind beyond kKeptAsideCopies. Returns the copy's path, or an empty
    // string when it could not be written.
    QString keepAside(const QString &kind, const QByteArray &data);

    // Set when the folder or file could not be written; cleared by the next
    // successful write.
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    // A value changed, by this process or in the file.
    void valueChanged(const QString &key);
    // The file could not be written; message is fit to show to the user.
    void writeFailed(const QString &message);

private:
    struct Loaded;
    Loaded readFile(const QString &path) const;
    void load();
    void scheduleSave();
    void watch();
    // The file's content with this process's unsaved changes on top.
    QJsonObject withPending(QJsonObject values) const;
    void takeValues(const QJsonObject &values);
    bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error) const;
    void reportInvalid(QLatin1StringView key, const QJsonValue &value, const QString &problem,
                       const QString &instead) const;

    QString m_filePath;
    QJsonObject m_values;
    // Keys changed by this process and not yet saved; undefined = removed.
    QHash<QString, QJsonValue> m_pending;
    QTimer m_saveTimer;
    QTimer m_reloadTimer;
    QFileSystemWatcher m_watcher;
    QString m_lastError;
    bool m_reportedWriteFailure = false;
    bool m_reportedBackupFailure = false;
    // The unusable values already reported, so a key read often says so once.
    mutable QHash<QString, QJsonValue> m_reported;
};

} // namespace lumadeck
