#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include "PrivateBus.h"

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
        for (QProcess *process : std::as_const(m_spawned))
            stop(process);
        qDeleteAll(m_spawned);
        stop(&m_mock);
    }

    // Starts the bus; false (with a message) when dbus-daemon fails.
    bool start() { return m_bus.start(); }

    // Puts UPower's mock on the bus; parameters is the template's JSON.
    bool startUPower(const QByteArray &parameters = "{}")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address());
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
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address());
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

    // Ends the stand-in that startUPower() or startScript() started, so
    // that its names leave the bus; true once it has gone.
    bool stopMock() { return stop(&m_mock); }

    // Starts another program on this bus (its system and session bus both
    // point here); extra is added to the environment. The bus ends it.
    QProcess *spawn(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &extra = QProcessEnvironment())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address());
        env.insert(extra);
        auto *process = new QProcess;
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, arguments);
        m_spawned << process;
        return process;
    }

    // Ends a program spawn() started; true once it has gone.
    static bool stop(QProcess *process) { return lumadeck::test::stopProcess(*process); }

    // Waits until name is (or is no longer) on the bus.
    bool waitForName(const QString &name, bool present = true, int timeoutMs = 10000) const
    {
        for (int waited = 0; waited <= timeoutMs; waited += 25) {
            if (connection().interface()->isServiceRegistered(name) == present)
                return true;
            QTest::qWait(25);
        }
        qWarning("%s did not %s the bus", qPrintable(name), present ? "appear on" : "leave");
        return false;
    }

    QString address() const { return m_bus.address(); }
    QDBusConnection connection() const { return m_bus.connection(); }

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
    lumadeck::test::PrivateBus m_bus{lumadeck::test::PrivateBus::Type::System};
    QProcess m_mock;
    QList<QProcess *> m_spawned;
};
