/*
 * Defines the logging category lcStats, whose messages carry the name lumadeck.stats.
 */
#include "platform/StatsLog.h"

namespace lumadeck {

Q_LOGGING_CATEGORY(lcStats, "lumadeck.stats")

} // namespace lumadeck
