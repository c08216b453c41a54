#pragma once

#include "platform/NetworkCounterSource.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace lumadeck {

// Turns cumulative per-interface byte counters into download and upload
// rates.
//
// Rates use the time measured between two readings, not the nominal timer
// interval, so a late timer does not inflate them. The first reading only
// sets the baseline: a rate against zero would show everything counted since
// boot as one huge spike. An interface contributes to a direction only when
// it was present in the previous reading and its counter did not go
// backwards (a counter that wraps, or an interface that was recreated under
// the same name, would otherwise show as an absurd rate).
class NetworkRateMeter final
{
public:
    struct Rates {
        double downloadBytesPerSecond = 0;
        double uploadBytesPerSecond = 0;
    };

    // One reading taken at the monotonic time now. Returns the rates since
    // the previous reading, or nothing for the first reading and for readings
    // that cannot be compared (counters unreadable, no time passed). An
    // unreadable reading (nullopt) keeps the previous baseline, so the next
    // good one measures the whole span.
    std::optional<Rates> sample(const std::optional<QList<InterfaceCounters>> &counters, std::chrono::nanoseconds now);

private:
    struct Totals {
        std::optional<quint64> received;
        std::optional<quint64> sent;
    };
    QHash<QString, Totals> m_previous;
    std::optional<std::chrono::nanoseconds> m_previousTime;
};

} // namespace lumadeck
