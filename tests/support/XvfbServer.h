#pragma once

#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumadeck::test {

// An X server of the test's own: Xvfb on a display it picks itself
// (-displayfd), so tests never meet another desktop.
class XvfbServer final
{
public:
    XvfbServer() = default;
    ~XvfbServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Q_DISABLE_COPY_MOVE(XvfbServer)

    // Returns the display number, or -1.
    int start()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        m_pid = ::fork();
        if (m_pid == 0) {
            // The server goes with the test, also when the test aborts.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // dup2 clears close-on-exec, so Xvfb sees the pipe as descriptor 3.
            ::dup2(fds[1], 3);
            const char *argv[] = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                  "1024x768x24", "-nolisten",  "tcp", nullptr};
            ::execvp(argv[0], const_cast<char **>(argv));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return -1;
        }
        std::string line;
        pollfd readable{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&readable, 1, 20000) > 0) {
            char buffer[32];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, size_t(n));
        }
        ::close(fds[0]);
        return line.find('\n') == std::string::npos ? -1 : std::atoi(line.c_str());
    }

private:
    pid_t m_pid = -1;
};

} // namespace lumadeck::test
