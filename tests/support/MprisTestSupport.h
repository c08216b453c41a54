#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Real music players for tests: a private session bus, mpv with its MPRIS
// plugin on it (no audio or video output), and tagged sound files made with
// sox. Nothing on the user's own buses is touched.
namespace lumadeck::test {

inline constexpr char kMprisPlugin[] = "/usr/lib/mpv-mpris/mpris.so";

// True when mpv, its MPRIS plugin, sox and dbus-daemon are installed (the
// test group of scripts/deps installs them).
inline bool playerToolsPresent(QString *missing)
{
    for (const char *tool : {"mpv", "sox", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *missing = QString::fromLatin1(tool);
            return false;
        }
    }
    if (!QFile::exists(QString::fromLatin1(kMprisPlugin))) {
        *missing = QString::fromLatin1(kMprisPlugin);
        return false;
    }
    return true;
}

inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// A sound file with title, artist and album tags, seconds long.
inline QString makeTaggedTone(const QString &folder, const QString &name, const QString &title, const QString &artist,
                              const QString &album, int seconds)
{
    const QString path = folder + QLatin1Char('/') + name;
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("--comment"), QStringLiteral("TITLE=") + title,
               QStringLiteral("--add-comment"), QStringLiteral("ARTIST=") + artist, QStringLiteral("--add-comment"),
               QStringLiteral("ALBUM=") + album, QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
               QStringLiteral("1"), path, QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
               QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.1")});
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0) {
        qWarning("sox failed: %s", sox.readAllStandardError().constData());
        return {};
    }
    return path;
}

// A session bus of the test's own.
class PrivateSessionBus final
{
    Q_DISABLE_COPY_MOVE(PrivateSessionBus)

public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus()
    {
        QDBusConnection::disconnectFromBus(m_name);
        stopProcess(m_daemon);
    }

    bool start()
    {
        const QString config = m_dir.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:path=" +
                   m_dir.filePath(QStringLiteral("bus")).toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000)) {
                qWarning("dbus-daemon did not start: %s", m_daemon.readAllStandardError().constData());
                return false;
            }
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        m_name = QStringLiteral("private-session-bus-") + QString::number(quintptr(this));
        return connection().isConnected();
    }

    QString address() const { return m_address; }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, m_name); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_name;
};

// mpv playing a file in a loop, with its MPRIS plugin on the given bus.
class MpvPlayer final
{
    Q_DISABLE_COPY_MOVE(MpvPlayer)

public:
    explicit MpvPlayer(const PrivateSessionBus &bus)
        : m_bus(bus.connection())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~MpvPlayer() { stopProcess(m_process); }

    // Starts mpv and waits for its name on the bus; paused when asked.
    bool start(const QString &file, bool paused = false)
    {
        QStringList arguments = {
            QStringLiteral("--no-config"),   QStringLiteral("--script=") + QString::fromLatin1(kMprisPlugin),
            QStringLiteral("--ao=null"),     QStringLiteral("--vo=null"),
            QStringLiteral("--idle=yes"),    QStringLiteral("--loop=inf"),
            QStringLiteral("--really-quiet")};
        if (paused)
            arguments << QStringLiteral("--pause");
        arguments << file;
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("mpv"), arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            const QStringList names = m_bus.interface()->registeredServiceNames().value();
            for (const QString &name : names) {
                if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2.mpv")) &&
                    m_bus.interface()->servicePid(name).value() == uint(m_process.processId())) {
                    m_name = name;
                    return true;
                }
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return false;
    }

    void quit() { stopProcess(m_process); }
    QString busName() const { return m_name; }

    // A property of its player interface, read by the test itself.
    QVariant property(const QString &name) const
    {
        QDBusMessage get =
            QDBusMessage::createMethodCall(m_name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }
    QString status() const { return property(QStringLiteral("PlaybackStatus")).toString(); }
    double positionSeconds() const { return property(QStringLiteral("Position")).toLongLong() / 1e6; }
    double volume() const { return property(QStringLiteral("Volume")).toDouble(); }

    bool call(const QString &method, const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                              QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
    bool setVolume(double volume) const
    {
        QDBusMessage set =
            QDBusMessage::createMethodCall(m_name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Volume"),
                          QVariant::fromValue(QDBusVariant(volume))});
        return m_bus.call(set, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

private:
    QDBusConnection m_bus;
    QProcess m_process;
    QString m_name;
};

} // namespace lumadeck::test
