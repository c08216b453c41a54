#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThread;

namespace lumadeck {

// One thread for the sampling reads that may block: the attributes of the
// kernel's power supplies, which on many laptops wait on the embedded
// controller for tens to hundreds of milliseconds each. The thread that
// creates it (the main thread) never waits on them.
//
// Jobs run one after another in the order they were posted. A job's result
// goes back to the creating thread as a queued call and is handed to the
// receiver there, unless the receiver is gone by then. Receivers live on the
// creating thread. Whatever a job touches must be its own (captured by value
// or through a shared pointer): the receiver may be destroyed while the job
// runs.
//
// Destroying it stops the thread after the job under way; one that is still
// blocked after kStopWaitMs is left behind (it can only be waiting on a file
// and ends with the process).
class SamplingThread final
{
    Q_DISABLE_COPY_MOVE(SamplingThread)

public:
    static constexpr unsigned long kStopWaitMs = 2000;

    SamplingThread();
    ~SamplingThread();

    // Runs work() on the thread, then done(result) on the creating thread if
    // receiver still exists.
    template<typename Work, typename Done>
    void run(QObject *receiver, Work work, Done done)
    {
        using Result = std::invoke_result_t<Work &>;
        post([link = m_link, receiver = QPointer<QObject>(receiver), work = std::move(work),
              done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(work());
            deliver(link, [receiver, result, done = std::move(done)]() mutable {
                if (receiver)
                    done(std::move(*result));
            });
        });
    }

    // Whether the calling thread is the sampling thread.
    bool isCurrentThread() const;

private:
    // The way back to the creating thread; cut when the SamplingThread dies.
    struct Link {
        QMutex mutex;
        QObject *home = nullptr;
    };

    void post(std::function<void()> job);
    static void deliver(const std::shared_ptr<Link> &link, std::function<void()> call);

    std::shared_ptr<Link> m_link;
    QObject *m_home;
    QThread *m_thread;
    QObject *m_worker;
};

} // namespace lumadeck
