/*
 * Forwards Unix signals to the Qt event loop through a socket pair kept in file-scope storage. The
 * handler writes one byte per signal to one end, and a QSocketNotifier on the other end calls
 * readSignal, which emits each byte as signalReceived. The destructor restores default handling
 * before it closes both ends.
 */
#include "platform/UnixSignalWatcher.h"

#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignals, "lumadeck.signals")

namespace lumadeck {

namespace {
int g_fds[2] = {-1, -1};

extern "C" void onUnixSignal(int signalNumber)
{
    // The write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe: a single write to a non-blocking socket.
    [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
    errno = saved;
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent)
    , m_signals(signalNumbers)
{
    // Both ends are non-blocking: a full buffer makes the handler drop the byte instead of
    // hanging, and the read loop stops once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_fds) != 0) {
        qCWarning(lcSignals) << "Cannot watch Unix signals: socketpair failed";
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_fds[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignal);

    struct sigaction action = {};
    action.sa_handler = onUnixSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupts instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : m_signals)
        ::sigaction(sig, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    for (int sig : m_signals)
        ::signal(sig, SIG_DFL);
    m_notifier.reset();
    for (int &fd : g_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void UnixSignalWatcher::readSignal()
{
    unsigned char byte = 0;
    while (::read(g_fds[1], &byte, 1) == 1)
        Q_EMIT signalReceived(int(byte));
}

} // namespace lumadeck
