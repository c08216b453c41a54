#pragma once

#include "platform/PowerSource.h"

#include <memory>

namespace lumadeck {

class SamplingThread;
class SysfsPowerReader;

// The power draw from the kernel's power supply class (SysfsPowerReader),
// read on the sampling thread: on many laptops each attribute waits on the
// embedded controller.
class SysfsPowerSource final : public PowerSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SysfsPowerSource)

public:
    // The thread is not owned and must outlive the source.
    explicit SysfsPowerSource(SamplingThread *thread, const QString &sysfsRoot = QStringLiteral("/sys"),
                              QObject *parent = nullptr);
    ~SysfsPowerSource() override;

    void sample() override;

private:
    SamplingThread *m_thread;
    // Shared with the job under way, which may outlive this object.
    std::shared_ptr<SysfsPowerReader> m_reader;
    bool m_busy = false;
};

} // namespace lumadeck
