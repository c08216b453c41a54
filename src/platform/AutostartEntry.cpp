#include "platform/AutostartEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace lumadeck {

namespace {

// Quotes an Exec argument as the desktop entry specification asks: inside
// double quotes, backslash-escape ", `, $ and \.
QString quoteExecArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = arg.isEmpty();
    for (QChar c : arg) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return arg;
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
    // In a desktop file the backslashes of the quoting are themselves escaped.
    out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return out;
}

// The program of an Exec value: its first word, unquoted. Only the plain
// and the double-quoted forms without escapes are read; anything else
// yields an empty name and so counts as another program.
QString execProgram(const QString &exec)
{
    const QString value = exec.trimmed();
    if (value.startsWith(u'"')) {
        const qsizetype end = value.indexOf(u'"', 1);
        const QString program = end > 0 ? value.mid(1, end - 1) : QString();
        return program.contains(u'\\') ? QString() : program;
    }
    return value.section(u' ', 0, 0);
}

bool runsProgram(const QString &exec, const QString &executable)
{
    const QString program = execProgram(exec);
    if (program.isEmpty())
        return false;
    // A bare name is looked up in PATH, as the launcher will.
    const QString resolved = QStandardPaths::findExecutable(program);
    if (resolved.isEmpty())
        return false;
    const QString target = QFileInfo(executable).canonicalFilePath();
    return !target.isEmpty() && QFileInfo(resolved).canonicalFilePath() == target;
}

// The lines of the [Desktop Entry] group, or none when the file cannot be
// read or has no such group.
QStringList mainGroupLines(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        if (inMainGroup && !line.isEmpty())
            lines << line;
    }
    return lines;
}

QString keyOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

} // namespace

QString autostartEntryText(const QString &installedEntry, const QString &executable, bool enabled)
{
    QString entry = QStringLiteral("[Desktop Entry]\n");
    const QStringList installed = mainGroupLines(installedEntry);
    QString exec;
    for (const QString &line : installed) {
        if (keyOf(line) == QLatin1StringView("Exec"))
            exec = line.mid(line.indexOf(u'=') + 1);
    }
    if (!exec.isEmpty() && runsProgram(exec, executable)) {
        static const QStringList dropped = {QStringLiteral("Hidden"), QStringLiteral("X-GNOME-Autostart-enabled"),
                                            QStringLiteral("Actions"), QStringLiteral("DBusActivatable")};
        for (const QString &line : installed) {
            if (!line.startsWith(u'#') && !dropped.contains(keyOf(line)))
                entry += line + u'\n';
        }
    } else {
        entry += QStringLiteral("Type=Application\n"
                                "Name=Lumadeck\n"
                                "Comment=Quick controls and system statistics in a panel at the screen edge\n"
                                "Icon=org.pelmora.Lumadeck\n"
                                "Terminal=false\n");
        entry += QLatin1StringView("Exec=") + quoteExecArgument(executable) + u'\n';
    }
    entry += QLatin1StringView("X-GNOME-Autostart-enabled=") +
             (enabled ? QLatin1StringView("true") : QLatin1StringView("false")) + u'\n';
    if (!enabled)
        entry += QLatin1StringView("Hidden=true\n");
    return entry;
}

QString locateInstalledDesktopEntry()
{
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QString(kDesktopEntryName));
}

} // namespace lumadeck
