/*
 * Keeps the previous reading's per-interface totals and its time, and on each comparable reading
 * sums the counter growth of every interface and divides it by the seconds elapsed.
 */
#include "stats/NetworkRateMeter.h"

namespace lumadeck {

namespace {
// The growth of a counter, or nothing when either reading is missing or the
// counter went backwards.
std::optional<quint64> growth(const std::optional<quint64> &before, const std::optional<quint64> &after)
{
    if (!before || !after || *after < *before)
        return std::nullopt;
    return *after - *before;
}
} // namespace

std::optional<NetworkRateMeter::Rates> NetworkRateMeter::sample(const std::optional<QList<InterfaceCounters>> &counters,
                                                                std::chrono::nanoseconds now)
{
    if (!counters)
        return std::nullopt;
    // A reading at or before the previous time is rejected without replacing the baseline, so the
    // span below is never zero or negative.
    if (m_previousTime && now <= *m_previousTime)
        return std::nullopt;

    QHash<QString, Totals> current;
    current.reserve(counters->size());
    for (const InterfaceCounters &counter : *counters)
        current.insert(counter.name, Totals{counter.receivedBytes, counter.sentBytes});

    std::optional<Rates> rates;
    if (m_previousTime) {
        quint64 received = 0;
        quint64 sent = 0;
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto before = m_previous.constFind(it.key());
            if (before == m_previous.cend())
                continue; // new interface: this reading is its baseline
            // A missing or backwards counter adds nothing for that direction; the other direction
            // of the same interface still counts.
            received += growth(before->received, it->received).value_or(0);
            sent += growth(before->sent, it->sent).value_or(0);
        }
        // Example: 4096 bytes received over 2 s gives 2048 bytes per second.
        const double seconds = std::chrono::duration<double>(now - *m_previousTime).count();
        rates = Rates{double(received) / seconds, double(sent) / seconds};
    }
    // The new reading replaces the whole baseline, so an interface absent from it is treated as
    // new when it reappears.
    m_previous = std::move(current);
    m_previousTime = now;
    return rates;
}

} // namespace lumadeck
