#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace lumadeck {

// One process in a top list.
struct ProcessFigure {
    qint64 pid = 0;
    // The kernel's command name of the process (at most 15 bytes for
    // programs; kernel threads may carry a longer one), as UTF-8 text. It
    // may hold spaces and parentheses.
    QString name;
    // Processor time used over the measured interval, in percent of one
    // processor: a process keeping two processors busy shows 200.
    double cpuPercent = 0;
    // Memory resident in RAM, in bytes.
    quint64 residentBytes = 0;
};

// Both process lists of one scan.
struct ProcessSnapshot {
    static constexpr int listLength = 4;

    // The busiest processes, highest share first (ties: lower pid first).
    // Empty after the first scan, which only records the starting point.
    QList<ProcessFigure> byCpu;
    // The processes with the most resident memory, largest first.
    QList<ProcessFigure> byMemory;
};

// Source of the CPU and memory panes' process lists. One scan of all
// processes feeds both lists, so the two panes should share one source:
// calls that come closer together than a quarter of a second (the two panes'
// 2-second timers firing in the same moment) return the previous scan
// instead of measuring a near-zero interval.
class ProcessSource
{
public:
    virtual ~ProcessSource() = default;

    virtual ProcessSnapshot scan() = 0;
};

} // namespace lumadeck
