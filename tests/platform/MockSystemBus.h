#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A private bus that stands in for the system bus, optionally with
// python3-dbusmock's "upower" template on it. Nothing on the real buses is
// touched: the test talks to this bus through its own connection.
class MockSystemBus final
{
    Q_DISABLE_COPY_MOVE(MockSystemBus)

public:
    MockSystemBus() = default;
    ~MockSystemBus()
    {
        QDBusConnection::disconnectFromBus(m_name);
        for (QProcess *process : {&m_mock, &m_daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Starts the bus; false (with a message) when dbus-daemon fails.
    bool start()
    {
        const QString config = m_dir.filePath(QStringLiteral("system.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>system</type><listen>unix:path=" +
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
        m_name = QStringLiteral("mock-system-bus-") + QString::number(quintptr(this));
        return connection().isConnected();
    }

    // Puts UPower's mock on the bus; parameters is the template's JSON.
    bool startUPower(const QByteArray &parameters = "{}")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(env);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's own Python has python3-dbusmock; another one on PATH may not.
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                      QStringLiteral("--template"), QStringLiteral("upower"), QStringLiteral("-p"),
                      QString::fromUtf8(parameters)});
        for (int i = 0; i < 400; ++i) {
            if (connection().interface()->isServiceRegistered(service()))
                return true;
            if (m_mock.state() == QProcess::NotRunning)
                break;
            QTest::qWait(25);
        }
        qWarning("the UPower mock did not appear on the bus");
        return false;
    }

    // Runs a stand-in service of the test's own on the bus (a Python
    // script for Debian's python3 with python3-dbus) and waits for its name.
    bool startScript(const QString &script, const QStringList &arguments, const QString &name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(env);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mock.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
        for (int i = 0; i < 400; ++i) {
            if (connection().interface()->isServiceRegistered(name))
                return true;
            if (m_mock.state() == QProcess::NotRunning)
                break;
            QTest::qWait(25);
        }
        qWarning("%s did not appear on the bus", qPrintable(name));
        return false;
    }

    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, m_name); }

    // What the mock logged since the last call ("GetAll <path> <interface>"
    // for every such call it answered), once every call sent on connection()
    // before has been answered.
    QByteArray takeLog()
    {
        control(QStringLiteral("GetCalls"), {}); // answered after the calls sent before it
        while (m_mock.waitForReadyRead(200)) {
        }
        return m_mock.readAllStandardOutput();
    }
    static QString service() { return QStringLiteral("org.freedesktop.UPower"); }

    // The mock's control interface on an object (the daemon by default).
    QDBusMessage control(const QString &method, const QVariantList &arguments,
                         const QString &path = QStringLiteral("/org/freedesktop/UPower")) const
    {
        // A plain call: QDBusInterface would introspect the object and cache
        // meta-objects that outlive the private connection.
        QDBusMessage call =
            QDBusMessage::createMethodCall(service(), path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return connection().call(call);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_mock;
    QString m_address;
    QString m_name;
};
