#include "core/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "lumadeck.settings")

namespace lumadeck {

namespace {
SettingsStore *g_instance = nullptr;
bool g_ownsInstance = false;

// Largest magnitude at which every integer is exactly representable in a
// double; beyond it a stored number is not a trustworthy integer.
constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53
} // namespace

SettingsStore::SettingsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &SettingsStore::flush);
    load();
}

SettingsStore::~SettingsStore()
{
    if (m_dirty)
        flush();
    if (g_instance == this) {
        g_instance = nullptr;
        g_ownsInstance = false;
    }
}

SettingsStore *SettingsStore::instance()
{
    if (!g_instance) {
        g_instance = new SettingsStore(defaultFilePath());
        g_ownsInstance = true;
    }
    return g_instance;
}

void SettingsStore::setInstance(SettingsStore *store)
{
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
    return base + QLatin1StringView("/lumadeck/defaults.json");
}

void SettingsStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;

    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        const QByteArray data = file.readAll();
        file.close();
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            problem = parseError.errorString() + QLatin1StringView(" at offset ") + QString::number(parseError.offset);
        else if (!doc.isObject())
            problem = QStringLiteral("the top level is not a JSON object");
        else
            m_values = doc.object();
    }
    if (problem.isEmpty())
        return;

    // Keep the bad file for the user to inspect or repair; never overwrite it.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = m_filePath + QLatin1StringView(".corrupt-") + stamp;
    if (QFile::rename(m_filePath, aside)) {
        qCWarning(lcSettings).noquote() << "Settings file" << m_filePath << "could not be read (" << problem
                                        << "); moved it to" << aside << "and started with empty settings";
    } else {
        qCWarning(lcSettings).noquote() << "Settings file" << m_filePath << "could not be read (" << problem
                                        << ") nor moved aside; starting with empty settings and leaving it untouched";
        // Do not replace a file we could not keep a copy of.
        m_reportedWriteFailure = true;
        m_lastError =
            QStringLiteral("The settings file %1 could not be read; changes are kept in memory only.").arg(m_filePath);
        m_filePath.clear();
    }
}

bool SettingsStore::contains(QLatin1StringView key) const
{
    return m_values.contains(key);
}

QJsonValue SettingsStore::value(QLatin1StringView key) const
{
    return m_values.value(key);
}

std::optional<bool> SettingsStore::boolValue(QLatin1StringView key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<double> SettingsStore::doubleValue(QLatin1StringView key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> SettingsStore::integerValue(QLatin1StringView key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > kMaxExactInteger)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<QString> SettingsStore::stringValue(QLatin1StringView key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QJsonArray> SettingsStore::arrayValue(QLatin1StringView key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    return v.toArray();
}

std::optional<QJsonObject> SettingsStore::objectValue(QLatin1StringView key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

void SettingsStore::setValue(QLatin1StringView key, const QJsonValue &value)
{
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    const auto it = m_values.constFind(key);
    if (it != m_values.constEnd() && *it == value && it->type() == value.type())
        return;
    m_values.insert(key, value);
    scheduleSave();
    Q_EMIT valueChanged(QString(key));
}

void SettingsStore::remove(QLatin1StringView key)
{
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    scheduleSave();
    Q_EMIT valueChanged(QString(key));
}

void SettingsStore::scheduleSave()
{
    m_dirty = true;
    // The timer is not restarted by later changes, so a stream of writes
    // still reaches the disk within kSaveDelayMs of the first one.
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

bool SettingsStore::flush()
{
    m_saveTimer.stop();
    if (!m_dirty)
        return true;
    if (m_filePath.isEmpty())
        return false;

    QString error;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
    } else {
        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly)) {
            error = file.errorString();
        } else {
            file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
            if (!file.commit())
                error = file.errorString();
        }
    }

    if (error.isEmpty()) {
        m_dirty = false;
        m_lastError.clear();
        m_reportedWriteFailure = false;
        return true;
    }

    m_lastError = QStringLiteral("Lumadeck cannot save its settings to %1 (%2). "
                                 "Your changes are kept until Lumadeck quits.")
                      .arg(m_filePath, error);
    // One message per run of failures, not one per change.
    if (!m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        qCWarning(lcSettings).noquote() << m_lastError;
        Q_EMIT writeFailed(m_lastError);
    }
    return false;
}

} // namespace lumadeck
