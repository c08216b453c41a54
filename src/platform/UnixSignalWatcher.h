#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace lumadeck {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread,
// through a self-pipe: the handler only writes the signal number to a socket.
// One watcher per process.
class UnixSignalWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnixSignalWatcher)

public:
    explicit UnixSignalWatcher(const QList<int> &signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void signalReceived(int signalNumber);

private:
    void readSignal();

    QList<int> m_signals;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace lumadeck
