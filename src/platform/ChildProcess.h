#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumadeck {

// How a short-lived helper program (gsettings, makoctl, loginctl) ended.
struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray error;

    bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
    // What went wrong, in plain words, for a log line or an alert.
    QString failure(const QString &program) const;
};

// Runs program with arguments without waiting for it and hands the result
// to done on context's thread; done is dropped with context. A program that
// runs longer than timeoutMs is killed.
void runProcess(const QString &program, const QStringList &arguments, QObject *context,
                std::function<void(const ProcessResult &result)> done, int timeoutMs = 10000);

} // namespace lumadeck
