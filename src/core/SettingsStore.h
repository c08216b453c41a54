#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace lumadeck {

// The per-user settings: one flat JSON object kept in memory and mirrored to
// $XDG_CONFIG_HOME/lumadeck/defaults.json.
//
// Reads are typed: a key that is missing or holds a value of another type
// reads as "not set" (std::nullopt), and the caller keeps its own default.
// Writes change the in-memory object at once and reach the disk shortly
// after (within kSaveDelay) through QSaveFile, so a crash mid-write leaves
// the previous file intact. flush() writes immediately; the application
// calls it on quit and on SIGTERM/SIGINT.
//
// A file that cannot be parsed is moved aside as defaults.json.corrupt-<time>
// and the store starts empty. A folder that cannot be written leaves the
// store working in memory; the failure is reported once.
//
// Main thread only.
class SettingsStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStore)

public:
    static constexpr int kSaveDelayMs = 100;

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

    bool contains(QLatin1StringView key) const;
    QJsonValue value(QLatin1StringView key) const;
    QJsonObject toObject() const { return m_values; }

    std::optional<bool> boolValue(QLatin1StringView key) const;
    // Any JSON number.
    std::optional<double> doubleValue(QLatin1StringView key) const;
    // A JSON number that is a whole number in the range of qint64.
    std::optional<qint64> integerValue(QLatin1StringView key) const;
    std::optional<QString> stringValue(QLatin1StringView key) const;
    std::optional<QJsonArray> arrayValue(QLatin1StringView key) const;
    std::optional<QJsonObject> objectValue(QLatin1StringView key) const;

    void setValue(QLatin1StringView key, const QJsonValue &value);
    void remove(QLatin1StringView key);

    // Writes pending changes now. Returns false when the file could not be
    // written (the values stay in memory).
    bool flush();
    bool hasPendingWrite() const { return m_saveTimer.isActive(); }

    // Set when the folder or file could not be written; cleared by the next
    // successful write.
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    void valueChanged(const QString &key);
    // The file could not be written; message is fit to show to the user.
    void writeFailed(const QString &message);

private:
    void load();
    void scheduleSave();

    QString m_filePath;
    QJsonObject m_values;
    QTimer m_saveTimer;
    QString m_lastError;
    bool m_dirty = false;
    bool m_reportedWriteFailure = false;
};

} // namespace lumadeck
