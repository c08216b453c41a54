#include "platform/SysfsPowerSource.h"

#include "platform/SamplingThread.h"
#include "platform/SysfsPowerReader.h"

namespace lumadeck {

SysfsPowerSource::SysfsPowerSource(SamplingThread *thread, const QString &sysfsRoot, QObject *parent)
    : PowerSource(parent)
    , m_thread(thread)
    , m_reader(std::make_shared<SysfsPowerReader>(sysfsRoot))
{}

SysfsPowerSource::~SysfsPowerSource() = default;

void SysfsPowerSource::sample()
{
    // A reading that is slow to come must not pile up requests behind it.
    if (m_busy)
        return;
    m_busy = true;
    m_thread->run(
        this, [reader = m_reader] { return reader->powerStatus(); },
        [this](std::optional<PowerStatus> status) {
            m_busy = false;
            Q_EMIT sampled(status);
        });
}

} // namespace lumadeck
