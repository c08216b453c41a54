#include "app/ApplicationService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcService, "lumadeck.service")

namespace lumadeck {

ApplicationService::ApplicationService(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{}

ApplicationService::~ApplicationService()
{
    if (m_exported)
        m_bus.unregisterObject(QString(kObjectPath));
}

ApplicationService::Claim ApplicationService::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        m_error = m_bus.lastError().message();
        return Claim::NoBus;
    }
    // Export first so that a second start finds the object as soon as the
    // name is ours.
    m_exported = m_bus.registerObject(QString(kObjectPath), this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(QString(kServiceName), QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        m_error = reply.error().message();
        return Claim::NoBus;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Primary;
    if (m_exported) {
        m_bus.unregisterObject(QString(kObjectPath));
        m_exported = false;
    }
    return Claim::AlreadyRunning;
}

bool ApplicationService::activateRunningInstance()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString(kServiceName), QString(kObjectPath),
                                                       QString(kServiceName), QStringLiteral("Activate"));
    // A short, bounded wait: this runs before the event loop of a process
    // that is about to exit.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        return false;
    }
    return true;
}

void ApplicationService::Activate()
{
    if (m_activate) {
        m_activate();
    } else {
        // Start-up has not finished yet; nothing to show. The running
        // instance will show its own windows as start-up completes.
        qCDebug(lcService) << "Activate before start-up finished; ignored";
    }
}

} // namespace lumadeck
