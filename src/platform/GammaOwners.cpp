/*
 * Detects other programs that also set the screen's colours. find() scans the process folder
 * synchronously for redshift and gammastep. It then starts three asynchronous checks: one
 * gsettings query for GNOME, and two KWin property reads, both reported under the KDE name. Each
 * check ends in answered(), which adds its name once and counts m_pending down from 3, emitting
 * found() at zero. m_generation is raised by every find(), so answers to an earlier call are
 * dropped.
 */
#include "platform/GammaOwners.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

namespace lumadeck {

namespace {

const QString kGnomeNightLight = QStringLiteral("GNOME Night Light");
const QString kKdeNightColor = QStringLiteral("KDE Night Color");
const QString kKWin = QStringLiteral("org.kde.KWin");

} // namespace

GammaOwners::GammaOwners(const QString &procRoot, const QDBusConnection &sessionBus, const QString &gsettings,
                         QObject *parent)
    : QObject(parent)
    , m_procRoot(procRoot)
    , m_bus(sessionBus)
    , m_gsettings(gsettings)
{}

QString GammaOwners::message(const QStringList &owners)
{
    // Joins the names with a translated " and ", e.g. {"redshift", "GNOME Night Light"} gives
    // "Please exit redshift and GNOME Night Light in order for Night Mode to work properly".
    return tr("Please exit %1 in order for Night Mode to work properly").arg(owners.join(tr(" and ")));
}

QStringList GammaOwners::runningPrograms() const
{
    // comm holds the first 15 bytes of the program's name; a few small
    // reads, made only when night mode is switched on.
    QStringList found;
    const QStringList pids = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        // Only numeric entries are processes; entries such as "self" or "sys" fail the conversion
        // and are skipped.
        pid.toUInt(&numeric);
        if (!numeric)
            continue;
        QFile comm(m_procRoot + QLatin1Char('/') + pid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // trimmed() drops the trailing newline that comm ends with, so the exact comparison below
        // can match.
        const QByteArray name = comm.read(64).trimmed();
        for (const char *program : {"redshift", "redshift-gtk", "gammastep", "gammastep-indic"}) {
            if (name == program) {
                // The -gtk and -indic variants report under their base name, and the contains()
                // check keeps each name once.
                const QString owner = QString::fromLatin1(name.startsWith("redshift") ? "redshift" : "gammastep");
                if (!found.contains(owner))
                    found << owner;
            }
        }
    }
    return found;
}

void GammaOwners::find()
{
    ++m_generation;
    m_found = runningPrograms();
    // One per ask below; answered() emits only when all three have replied for this generation.
    m_pending = 3;
    askGnome();
    askKWin(QStringLiteral("/org/kde/KWin/NightLight"), QStringLiteral("org.kde.KWin.NightLight"));
    askKWin(QStringLiteral("/ColorCorrect"), QStringLiteral("org.kde.kwin.ColorCorrect"));
}

void GammaOwners::answered(const QString &owner)
{
    if (!owner.isEmpty() && !m_found.contains(owner))
        m_found << owner;
    if (--m_pending == 0)
        Q_EMIT found(m_found);
}

void GammaOwners::askGnome()
{
    auto *process = new QProcess(this);
    const quint64 generation = m_generation;
    auto done = [this, process, generation](bool on) {
        // Disconnecting first means done() runs at most once per process, so m_pending is never
        // decremented twice for it.
        process->disconnect(this);
        process->deleteLater();
        if (generation == m_generation)
            answered(on ? kGnomeNightLight : QString());
    };
    connect(process, &QProcess::finished, this, [process, done](int code, QProcess::ExitStatus status) {
        done(status == QProcess::NormalExit && code == 0 && process->readAllStandardOutput().trimmed() == "true");
    });
    // No gsettings or no GNOME schema: not GNOME.
    connect(process, &QProcess::errorOccurred, this, [done](QProcess::ProcessError error) {
        // Only a failure to start ends here; every other outcome also emits finished, which
        // already calls done().
        if (error == QProcess::FailedToStart)
            done(false);
    });
    // The timer is parented to the process, so it dies with it. A kill makes finished report a
    // crash, which counts as "off".
    QTimer::singleShot(kTimeoutMs, process, [process] { process->kill(); });
    process->start(m_gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.color"),
                                 QStringLiteral("night-light-enabled")});
}

void GammaOwners::askKWin(const QString &path, const QString &interface)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kKWin, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({interface, QStringLiteral("running")});
    // A timed-out or failed call yields an error reply, and an error reply counts as not running.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kTimeoutMs), this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const QDBusMessage reply = watcher->reply();
        const bool running = reply.type() == QDBusMessage::ReplyMessage &&
                             reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        answered(running ? kKdeNightColor : QString());
    });
}

} // namespace lumadeck
