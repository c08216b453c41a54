/*
 * Builds D-Bus messages that never start a service, sends them asynchronously, follows a service's
 * owner, and turns property replies and signals into plain Qt values. Every Properties helper goes
 * through methodCall, so the no-auto-start rule holds for them too. Replies are classified at
 * three levels: isError for anything that is not a reply, isMissing for errors meaning the target
 * is absent, and plainError for a message a user can read.
 */
#include "platform/DBusCalls.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace lumadeck::dbus {

namespace {

const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

// D-Bus variants can nest, a variant holding a variant, so unwrapping repeats until the value is
// no longer a QDBusVariant.
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

QDBusMessage methodCall(const QString &service, const QString &path, const QString &interface, const QString &method,
                        const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // With auto-start off, a call to a service that is not running fails instead of having the bus
    // launch it.
    call.setAutoStartService(false);
    return call;
}

QDBusMessage propertyGet(const QString &service, const QString &path, const QString &interface, const QString &name)
{
    return methodCall(service, path, propertiesInterface, u"Get"_s, {interface, name});
}

QDBusMessage propertyGetAll(const QString &service, const QString &path, const QString &interface)
{
    return methodCall(service, path, propertiesInterface, u"GetAll"_s, {interface});
}

QDBusMessage propertySet(const QString &service, const QString &path, const QString &interface, const QString &name,
                         const QVariant &value)
{
    // Set takes a variant argument, so value is wrapped in QDBusVariant; passed bare, it would be
    // sent as its own D-Bus type.
    return methodCall(service, path, propertiesInterface, u"Set"_s,
                      {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

void followOwner(QDBusServiceWatcher &watcher, const QDBusConnection &bus, const QString &service, QObject *context,
                 std::function<void(bool present)> present)
{
    watcher.setConnection(bus);
    // Owner-change mode reports both arrival and departure; newOwner is empty when the name is
    // released.
    watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher.addWatchedService(service);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, context,
                     [present = std::move(present)](const QString &, const QString &, const QString &newOwner) {
                         // A restart seen as one change from the old owner to the new one reports
                         // true, like a fresh start.
                         present(!newOwner.isEmpty());
                     });
}

void callAsync(const QDBusConnection &bus, const QDBusMessage &call, QObject *context,
               std::function<void(const QDBusMessage &reply)> done, int timeoutMs)
{
    const QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    // A call that cannot be sent (no connection) is finished at once, and a
    // watcher would never report it.
    if (pending.isFinished()) {
        // The reply is queued even then, so done never runs inside callAsync and the order is the
        // same either way. A context destroyed first still drops it.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), reply = pending.reply()] { done(reply); }, Qt::QueuedConnection);
        return;
    }
    // The watcher is a child of context, so a context destroyed before the reply takes the
    // watcher, and done, with it.
    auto *watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         // deleteLater lets reply() be read below before the watcher goes.
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

QVariant propertyValue(const QDBusMessage &reply)
{
    // An error reply, or a reply with no arguments, gives an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unwrap(reply.arguments().constFirst());
}

QVariantMap propertyMap(const QDBusMessage &message, int argument)
{
    QVariantMap map;
    // value() gives an invalid QVariant for an index out of range, which fails the type check
    // below and returns an empty map.
    const QVariant value = message.arguments().value(argument);
    // An a{sv} arrives still marshalled as a QDBusArgument holding a map; any other shape gives an
    // empty map.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return map;
    const auto argumentValue = value.value<QDBusArgument>();
    if (argumentValue.currentType() != QDBusArgument::MapType)
        return map;
    argumentValue >> map;
    // Each value is unwrapped like a Get reply, so callers see a plain bool or string rather than
    // a QDBusVariant.
    for (auto it = map.begin(); it != map.end(); ++it)
        it.value() = unwrap(it.value());
    return map;
}

bool isError(const QDBusMessage &reply)
{
    // Error messages, and also any other non-reply type such as an invalid message, count as
    // errors.
    return reply.type() != QDBusMessage::ReplyMessage;
}

bool isMissing(const QDBusMessage &reply)
{
    // The listed names are matched exactly; any other error, such as AccessDenied, is not treated
    // as missing.
    static const QStringList missing = {
        u"org.freedesktop.DBus.Error.ServiceUnknown"_s, u"org.freedesktop.DBus.Error.NameHasNoOwner"_s,
        u"org.freedesktop.DBus.Error.UnknownObject"_s,  u"org.freedesktop.DBus.Error.UnknownInterface"_s,
        u"org.freedesktop.DBus.Error.UnknownMethod"_s,  u"org.freedesktop.DBus.Error.UnknownProperty"_s,
        u"org.freedesktop.DBus.Error.InvalidArgs"_s};
    return isError(reply) && missing.contains(reply.errorName());
}

QString plainError(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    // Authorization errors are matched by suffix, so a NotAuthorized or PermissionDenied name from
    // any service's own interface is caught too.
    if (name == u"org.freedesktop.DBus.Error.AccessDenied"_s || name.endsWith(u".NotAuthorized"_s) ||
        name.endsWith(u".PermissionDenied"_s) || name.endsWith(u".InteractiveAuthorizationRequired"_s))
        return QObject::tr("You are not allowed to do this (%1).").arg(reply.errorMessage());
    if (name == u"org.freedesktop.DBus.Error.ServiceUnknown"_s ||
        name == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s)
        return QObject::tr("The service that does this is not running.");
    if (name == u"org.freedesktop.DBus.Error.NoReply"_s || name == u"org.freedesktop.DBus.Error.Timeout"_s)
        return QObject::tr("The service that does this did not answer.");
    if (name == u"org.freedesktop.DBus.Error.Disconnected"_s)
        return QObject::tr("There is no connection to the message bus.");
    // Unrecognised errors fall back to the service's own message, or to the bare error name when
    // it sent none.
    const QString message = reply.errorMessage().trimmed();
    return message.isEmpty() ? name : message;
}

} // namespace lumadeck::dbus
