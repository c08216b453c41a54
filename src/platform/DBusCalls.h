#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace lumadeck::dbus {

inline constexpr int kDefaultTimeoutMs = 25000;

// A method call that never starts a service that is not running: asking a
// bus about a switch must not launch a notification server or a session
// manager behind the user's back.
QDBusMessage methodCall(const QString &service, const QString &path, const QString &interface, const QString &method,
                        const QVariantList &arguments = {});
// org.freedesktop.DBus.Properties Get, GetAll and Set.
QDBusMessage propertyGet(const QString &service, const QString &path, const QString &interface, const QString &name);
QDBusMessage propertyGetAll(const QString &service, const QString &path, const QString &interface);
QDBusMessage propertySet(const QString &service, const QString &path, const QString &interface, const QString &name,
                         const QVariant &value);

// Sends call and hands the reply, or the error, to done on context's thread.
// done is dropped with context.
void callAsync(const QDBusConnection &bus, const QDBusMessage &call, QObject *context,
               std::function<void(const QDBusMessage &reply)> done, int timeoutMs = kDefaultTimeoutMs);

// Follows service on bus through watcher: present(true) each time it gets an
// owner (it started, or restarted under a new one), present(false) when it
// leaves. Runs on context's thread.
void followOwner(QDBusServiceWatcher &watcher, const QDBusConnection &bus, const QString &service, QObject *context,
                 std::function<void(bool present)> present);

// The value of a Properties.Get reply; invalid for an error or another shape.
QVariant propertyValue(const QDBusMessage &reply);
// The a{sv} of a Properties.GetAll reply, or the changed properties of a
// PropertiesChanged signal (second argument), with every value unwrapped.
QVariantMap propertyMap(const QDBusMessage &message, int argument = 0);

bool isError(const QDBusMessage &reply);
// The error says the service, object, interface or method is not there.
bool isMissing(const QDBusMessage &reply);
// An error reply in plain words for the user.
QString plainError(const QDBusMessage &reply);

} // namespace lumadeck::dbus
