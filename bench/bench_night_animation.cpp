// bench_night_animation: night mode's walk from 6500 K down to 1900 K on the
// X server in $DISPLAY, as the pane runs it: every 20 ms the current
// temperature is read back from the formula and the next one, 20 K on, is
// written to the CRTC's ramps. Prints the steps taken and this process's
// CPU time for the walk (user and system, from getrusage); bench/
// night_animation.py adds the X server's share.
#include "platform/GammaController.h"
#include "platform/XRandrGamma.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("bench_night_animation: no X server\n", stderr);
        return 1;
    }
    QTemporaryDir state;
    int steps = 0;
    double started = 0;
    {
        lumadeck::GammaController gamma(std::make_unique<lumadeck::XRandrGamma>(connection, QString()), state.path());
        gamma.start();
        if (!gamma.isAvailable()) {
            std::fputs("bench_night_animation: no gamma ramps\n", stderr);
            return 1;
        }
        const double target = 1900;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, &app, [&] {
            const double current = gamma.getCurrentTemp();
            ++steps;
            if (std::abs(current - target) <= 20) {
                gamma.setColorTemp(target);
                timer.stop();
                app.quit();
                return;
            }
            gamma.setColorTemp(target > current ? current + 20 : current - 20);
        });
        started = cpuSeconds();
        timer.start();
        app.exec();
    }
    const double spent = cpuSeconds() - started;
    xcb_disconnect(connection);
    std::printf("steps %d\nclient_cpu_seconds %.4f\n", steps, spent);
    return 0;
}
