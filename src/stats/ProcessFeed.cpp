#include "stats/ProcessFeed.h"

namespace lumadeck {

ProcessFeed::ProcessFeed(ProcessSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ProcessFeed::scan);
    m_last = m_source->scan();
}

void ProcessFeed::start()
{
    m_timer.start();
}

void ProcessFeed::scan()
{
    m_last = m_source->scan();
    Q_EMIT scanned(m_last);
}

} // namespace lumadeck
