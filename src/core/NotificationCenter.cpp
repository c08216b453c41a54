/*
 * Implements the notification centre as a lazily created singleton holding a vector of observers
 * with rising ids. addObserver wraps plain callbacks as object callbacks and removes each observer
 * when its context is destroyed. post hops to the centre's thread with a queued call when needed.
 * deliver then calls the matching observers in registration order and emits posted afterwards.
 */
#include "core/NotificationCenter.h"

#include "core/SettingsKeys.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace lumadeck {

NotificationCenter *NotificationCenter::defaultCenter()
{
    // Created on the first call. Without an application at that moment, the centre stays
    // parentless on the calling thread.
    static NotificationCenter *center = [] {
        auto *c = new NotificationCenter;
        // Lives for the whole process; owned by the application when there is one.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            c->moveToThread(app->thread());
            c->setParent(app);
        }
        return c;
    }();
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(QLatin1StringView name, QObject *context,
                                                               Callback callback)
{
    // The plain callback is moved into a wrapper that ignores the object; an empty callback does
    // nothing.
    return addObserver(name, context, ObjectCallback([callback = std::move(callback)](const QVariant &) {
                           if (callback)
                               callback();
                       }));
}

NotificationCenter::ObserverId NotificationCenter::addObserver(QLatin1StringView name, QObject *context,
                                                               ObjectCallback callback)
{
    // Ids start at 1, rise with each observer and are never reused.
    const ObserverId id = m_nextId++;
    m_observers.push_back(Observer{id, QString(name), QPointer<QObject>(context), std::move(callback)});
    if (context) {
        // A null context gives no connection: that observer stays until it is removed by id.
        connect(context, &QObject::destroyed, this, [this, id] { removeObserver(id); });
    }
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::erase_if(m_observers, [id](const Observer &o) { return o.id == id; });
}

void NotificationCenter::removeObservers(const QObject *context)
{
    // Passing null also removes observers whose context is already gone, since their QPointer
    // reads null.
    std::erase_if(m_observers, [context](const Observer &o) { return o.context == context; });
}

int NotificationCenter::observerCount(QLatin1StringView name) const
{
    return static_cast<int>(
        std::count_if(m_observers.begin(), m_observers.end(), [name](const Observer &o) { return o.name == name; }));
}

void NotificationCenter::post(QLatin1StringView name)
{
    post(name, QVariant());
}

void NotificationCenter::post(QLatin1StringView name, const QVariant &object)
{
    // The name is copied because the QLatin1StringView does not own its text and may not outlive a
    // queued call.
    const QString n(name);
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, n, object] { deliver(n, object); }, Qt::QueuedConnection);
        return;
    }
    deliver(n, object);
}

void NotificationCenter::deliver(const QString &name, const QVariant &object)
{
    // Observers may add or remove observers while being called: walk a
    // snapshot of ids and look each one up again before calling it.
    std::vector<ObserverId> ids;
    for (const Observer &o : m_observers) {
        if (o.name == name)
            ids.push_back(o.id);
    }
    for (ObserverId id : ids) {
        const auto it =
            std::find_if(m_observers.begin(), m_observers.end(), [id](const Observer &o) { return o.id == id; });
        if (it == m_observers.end())
            continue;
        // The copy keeps the callable alive even if the observer erases itself while running.
        ObjectCallback cb = it->callback; // copy: the vector may change during the call
        if (cb)
            cb(object);
    }
    // Emitted even when no observer matched the name.
    Q_EMIT posted(name);
}

NotificationCenter::ObserverId observeThemeUpdate(QObject *context, NotificationCenter::Callback callback)
{
    return NotificationCenter::defaultCenter()->addObserver(notifications::ThemeUpdate, context, std::move(callback));
}

} // namespace lumadeck
