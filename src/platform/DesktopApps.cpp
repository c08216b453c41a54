/*
 * Reads desktop entries from the applications folder of each data directory, in the order given,
 * picks the first usable one from a list of ids, and starts it. A DBusActivatable entry is
 * launched with org.freedesktop.Application.Activate on the bus name taken from its id, and falls
 * back to its Exec line when that call fails. Any other entry has its Exec line split by
 * execArguments and started as a detached process. Results come back only through the launched and
 * failed signals: after the D-Bus reply for activation, and at once for Exec.
 */
#include "platform/DesktopApps.h"

#include "platform/DBusCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcApps, "lumadeck.apps")

namespace lumadeck {

namespace {

// The string escapes of desktop entry values.
QString unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash as the last character has nothing to escape, so it is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps both the backslash and the character, so a backslash followed by
        // q stays as those two characters.
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

bool isTrue(const QString &value)
{
    // Only the exact word true counts once trimmed; "True" or "1" read as false.
    return value.trimmed() == u"true"_s;
}

// The D-Bus object path of an application id: dots become slashes, dashes
// underscores.
QString objectPathFor(const QString &name)
{
    // For example, "org.gnome.Cheese" becomes "/org/gnome/Cheese" and "my-app" becomes "/my_app".
    QString path = u"/"_s + name;
    path.replace(u'.', u'/');
    path.replace(u'-', u'_');
    return path;
}

} // namespace

DesktopApps::DesktopApps(const QDBusConnection &sessionBus, const QStringList &dataDirs, QObject *parent)
    : QObject(parent)
    , m_bus(sessionBus)
    , m_dataDirs(dataDirs)
{}

QStringList DesktopApps::standardDataDirs()
{
    QStringList dirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // The user's own directory goes first, so in entry() a user's entry wins over a system one
    // with the same id.
    dirs << (home.isEmpty() ? QDir::homePath() + u"/.local/share"_s : home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = u"/usr/local/share:/usr/share"_s;
    // Empty parts, as in "a::b", are dropped.
    dirs << system.split(u':', Qt::SkipEmptyParts);
    return dirs;
}

std::optional<DesktopApps::Entry> DesktopApps::entry(const QString &id) const
{
    // The first directory whose file opens wins, even when that entry is hidden or has no Exec;
    // later directories are not consulted for the same id.
    for (const QString &dir : m_dataDirs) {
        QFile file(dir + u"/applications/"_s + id);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Entry entry;
        entry.id = id;
        entry.file = file.fileName();
        bool inGroup = false;
        // Desktop entries are a few kilobytes; a larger file is not one.
        const QList<QByteArray> lines = file.read(256 * 1024).split('\n');
        for (const QByteArray &raw : lines) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[')) {
                // Any group header switches collection off unless it is [Desktop Entry], so keys
                // of later groups such as desktop actions are ignored.
                inGroup = line == u"[Desktop Entry]"_s;
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            // Comments and lines without '=' are skipped. A key that appears twice keeps its last
            // value.
            if (!inGroup || line.startsWith(u'#') || equals < 0)
                continue;
            const QString key = line.left(equals).trimmed();
            const QString value = unescape(line.mid(equals + 1).trimmed());
            // Localized keys such as Name[de] don't match and are ignored.
            if (key == u"Name"_s)
                entry.name = value;
            else if (key == u"Exec"_s)
                entry.exec = value;
            else if (key == u"TryExec"_s)
                entry.tryExec = value;
            else if (key == u"Path"_s)
                entry.path = value;
            else if (key == u"DBusActivatable"_s)
                entry.dbusActivatable = isTrue(value);
            else if (key == u"Hidden"_s)
                entry.hidden = isTrue(value);
        }
        return entry;
    }
    return std::nullopt;
}

std::optional<DesktopApps::Entry> DesktopApps::firstInstalled(const QStringList &ids) const
{
    for (const QString &id : ids) {
        const std::optional<Entry> found = entry(id);
        if (!found || found->hidden)
            continue;
        if (!found->tryExec.isEmpty()) {
            // An absolute TryExec must be an executable file; a bare name is searched for on PATH.
            const bool exists = QFileInfo(found->tryExec).isAbsolute()
                                    ? QFileInfo(found->tryExec).isExecutable()
                                    : !QStandardPaths::findExecutable(found->tryExec).isEmpty();
            if (!exists)
                continue;
        }
        // An entry with neither an Exec line nor D-Bus activation can't be started, so the next id
        // is tried.
        if (found->exec.isEmpty() && !found->dbusActivatable)
            continue;
        return found;
    }
    return std::nullopt;
}

void DesktopApps::launch(const Entry &entry)
{
    if (!entry.dbusActivatable) {
        launchExec(entry);
        return;
    }
    QString name = entry.id;
    // The bus name is the id without its 8-character ".desktop" suffix, e.g.
    // "org.gnome.Cheese.desktop" gives "org.gnome.Cheese".
    if (name.endsWith(u".desktop"_s))
        name.chop(8);
    QDBusMessage activate =
        QDBusMessage::createMethodCall(name, objectPathFor(name), u"org.freedesktop.Application"_s, u"Activate"_s);
    // Activate takes a single argument, the platform-data dictionary, which is sent empty.
    activate.setArguments({QVariantMap()});
    // Starting the application is the point here.
    activate.setAutoStartService(true);
    // entry is captured by value because the reply arrives after launch() has returned.
    dbus::callAsync(m_bus, activate, this, [this, entry](const QDBusMessage &reply) {
        if (!dbus::isError(reply)) {
            Q_EMIT launched(entry.id);
            return;
        }
        qCWarning(lcApps) << "activating" << entry.id << "failed:" << reply.errorName() << reply.errorMessage();
        // On error the Exec line is the fallback; only an entry without one reports failed,
        // carrying the D-Bus error text.
        if (!entry.exec.isEmpty())
            launchExec(entry);
        else
            Q_EMIT failed(entry.id, dbus::plainError(reply));
    });
}

void DesktopApps::launchExec(const Entry &entry)
{
    const QStringList arguments = execArguments(entry.exec);
    // An empty list means unclosed quoting, or an Exec line made only of placeholders.
    if (arguments.isEmpty()) {
        Q_EMIT failed(entry.id, tr("The launcher of %1 is broken.").arg(entry.name.isEmpty() ? entry.id : entry.name));
        return;
    }
    QProcess process;
    process.setProgram(arguments.constFirst());
    process.setArguments(arguments.mid(1));
    if (!entry.path.isEmpty())
        process.setWorkingDirectory(entry.path);
    qint64 pid = 0;
    // startDetached gives the child a life of its own, beyond this local QProcess object.
    if (!process.startDetached(&pid)) {
        Q_EMIT failed(entry.id, tr("%1 could not be started.").arg(entry.name.isEmpty() ? entry.id : entry.name));
        return;
    }
    Q_EMIT launched(entry.id);
}

QStringList DesktopApps::execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool started = false;
    bool onlyPlaceholders = true;
    // Ends the current word. A word built only from placeholders, such as %f, adds nothing, while
    // a quoted "" still adds an empty argument.
    auto finish = [&] {
        if (started && !(current.isEmpty() && onlyPlaceholders))
            arguments << current;
        current.clear();
        started = false;
        onlyPlaceholders = true;
    };
    // Traced example: app --x %U "a b" gives ["app", "--x", "a b"]. The %U word stays empty with
    // only placeholders and is dropped.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                // Inside quotes a backslash makes the next character literal, so a backslash-quote
                // adds a quote instead of closing the string.
                current += exec.at(++i);
            } else {
                current += c;
            }
            onlyPlaceholders = false;
            continue;
        }
        if (c == u' ' || c == u'\t') {
            finish();
            continue;
        }
        // started keeps runs of spaces from producing empty words; only a character outside
        // quotes, or an opening quote, begins a word.
        started = true;
        if (c == u'"') {
            inQuotes = true;
            onlyPlaceholders = false;
        } else if (c == u'%' && i + 1 < exec.size()) {
            // %% is a percent sign; every other placeholder stands for files,
            // URLs, the icon or the entry itself, none of which a plain
            // launch passes.
            if (exec.at(++i) == u'%') {
                current += u'%';
                onlyPlaceholders = false;
            }
        } else {
            // A lone % at the very end has no following character and lands here as a literal
            // percent sign.
            current += c;
            onlyPlaceholders = false;
        }
    }
    // An unclosed quote rejects the whole line rather than returning a partial split.
    if (inQuotes)
        return {};
    finish();
    return arguments;
}

} // namespace lumadeck
