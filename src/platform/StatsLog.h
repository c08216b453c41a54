#pragma once

#include <QLoggingCategory>

namespace lumadeck {

// Diagnostics of the system figure readers (/proc, sysfs, UPower).
Q_DECLARE_LOGGING_CATEGORY(lcStats)

} // namespace lumadeck
