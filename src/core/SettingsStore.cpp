/*
 * Holds the settings as a JSON object in memory, loaded from one file at start, checked key by key
 * against the key table on every read, and written back after a short delay. Each change updates
 * m_values at once and is also recorded in m_pending; flush merges the pending changes over what
 * the file holds at that moment, so edits made by other programs survive. Each successful write
 * also refreshes a .last-good copy, which load falls back on when the main file is unreadable.
 * Watching the file and its folder triggers a delayed reload that keeps unsaved changes on top. An
 * unreadable file is moved aside under a stamped .corrupt- name rather than written over.
 */
#include "core/SettingsStore.h"

#include "core/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSettings, "lumadeck.settings")

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {
// g_instance is the shared store and g_ownsInstance records whether instance() created it.
// setInstance deletes only a store that instance() created, and a store clears both when it is
// destroyed.
SettingsStore *g_instance = nullptr;
bool g_ownsInstance = false;

// Largest magnitude at which every integer is exactly representable in a
// double; beyond it a stored number is not a trustworthy integer.
constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53
// Longest stretch of a value quoted in a console line.
constexpr qsizetype kQuotedValueLength = 80;

QString stampNow()
{
    // UTC with fixed-width fields, so stamped names sort in time order as plain text.
    return QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss-zzz"_s);
}

// A value as JSON text, cut short: a hostile value must not flood the
// console.
QString jsonText(const QJsonValue &value)
{
    // A lone value cannot be turned into a document, so it is wrapped in a one-element array and
    // the brackets are cut off; 42 becomes [42], and mid(1, 2) leaves 42.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2);
    // The cut counts UTF-8 bytes, and "..." shows that text was left out.
    if (text.size() > kQuotedValueLength)
        return QString::fromUtf8(text.left(kQuotedValueLength)) + u"..."_s;
    return QString::fromUtf8(text);
}

QString numberText(double value)
{
    // Fifteen significant digits print limits and fallbacks without rounding noise, so 0.2 prints
    // as 0.2 and 6500 as 6500.
    return QString::number(value, 'g', 15);
}

// The checks of the key table, one per stored type: the usable value, or
// std::nullopt with what is wrong in problem.
std::optional<bool> check(const QJsonValue &v, const settings::Limits<bool> &, QString *problem)
{
    // Only a JSON boolean counts; 0, 1 or the text "true" are refused.
    if (v.isBool())
        return v.toBool();
    *problem = u"not true or false"_s;
    return std::nullopt;
}

std::optional<double> check(const QJsonValue &v, const settings::Limits<double> &limits, QString *problem)
{
    if (!v.isDouble()) {
        *problem = u"not a number"_s;
        return std::nullopt;
    }
    const double d = v.toDouble();
    // Limits are inclusive: with 0 to 10, 10 passes and 10.5 is refused.
    if (!std::isfinite(d) || d < limits.min || d > limits.max) {
        *problem = u"outside %1 to %2"_s.arg(numberText(limits.min), numberText(limits.max));
        return std::nullopt;
    }
    return d;
}

std::optional<qint64> check(const QJsonValue &v, const settings::Limits<qint64> &limits, QString *problem)
{
    const double d = v.toDouble();
    // The number must be finite, have no fraction and lie within ±2^53 before it is cast, and the
    // short-circuit keeps the qint64 cast from running otherwise. Examples: 3.0 reads as 3 and 3.5
    // fails; for screen, 4294967296 is above the upper limit.
    if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > kMaxExactInteger ||
        qint64(d) < limits.min || qint64(d) > limits.max) {
        *problem = u"not a whole number from %1 to %2"_s.arg(limits.min).arg(limits.max);
        return std::nullopt;
    }
    return qint64(d);
}

bool isHttpAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == "http"_L1 || url.scheme() == "https"_L1);
}

std::optional<QString> check(const QJsonValue &v, const settings::Limits<QString> &limits, QString *problem)
{
    if (!v.isString()) {
        *problem = u"not text"_s;
        return std::nullopt;
    }
    QString text = v.toString();
    switch (limits.rule) {
    case settings::TextRule::Any: return text;
    case settings::TextRule::OneOf:
        // Choices compare exactly and case-sensitively, so "Left" does not match "left".
        for (QLatin1StringView choice : limits.choices) {
            if (text == choice)
                return text;
        }
        {
            // The problem text lists every choice, for example: not one of "left", "right".
            QStringList names;
            for (QLatin1StringView choice : limits.choices)
                names << u'"' + QString(choice) + u'"';
            *problem = u"not one of "_s + names.join(u", "_s);
        }
        return std::nullopt;
    case settings::TextRule::HttpUrl:
        // Surrounding whitespace is dropped, and the trimmed text is what the caller gets.
        text = text.trimmed();
        if (isHttpAddress(text))
            return text;
        *problem = u"not an http(s) address"_s;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QJsonArray> check(const QJsonValue &v, const settings::Limits<QJsonArray> &, QString *problem)
{
    // Only the shape is checked here; the list's entries are left to whoever reads the key.
    if (v.isArray())
        return v.toArray();
    *problem = u"not a list"_s;
    return std::nullopt;
}

// Give the text for a fallback value in the console line; the QLatin1StringView form serves the
// text keys' defaults.
QString describe(bool value)
{
    return value ? u"true"_s : u"false"_s;
}
QString describe(double value)
{
    return numberText(value);
}
QString describe(QLatin1StringView value)
{
    return u'"' + QString(value) + u'"';
}

} // namespace

// Mirrors regularfile::ReadResult, but carries the parsed top-level object instead of the raw
// bytes.
struct SettingsStore::Loaded {
    enum class Status { Missing, Read, Unusable };
    Status status = Status::Missing;
    QJsonObject object;
    QString problem;
};

// Timers, connections and the watcher are set up before load(), because load may call both flush
// and watch.
SettingsStore::SettingsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    // Each timer is single-shot: the save timer ends in flush and the reload timer in reload.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &SettingsStore::flush);
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &SettingsStore::reload);
    // Restarted by every event: the file is read once the writer is done.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_reloadTimer, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_reloadTimer, qOverload<>(&QTimer::start));
    // Reads the file at once, so values are available as soon as the constructor returns.
    load();
}

SettingsStore::~SettingsStore()
{
    // Unsaved changes are written when the store is destroyed, without waiting for the save delay.
    if (!m_pending.isEmpty())
        flush();
    if (g_instance == this) {
        g_instance = nullptr;
        g_ownsInstance = false;
    }
}

SettingsStore *SettingsStore::instance()
{
    // Created on first use at the default path and marked as owned; setInstance can put another
    // store in its place.
    if (!g_instance) {
        g_instance = new SettingsStore(defaultFilePath());
        g_ownsInstance = true;
    }
    return g_instance;
}

void SettingsStore::setInstance(SettingsStore *store)
{
    // Deletes only a store that instance() created, and not when the same store is passed again. A
    // store handed in here is never deleted by this code.
    if (g_instance && g_ownsInstance && g_instance != store)
        delete g_instance;
    g_instance = store;
    g_ownsInstance = false;
}

QString SettingsStore::defaultFilePath()
{
    // GenericConfigLocation honours $XDG_CONFIG_HOME and falls back to
    // ~/.config, as the XDG base directory specification asks.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + "/lumadeck/defaults.json"_L1;
}

QString SettingsStore::lastGoodPath() const
{
    // An empty m_filePath means load gave up on the file, so there is no last good copy either.
    return m_filePath.isEmpty() ? QString() : m_filePath + ".last-good"_L1;
}

SettingsStore::Loaded SettingsStore::readFile(const QString &path) const
{
    const regularfile::ReadResult file = regularfile::read(path, kMaxFileBytes);
    switch (file.status) {
    case regularfile::ReadResult::Status::Missing: return {};
    case regularfile::ReadResult::Status::Unusable: return {Loaded::Status::Unusable, {}, file.problem};
    case regularfile::ReadResult::Status::Read: break;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.data, &parseError);
    // The problem text gives Qt's parse message followed by the byte offset.
    if (parseError.error != QJsonParseError::NoError)
        return {Loaded::Status::Unusable,
                {},
                parseError.errorString() + " at offset "_L1 + QString::number(parseError.offset)};
    // Valid JSON whose top level is an array or a single value is still unusable, because settings
    // need named keys.
    if (!doc.isObject())
        return {Loaded::Status::Unusable, {}, u"the top level is not a JSON object"_s};
    return {Loaded::Status::Read, doc.object(), {}};
}

void SettingsStore::load()
{
    // A missing file leaves m_values empty, so every key reads its default or as not set.
    const Loaded main = readFile(m_filePath);
    if (main.status == Loaded::Status::Read)
        m_values = main.object;
    // A missing file and a readable one both go straight to watching; only an unusable file leads
    // to recovery.
    if (main.status != Loaded::Status::Unusable) {
        watch();
        return;
    }

    // Keep the bad file for the user to inspect or repair; never overwrite it.
    const QString aside = regularfile::moveAside(m_filePath, ".corrupt-"_L1 + stampNow());
    const QString lastGood = lastGoodPath();
    // The last good copy goes through the same checks; if it is also missing or unusable, the
    // store starts empty.
    const Loaded good = readFile(lastGood);
    const bool recovered = good.status == Loaded::Status::Read;
    if (recovered)
        m_values = good.object;
    const QString from = recovered ? "the last good copy "_L1 + lastGood : u"empty settings"_s;

    // The bad file is still in place, so writing would destroy it. Clearing m_filePath makes flush
    // return false and makes reload and watch do nothing.
    if (aside.isEmpty()) {
        qCWarning(lcSettings).noquote()
            << u"Settings file %1 could not be read (%2) nor moved aside; started from %3 and leaving the file untouched"_s
                   .arg(m_filePath, main.problem, from);
        // Do not replace a file we could not keep a copy of.
        m_reportedWriteFailure = true;
        m_lastError = u"The settings file %1 could not be read; changes are kept in memory only."_s.arg(m_filePath);
        m_filePath.clear();
        return;
    }
    qCWarning(lcSettings).noquote() << u"Settings file %1 could not be read (%2); moved it to %3 and started from %4"_s
                                           .arg(m_filePath, main.problem, aside, from);
    // Every recovered value is queued as pending and flushed at once. The main path is now free,
    // so the file reads as missing, m_values becomes the base, and the copy is written back along
    // with a fresh last good copy.
    if (recovered) {
        // Put the copy back in place, so the next start finds it too.
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            m_pending.insert(it.key(), it.value());
        flush();
    }
    watch();
}

template<typename T>
T SettingsStore::read(const settings::Setting<T> &key) const
{
    // An absent key gives Undefined, and only that case reads as the default without a console
    // line.
    const QJsonValue stored = m_values.value(key.name);
    if (stored.isUndefined())
        return T(key.defaultValue);
    QString problem;
    if (std::optional<T> usable = check(stored, key.limits, &problem))
        return *std::move(usable);
    // whenInvalid applies only to values that are present but unusable. IpLookupEnabled reads true
    // when absent, but a stored "yes" reads false.
    const auto instead = key.whenInvalid.value_or(key.defaultValue);
    reportInvalid(key.name, stored, problem,
                  key.invalidNote.isEmpty() ? "using "_L1 + describe(instead) : QString(key.invalidNote));
    return T(instead);
}

template<typename T>
std::optional<T> SettingsStore::read(const settings::OptionalSetting<T> &key) const
{
    const QJsonValue stored = m_values.value(key.name);
    if (stored.isUndefined())
        return std::nullopt;
    QString problem;
    std::optional<T> usable = check(stored, key.limits, &problem);
    if (!usable)
        reportInvalid(key.name, stored, problem, u"it counts as not set"_s);
    return usable;
}

// Only these key types have read instantiated here, one for each type the key table uses.
template bool SettingsStore::read(const settings::Setting<bool> &) const;
template double SettingsStore::read(const settings::Setting<double> &) const;
template QString SettingsStore::read(const settings::Setting<QString> &) const;
template std::optional<bool> SettingsStore::read(const settings::OptionalSetting<bool> &) const;
template std::optional<double> SettingsStore::read(const settings::OptionalSetting<double> &) const;
template std::optional<qint64> SettingsStore::read(const settings::OptionalSetting<qint64> &) const;
template std::optional<QString> SettingsStore::read(const settings::OptionalSetting<QString> &) const;
template std::optional<QJsonArray> SettingsStore::read(const settings::OptionalSetting<QJsonArray> &) const;

void SettingsStore::reportInvalid(QLatin1StringView key, const QJsonValue &value, const QString &problem,
                                  const QString &instead) const
{
    // Each key is reported once per distinct bad value: reading it again stays quiet, and a
    // different bad value is reported anew.
    const auto it = m_reported.constFind(QString(key));
    if (it != m_reported.constEnd() && *it == value)
        return;
    m_reported.insert(QString(key), value);
    qCWarning(lcSettings).noquote() << u"The setting \"%1\" holds %2, which is %3; %4"_s.arg(key, jsonText(value),
                                                                                             problem, instead);
}

void SettingsStore::setValue(QLatin1StringView key, const QJsonValue &value)
{
    // Setting an Undefined value is the same as removing the key.
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    const auto it = m_values.constFind(key);
    // A value that is equal and of the same type changes nothing, so nothing is saved or
    // signalled.
    if (it != m_values.constEnd() && *it == value && it->type() == value.type())
        return;
    m_values.insert(key, value);
    // m_pending holds only this process's edits, which is the form flush and reload lay over the
    // file.
    m_pending.insert(QString(key), value);
    scheduleSave();
    Q_EMIT valueChanged(QString(key));
}

void SettingsStore::remove(QLatin1StringView key)
{
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    // Removal is queued as an Undefined entry, which withPending turns into deleting the key.
    m_pending.insert(QString(key), QJsonValue(QJsonValue::Undefined));
    scheduleSave();
    Q_EMIT valueChanged(QString(key));
}

void SettingsStore::scheduleSave()
{
    // The timer is not restarted by later changes, so a stream of writes
    // still reaches the disk within kSaveDelayMs of the first one.
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

QJsonObject SettingsStore::withPending(QJsonObject values) const
{
    // Example: file {a:1, b:2} with pending {b:Undefined, c:3} gives {a:1, c:3}.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        if (it->isUndefined())
            values.remove(it.key());
        else
            values.insert(it.key(), *it);
    }
    return values;
}

void SettingsStore::takeValues(const QJsonObject &values)
{
    QStringList changed;
    // Collects the keys that were added or changed, then those that vanished. Signals go out only
    // after m_values is replaced, so each slot reads the new state.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto old = m_values.constFind(it.key());
        if (old == m_values.constEnd() || *old != *it || old->type() != it->type())
            changed << it.key();
    }
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (!values.contains(it.key()))
            changed << it.key();
    }
    m_values = values;
    for (const QString &key : std::as_const(changed))
        Q_EMIT valueChanged(key);
}

void SettingsStore::reload()
{
    // Once load has given up on the file, there is nothing to reload.
    if (m_filePath.isEmpty())
        return;
    // watch() comes first: a file replaced by rename is a new inode, and its watch must be set
    // again even if this read fails.
    watch();
    const Loaded current = readFile(m_filePath);
    // A file that is gone or unreadable is kept as it was in memory: an
    // editor may be halfway through writing it. The next save sets a bad
    // one aside.
    if (current.status != Loaded::Status::Read)
        return;
    // Unsaved edits stay on top of what the file now holds, so a reload never drops them.
    takeValues(withPending(current.object));
}

void SettingsStore::watch()
{
    if (m_filePath.isEmpty())
        return;
    // The folder tells of files replaced by a rename (atomic saves, ours
    // included); the file of writes in place. A replaced file is a new
    // inode, so its watch is set up again each time.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // The folder is watched once and only if it exists. The file's watch is dropped and added
    // again, or left off when nothing is at the path.
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    if (m_watcher.files().contains(m_filePath))
        m_watcher.removePath(m_filePath);
    if (regularfile::occupied(m_filePath))
        m_watcher.addPath(m_filePath);
}

bool SettingsStore::writeAtomically(const QString &path, const QByteArray &bytes, QString *error) const
{
    // QSaveFile writes to a temporary file and renames it over path on commit, so a reader sees
    // either the old content or the new, never a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(bytes);
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool SettingsStore::flush()
{
    // Stopping the timer keeps an explicit flush from being followed by a redundant timed one.
    m_saveTimer.stop();
    if (m_pending.isEmpty())
        return true;
    // Returns false without a new message: load already set m_lastError when it cleared the path.
    if (m_filePath.isEmpty())
        return false;

    QString error;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        error = u"cannot create the folder %1"_s.arg(info.absolutePath());
    } else {
        // Only this process's changes are written, over what the file holds
        // now: whatever another program wrote since stays.
        const Loaded current = readFile(m_filePath);
        // If the file is missing, the base is m_values, so everything held in memory is written.
        QJsonObject base = m_values;
        if (current.status == Loaded::Status::Read) {
            base = current.object;
        } else if (current.status == Loaded::Status::Unusable) {
            // Same recovery as in load: the unreadable file is kept under a stamped name before it
            // is replaced.
            const QString aside = regularfile::moveAside(m_filePath, ".corrupt-"_L1 + stampNow());
            if (aside.isEmpty()) {
                error = u"it cannot be read (%1) nor moved aside"_s.arg(current.problem);
            } else {
                qCWarning(lcSettings).noquote()
                    << u"Settings file %1 could not be read (%2); moved it to %3 and wrote the settings Lumadeck holds"_s
                           .arg(m_filePath, current.problem, aside);
            }
        }
        const QJsonObject merged = withPending(base);
        const QByteArray bytes = QJsonDocument(merged).toJson(QJsonDocument::Indented);
        // An error from an earlier step skips writing entirely.
        if (!error.isEmpty()) {
            // Reported below.
        } else if (bytes.size() > kMaxFileBytes) {
            // A file that large would be refused at the next start.
            error = u"the settings would take more than %1 bytes"_s.arg(kMaxFileBytes);
        } else if (writeAtomically(m_filePath, bytes, &error)) {
            const QString lastGood = lastGoodPath();
            // Our own file: anything else in its place (a link, a FIFO) goes.
            if (regularfile::occupied(lastGood) && !regularfile::isPlainFile(lastGood))
                ::unlink(QFile::encodeName(lastGood).constData());
            QString backupError;
            // A failed copy is logged once per store and does not make the save fail.
            if (!writeAtomically(lastGood, bytes, &backupError) && !m_reportedBackupFailure) {
                m_reportedBackupFailure = true;
                qCWarning(lcSettings).noquote()
                    << u"Cannot keep a copy of the settings at %1 (%2)"_s.arg(lastGood, backupError);
            }
            // Pending changes are cleared only after the main file is written; on any failure they
            // stay, and the next flush tries them again.
            m_pending.clear();
            // merged may contain other programs' edits, and takeValues signals those as it adopts
            // them.
            takeValues(merged);
            // The commit replaced the file with a new inode, so the watch is renewed.
            watch();
        }
    }

    // Success also resets the once-per-run flag, so a later failure is reported again.
    if (error.isEmpty()) {
        m_lastError.clear();
        m_reportedWriteFailure = false;
        return true;
    }

    m_lastError = u"Lumadeck cannot save its settings to %1 (%2). "
                  "Your changes are kept until Lumadeck quits."_s.arg(m_filePath, error);
    // One message per run of failures, not one per change.
    if (!m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        qCWarning(lcSettings).noquote() << m_lastError;
        Q_EMIT writeFailed(m_lastError);
    }
    return false;
}

// Writes data the caller could not use to a new .corrupt-<kind>- file beside the settings file. It
// then prunes older copies of the same kind, keeping kKeptAsideCopies of them, and returns the new
// path, or an empty string on failure.
QString SettingsStore::keepAside(const QString &kind, const QByteArray &data)
{
    if (m_filePath.isEmpty())
        return {};
    const QFileInfo info(m_filePath);
    const QString prefix = info.fileName() + ".corrupt-"_L1 + kind + u'-';
    // One stamp, and a zero-padded count for copies made within the same
    // millisecond, so that the names sort in the order they were made.
    const QString stamped = m_filePath + ".corrupt-"_L1 + kind + u'-' + stampNow();
    QString path = stamped;
    for (int n = 2; regularfile::occupied(path); ++n)
        path = stamped + u'-' + u"%1"_s.arg(n, 4, 10, QLatin1Char('0'));
    QString error;
    if (!QDir().mkpath(info.absolutePath()) || !writeAtomically(path, data, &error)) {
        qCWarning(lcSettings).noquote() << u"Cannot keep a copy at %1 (%2)"_s.arg(path, error);
        return {};
    }
    // Oldest first: the names end in their time.
    QDir folder(info.absolutePath());
    // The pattern matches only this kind by file name, and QDir::Name sorting puts the oldest
    // first.
    const QStringList copies = folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Removes from the front until kKeptAsideCopies remain; with 7 copies and a limit of 5, the
    // first 2 are removed.
    for (qsizetype i = 0; i + kKeptAsideCopies < copies.size(); ++i)
        folder.remove(copies.at(i));
    return path;
}

} // namespace lumadeck
