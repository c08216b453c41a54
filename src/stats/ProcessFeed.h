#pragma once

#include "platform/ProcessSource.h"

#include <QObject>
#include <QTimer>

namespace lumadeck {

// One process scan every interval feeds both process lists: the CPU pane's
// busiest processes and the memory pane's largest. Scanning /proc is the
// costliest sampling step, so the two panes share it instead of scanning
// twice.
//
// The first scan runs on construction; it only sets the starting point of
// the processor shares (its byCpu list is empty).
class ProcessFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessFeed)

public:
    static constexpr int kIntervalMs = 2000;

    // The source is not owned and must outlive the feed.
    explicit ProcessFeed(ProcessSource *source, QObject *parent = nullptr);

    // Starts the repeating scans.
    void start();
    // One scan now; emits scanned().
    void scan();

    const ProcessSnapshot &last() const { return m_last; }
    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    void scanned(const lumadeck::ProcessSnapshot &snapshot);

private:
    ProcessSource *m_source;
    QTimer m_timer;
    ProcessSnapshot m_last;
};

} // namespace lumadeck
