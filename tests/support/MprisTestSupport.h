#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "PrivateBus.h"

// Real music players for tests: a private session bus, mpv with its MPRIS
// plugin on it (no audio or video output), and tagged sound files made with
// sox. Nothing on the user's own buses is touched.
namespace lumadeck::test {

inline constexpr char kMprisPlugin[] = "/usr/lib/mpv-mpris/mpris.so";

// Empty when mpv, its MPRIS plugin, sox and dbus-daemon are installed (the
// test group of scripts/deps installs them); else what is missing, as a
// failure message.
inline QString missingPlayerTools()
{
    for (const char *tool : {"mpv", "sox", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is missing (scripts/deps test installs it)").arg(QString::fromLatin1(tool));
    }
    if (!QFile::exists(QString::fromLatin1(kMprisPlugin)))
        return QStringLiteral("%1 is missing (scripts/deps test installs it)").arg(QString::fromLatin1(kMprisPlugin));
    return {};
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

// A tagged 30 s tone, tone.ogg, in folder (made when missing); with a blue
// cover.png beside it when asked, which mpv names as the cover art. Empty
// when something fails.
inline QString makeToneFolder(const QString &folder, const QString &title, const QString &artist, const QString &album,
                              bool withCover)
{
    if (!QDir().mkpath(folder))
        return {};
    const QString path = makeTaggedTone(folder, QStringLiteral("tone.ogg"), title, artist, album, 30);
    if (path.isEmpty() || !withCover)
        return path;
    QImage cover(48, 48, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    return cover.save(folder + QStringLiteral("/cover.png")) ? path : QString();
}

// A session bus of the test's own.
class PrivateSessionBus final : public PrivateBus
{
public:
    PrivateSessionBus()
        : PrivateBus(Type::Session)
    {}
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
