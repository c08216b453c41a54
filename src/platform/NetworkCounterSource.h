#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace lumadeck {

// Byte counters of one network interface since its counters began. A counter
// is empty when its line could not be read; a rate computation then leaves
// that interface out of the sample.
struct InterfaceCounters {
    QString name;
    std::optional<quint64> receivedBytes;
    std::optional<quint64> sentBytes;
};

// Source of the network pane's counters. Counters are given per interface,
// so that the pane can leave out an interface whose counter went backwards
// (recreated under the same name, or wrapped) or that vanished, instead of
// letting the sum over all interfaces jump. Rates come from the pane's
// measured interval between two readings.
class NetworkCounterSource
{
public:
    virtual ~NetworkCounterSource() = default;

    // Every interface but loopback, in the order the system lists them.
    // Empty when the counters cannot be read at all.
    virtual std::optional<QList<InterfaceCounters>> interfaceCounters() = 0;
};

} // namespace lumadeck
