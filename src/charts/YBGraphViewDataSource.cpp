/*
 * Turns a plain sample history into graph values, keeping each finite sample and making every
 * not-a-number or infinite sample a gap.
 */
#include "charts/YBGraphViewDataSource.h"

#include <cmath>

namespace lumadeck {

GraphValues toGraphValues(const QList<double> &history)
{
    GraphValues values;
    values.reserve(history.size());
    for (double v : history)
        values.append(std::isfinite(v) ? GraphValue(v) : std::nullopt);
    return values;
}

} // namespace lumadeck
