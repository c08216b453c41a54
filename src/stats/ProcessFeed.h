#pragma once

#include "core/MonotonicClock.h"
#include "platform/ProcessSource.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace lumadeck {

// One process scan every interval feeds both process lists: the CPU pane's
// busiest processes and the memory pane's largest. Scanning /proc is the
// costliest sampling step, so the two panes share it instead of scanning
// twice.
//
// The first scan runs on construction; it only sets the starting point of
// the processor shares (its byCpu list is empty).
//
// The lists only feed labels, so the feed pauses while nobody can see them
// (setActive(false)). Resuming scans at once: the memory list is current
// straight away, and when the pause was long that scan is only the new
// starting point of the processor shares (a share over the whole pause would
// not be the present one), so the next scan follows after kSettleMs.
class ProcessFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessFeed)

public:
    static constexpr int kIntervalMs = 2000;
    static constexpr int kSettleMs = 500;

    // The source is not owned and must outlive the feed. The clock tells how
    // long a pause was (empty: steadyClock()).
    explicit ProcessFeed(ProcessSource *source, MonotonicClock clock = {}, QObject *parent = nullptr);

    // Starts the repeating scans, from now on whenever the feed is active.
    void start();
    // One scan now; emits scanned().
    void scan();

    // Active when created.
    bool isActive() const { return m_active; }
    void setActive(bool active);

    const ProcessSnapshot &last() const { return m_last; }
    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    void scanned(const lumadeck::ProcessSnapshot &snapshot);

private:
    void resume();

    ProcessSource *m_source;
    MonotonicClock m_clock;
    QTimer m_timer;
    ProcessSnapshot m_last;
    std::optional<std::chrono::nanoseconds> m_lastScan;
    bool m_started = false;
    bool m_active = true;
};

} // namespace lumadeck
