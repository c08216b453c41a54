#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace lumadeck {

// The process-wide notification centre: observers register a callback under
// a notification name ("themeUpdate", "globalUpdate", ...) and are called in
// the order they registered. A post from the main thread calls the observers
// before post() returns; a post from another thread is queued to the main
// thread, so observers always run there and in posting order.
//
// A post may carry an object ("themeServerResponse" carries its success
// flag); observers registered with an ObjectCallback receive it, the others
// ignore it.
//
// An observer is tied to a context object and is dropped when that object is
// destroyed, so views need not unregister themselves.
class NotificationCenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)

public:
    using Callback = std::function<void()>;
    using ObjectCallback = std::function<void(const QVariant &object)>;
    using ObserverId = quint64;

    static NotificationCenter *defaultCenter();

    ObserverId addObserver(QLatin1StringView name, QObject *context, Callback callback);
    ObserverId addObserver(QLatin1StringView name, QObject *context, ObjectCallback callback);
    void removeObserver(ObserverId id);
    void removeObservers(const QObject *context);

    void post(QLatin1StringView name);
    void post(QLatin1StringView name, const QVariant &object);

    int observerCount(QLatin1StringView name) const;

Q_SIGNALS:
    // Emitted after the observers of a post ran (tests and diagnostics).
    void posted(const QString &name);

private:
    NotificationCenter() = default;
    void deliver(const QString &name, const QVariant &object);

    struct Observer {
        ObserverId id;
        QString name;
        QPointer<QObject> context;
        ObjectCallback callback;
    };
    std::vector<Observer> m_observers;
    ObserverId m_nextId = 1;
};

// Calls callback on every "themeUpdate" for as long as context lives: the
// one line every themed view needs.
NotificationCenter::ObserverId observeThemeUpdate(QObject *context, NotificationCenter::Callback callback);

} // namespace lumadeck
