/*
 * Shares one process scan between the panes. The constructor takes a baseline scan, start() lets
 * the timer drive scan() while the feed is active, and setActive() either stops the timer or
 * resumes with an immediate scan. Every scan records m_lastScan, so resume() can tell a short
 * pause from a long one.
 */
#include "stats/ProcessFeed.h"

namespace lumadeck {

ProcessFeed::ProcessFeed(ProcessSource *source, MonotonicClock clock, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_clock(clock ? std::move(clock) : steadyClock())
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ProcessFeed::scan);
    m_last = m_source->scan();
    m_lastScan = m_clock();
}

void ProcessFeed::start()
{
    m_started = true;
    // Before start() only m_started is recorded, so a feed created inactive stays idle until
    // setActive(true) resumes it.
    if (m_active)
        m_timer.start(kIntervalMs);
}

void ProcessFeed::scan()
{
    m_last = m_source->scan();
    m_lastScan = m_clock();
    // A timer that resume() started with kSettleMs returns to the normal interval after that first
    // short wait.
    if (m_timer.isActive() && m_timer.interval() != kIntervalMs)
        m_timer.start(kIntervalMs);
    Q_EMIT scanned(m_last);
}

void ProcessFeed::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!m_started)
        return;
    if (active)
        resume();
    else
        m_timer.stop();
}

void ProcessFeed::resume()
{
    const std::chrono::nanoseconds now = m_clock();
    // A little over one interval still measures the present.
    const bool recent =
        m_lastScan && now >= *m_lastScan && now - *m_lastScan <= std::chrono::milliseconds(kIntervalMs * 3 / 2);
    m_last = m_source->scan();
    m_lastScan = now;
    // The limit is 2000 * 3 / 2 = 3000 ms: after a 5 s pause byCpu is cleared and the next scan
    // follows 500 ms later.
    if (!recent)
        m_last.byCpu.clear();
    m_timer.start(recent ? kIntervalMs : kSettleMs);
    Q_EMIT scanned(m_last);
}

} // namespace lumadeck
