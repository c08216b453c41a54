#pragma once

#include "app/ControlAdaptor.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>

namespace lumadeck {

class TestingAdaptor;

// Lumadeck's presence on the session bus: the well-known name that keeps to
// one instance per session, and the object that the command line, key
// bindings and a second start talk to.
//
//   name       org.pelmora.Lumadeck
//   object     /org/pelmora/Lumadeck
//   interfaces org.pelmora.Lumadeck (ControlAdaptor), always;
//              org.pelmora.Lumadeck.Testing (TestingAdaptor), on request
class ApplicationService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationService)

public:
    static constexpr QLatin1StringView kServiceName{"org.pelmora.Lumadeck"};
    static constexpr QLatin1StringView kObjectPath{"/org/pelmora/Lumadeck"};
    static constexpr QLatin1StringView kInterface{"org.pelmora.Lumadeck"};
    // How long a command waits for the running instance to answer.
    static constexpr int kCallTimeoutMs = 10000;

    enum class Claim {
        Primary,        // we own the name: this is the running instance
        AlreadyRunning, // another process owns it
        NoBus,          // no session bus: run without single-instance checks
    };

    explicit ApplicationService(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ApplicationService() override;

    // Adds the testing interface; call before claim().
    TestingAdaptor *exportTestingInterface();

    // Exports the object, then asks for the name without queueing.
    Claim claim();
    // True when some process owns the name. False without a bus.
    bool isInstanceRunning();
    // Calls method of the control interface on the running instance and
    // waits for the answer (bounded). Returns false, with lastError set,
    // when it could not be reached or answered with an error.
    bool callRunningInstance(const QString &method, const QVariantList &arguments = {});

    QString lastError() const { return m_error; }

    void setCommands(ApplicationCommands commands) { m_control->setCommands(std::move(commands)); }

private:
    QDBusConnection m_bus;
    ControlAdaptor *m_control;
    QString m_error;
    bool m_exported = false;
};

} // namespace lumadeck
