/*
 * Runs short helper programs without blocking, and describes how each ended as a ProcessResult
 * with a message fit for the user. runProcess ties a QProcess, a single-shot timer and a shared
 * result together. The timer kills a program that overruns, and started, finished and
 * errorOccurred fill in the result. One finish step then hands the result to the callback and
 * schedules the process for deletion.
 */
#include "platform/ChildProcess.h"

#include <QProcess>
#include <QTimer>

#include <memory>

namespace lumadeck {

QString ProcessResult::failure(const QString &program) const
{
    // Earlier checks win. Standard error text, when there is any, is preferred over the bare exit
    // code.
    if (!started)
        return QObject::tr("%1 is not installed or cannot be run.").arg(program);
    if (timedOut)
        return QObject::tr("%1 did not finish in time.").arg(program);
    if (crashed)
        return QObject::tr("%1 crashed.").arg(program);
    const QString text = QString::fromLocal8Bit(error.trimmed());
    if (!text.isEmpty())
        return text;
    return QObject::tr("%1 ended with exit code %2.").arg(program).arg(exitCode);
}

void runProcess(const QString &program, const QStringList &arguments, QObject *context,
                std::function<void(const ProcessResult &result)> done, int timeoutMs)
{
    auto *process = new QProcess(context);
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    // The result is shared among the handlers, so each fills in its part before finish passes it
    // on.
    auto result = std::make_shared<ProcessResult>();
    auto finish = [process, result, done = std::move(done)] {
        // Disconnecting first keeps a late signal from calling done a second time.
        process->disconnect();
        process->deleteLater();
        done(*result);
    };
    QObject::connect(timer, &QTimer::timeout, process, [process, result] {
        result->timedOut = true;
        process->kill();
    });
    QObject::connect(process, &QProcess::started, process, [result] { result->started = true; });
    // Because context is the receiver, nothing runs once context is gone, and the process, a child
    // of context, goes with it.
    QObject::connect(process, &QProcess::finished, context,
                     [process, result, finish](int exitCode, QProcess::ExitStatus status) {
                         result->exitCode = exitCode;
                         // A kill on time-out ends as CrashExit, but it is reported as timedOut,
                         // not crashed.
                         result->crashed = status == QProcess::CrashExit && !result->timedOut;
                         result->output = process->readAllStandardOutput();
                         result->error = process->readAllStandardError();
                         finish();
                     });
    QObject::connect(process, &QProcess::errorOccurred, context, [result, finish](QProcess::ProcessError error) {
        // Every other error is followed by finished().
        if (error == QProcess::FailedToStart)
            finish();
    });
    // The timer starts before the process, so time spent starting counts toward timeoutMs.
    timer->start(timeoutMs);
    process->start(program, arguments);
}

} // namespace lumadeck
