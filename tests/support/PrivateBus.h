#pragma once

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A dbus-daemon of the test's own, standing in for the session or the system
// bus. Nothing on the user's own buses is touched: the test talks to it
// through its own connection, and programs it starts are pointed at it.
namespace lumadeck::test {

// Ends a process, asking first; true once it has gone.
inline bool stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return process.state() == QProcess::NotRunning;
}

class PrivateBus
{
    Q_DISABLE_COPY_MOVE(PrivateBus)

public:
    enum class Type { Session, System };

    explicit PrivateBus(Type type)
        : m_type(type)
    {}
    ~PrivateBus()
    {
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        stopProcess(m_daemon);
    }

    // Starts the daemon; false (with a message) when it fails.
    bool start()
    {
        const bool system = m_type == Type::System;
        const QString config = m_dir.filePath(system ? QStringLiteral("system.conf") : QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>") +
                   (system ? "system" : "session") +
                   "</type><listen>unix:path=" + m_dir.filePath(QStringLiteral("bus")).toUtf8() +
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
        m_name = (system ? QStringLiteral("private-system-bus-") : QStringLiteral("private-session-bus-")) +
                 QString::number(quintptr(this));
        return connection().isConnected();
    }

    QString address() const { return m_address; }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, m_name); }

private:
    Type m_type;
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_name;
};

} // namespace lumadeck::test
