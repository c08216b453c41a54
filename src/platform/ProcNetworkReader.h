#pragma once

#include "platform/NetworkCounterSource.h"
#include "platform/ProcFile.h"
#include "platform/ReadBuffer.h"

#include <string_view>

namespace lumadeck {

// Per-interface byte counters from <procRoot>/net/dev. Its two header lines
// name the column groups ("Receive", "Transmit") and the columns of each
// group; the received and sent "bytes" columns are found from them rather
// than assumed, so a kernel that adds or reorders columns is still read
// correctly. The loopback interface "lo" is left out: its traffic never
// leaves the machine.
class ProcNetworkReader final : public NetworkCounterSource
{
    Q_DISABLE_COPY_MOVE(ProcNetworkReader)

public:
    explicit ProcNetworkReader(const QString &procRoot = QStringLiteral("/proc"));

    std::optional<QList<InterfaceCounters>> interfaceCounters() override;

    // Empty when the header does not name a received and a sent bytes column.
    static std::optional<QList<InterfaceCounters>> parse(std::string_view devText);

private:
    ProcFile m_file;
    ReadBuffer m_buffer;
    bool m_failing = false;
};

} // namespace lumadeck
