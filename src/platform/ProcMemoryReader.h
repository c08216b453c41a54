#pragma once

#include "platform/MemorySource.h"
#include "platform/ProcFile.h"
#include "platform/ReadBuffer.h"

#include <QString>

#include <string_view>

namespace lumadeck {

// Memory figures from <procRoot>/meminfo, read in-process every sample. See
// https://docs.kernel.org/filesystems/proc.html ("meminfo"). Lines are
// "Key:   value kB"; the keys are found by name, so their order and any
// unknown keys do not matter. Only MemTotal is required: keys an older or
// differently configured kernel leaves out count as 0 (MemAvailable, which
// appeared in 3.14, as unknown).
class ProcMemoryReader final : public MemorySource
{
    Q_DISABLE_COPY_MOVE(ProcMemoryReader)

public:
    explicit ProcMemoryReader(const QString &procRoot = QStringLiteral("/proc"));

    std::optional<MemoryUsage> memoryUsage() override;

    // Empty when the text has no usable MemTotal.
    static std::optional<MemoryUsage> parse(std::string_view meminfoText);

private:
    ProcFile m_file;
    ReadBuffer m_buffer;
    bool m_failing = false;
};

} // namespace lumadeck
