#include "charts/YBGraphViewDataSource.h"

namespace lumadeck {

GraphValues toGraphValues(const QList<double> &history)
{
    GraphValues values;
    values.reserve(history.size());
    for (double v : history)
        values.append(v);
    return values;
}

} // namespace lumadeck
