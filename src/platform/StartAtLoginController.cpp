/*
 * Reads and writes the per-user autostart desktop entry. startAtLogin scans the entry's [Desktop
 * Entry] group for keys that disable it. setStartAtLogin rebuilds the whole file from the
 * installed entry and writes it through QSaveFile, and m_error keeps the reason the last write
 * failed.
 */
#include "platform/StartAtLoginController.h"

#include "core/RegularFile.h"
#include "platform/AutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcAutostart, "lumadeck.autostart")

namespace lumadeck {

StartAtLoginController::StartAtLoginController(QString configRoot, QString executable)
    : m_executable(std::move(executable))
{
    // An empty root means the standard writable config location.
    if (configRoot.isEmpty())
        configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    m_entryPath = configRoot + QLatin1StringView("/autostart/lumadeck.desktop");
    if (m_executable.isEmpty())
        m_executable = QCoreApplication::applicationFilePath();
}

bool StartAtLoginController::hasEntry() const
{
    // Only asks whether something occupies the path; the contents are not read.
    return regularfile::occupied(m_entryPath);
}

bool StartAtLoginController::startAtLogin() const
{
    // The desktop's own settings may edit this file at any time; it is read
    // without waiting on whatever is found there.
    const regularfile::ReadResult entry = regularfile::read(m_entryPath, kMaxEntryBytes);
    // Any status other than Read counts as off.
    if (entry.status != regularfile::ReadResult::Status::Read)
        return false;
    bool inMainGroup = false;
    const QStringList lines = QString::fromUtf8(entry.data).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // A group header switches the parser in or out of the main group, so keys in any other
        // group are ignored.
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Values compare without regard to case, so Hidden=TRUE also disables the entry.
        const bool no = value.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0;
        const bool yes = value.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
        if ((key == QLatin1StringView("Hidden") && yes) ||
            (key == QLatin1StringView("X-GNOME-Autostart-enabled") && no))
            return false;
    }
    // A readable entry that sets neither disabling key starts at login, whatever else it holds.
    return true;
}

bool StartAtLoginController::setStartAtLogin(bool enabled)
{
    m_error.clear();
    const QFileInfo info(m_entryPath);
    if (!QDir().mkpath(info.absolutePath())) {
        m_error = QStringLiteral("cannot create %1").arg(info.absolutePath());
        qCWarning(lcAutostart).noquote() << "Cannot change start at login:" << m_error;
        return false;
    }
    // A preset installed entry is used instead of locating one.
    const QString installed = m_installedEntry ? *m_installedEntry : locateInstalledDesktopEntry();
    const QString entry = autostartEntryText(installed, m_executable, enabled);

    // QSaveFile replaces the entry only on commit, so a failed write leaves the old file in place.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = file.errorString();
    } else {
        file.write(entry.toUtf8());
        if (!file.commit())
            m_error = file.errorString();
    }
    if (!m_error.isEmpty()) {
        qCWarning(lcAutostart).noquote() << "Cannot change start at login:" << m_entryPath << m_error;
        return false;
    }
    return true;
}

} // namespace lumadeck
