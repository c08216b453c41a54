#include "platform/SamplingThread.h"

#include "platform/StatsLog.h"

#include <QMetaObject>
#include <QThread>

namespace lumadeck {

SamplingThread::SamplingThread()
    : m_link(std::make_shared<Link>())
    , m_home(new QObject)
    , m_thread(new QThread)
    , m_worker(new QObject)
{
    m_link->home = m_home;
    m_thread->setObjectName(QStringLiteral("lumadeck sampling"));
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
}

SamplingThread::~SamplingThread()
{
    {
        const QMutexLocker lock(&m_link->mutex);
        m_link->home = nullptr;
    }
    m_thread->quit();
    if (m_thread->wait(kStopWaitMs)) {
        delete m_worker;
        delete m_thread;
    } else {
        // A read that never returns. The thread and its worker stay behind,
        // unreachable: deleting a running thread ends the process.
        qCWarning(lcStats, "a sampling read is still blocked after %lu ms; leaving it behind", kStopWaitMs);
    }
    delete m_home;
}

bool SamplingThread::isCurrentThread() const
{
    return QThread::currentThread() == m_thread;
}

void SamplingThread::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

void SamplingThread::deliver(const std::shared_ptr<Link> &link, std::function<void()> call)
{
    // Held while posting, so the home object cannot be deleted meanwhile.
    const QMutexLocker lock(&link->mutex);
    if (link->home)
        QMetaObject::invokeMethod(link->home, std::move(call), Qt::QueuedConnection);
}

} // namespace lumadeck
