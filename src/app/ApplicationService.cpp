/*
 * Makes this process the single running instance on the bus, or reaches the instance that already
 * is. The constructor makes the ControlAdaptor a child of this object, so registering the object
 * with ExportAdaptors publishes the control interface. claim() registers the object, then asks for
 * the name without queueing or replacement. If another process owns the name, claim() withdraws
 * the object again. m_exported records whether the object is still registered, so the destructor
 * only unregisters what claim() kept. Each failing step stores the bus error message, which
 * lastError() returns.
 */
#include "app/ApplicationService.h"

#include "app/TestingAdaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace lumadeck {

ApplicationService::ApplicationService(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_control(new ControlAdaptor(m_bus, this))
{}

ApplicationService::~ApplicationService()
{
    // After AlreadyRunning, claim() has already cleared the flag, so only the instance that kept
    // the object unregisters it here.
    if (m_exported)
        m_bus.unregisterObject(QString(kObjectPath));
}

TestingAdaptor *ApplicationService::exportTestingInterface()
{
    // Looking only at direct children makes repeated calls return the same adaptor instead of
    // adding a second one.
    if (auto *existing = findChild<TestingAdaptor *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TestingAdaptor(this);
}

ApplicationService::Claim ApplicationService::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        m_error = m_bus.lastError().message();
        return Claim::NoBus;
    }
    // Export first so that a command finds the object as soon as the name
    // is ours.
    m_exported = m_bus.registerObject(QString(kObjectPath), this, QDBusConnection::ExportAdaptors);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(QString(kServiceName), QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        m_error = reply.error().message();
        return Claim::NoBus;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Primary;
    // Losing the name withdraws the object, so this process does not answer on the path while
    // another process owns the name.
    if (m_exported) {
        m_bus.unregisterObject(QString(kObjectPath));
        m_exported = false;
    }
    return Claim::AlreadyRunning;
}

bool ApplicationService::isInstanceRunning()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        m_error = m_bus.lastError().message();
        return false;
    }
    const QDBusReply<bool> reply = m_bus.interface()->isServiceRegistered(QString(kServiceName));
    if (!reply.isValid())
        m_error = reply.error().message();
    // An invalid reply counts as not running, with its error kept for lastError().
    return reply.isValid() && reply.value();
}

bool ApplicationService::callRunningInstance(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString(kServiceName), QString(kObjectPath), QString(kInterface), method);
    call.setArguments(arguments);
    // A bounded wait: this runs in a short-lived process before any event
    // loop, and the running instance answers from its main loop.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace lumadeck
