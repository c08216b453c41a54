/*
 * Computes the vertical range and grid step of a graph from all its series, and picks which X-axis
 * names get a label. computeGraphScale passes every value through drawableGraphValue, so gaps and
 * non-finite values never move the range; axisLabelIndexes works only from the series count.
 */
#include "charts/GraphScale.h"

#include <algorithm>
#include <cmath>

namespace lumadeck {

std::optional<float> drawableGraphValue(const GraphValue &value)
{
    if (!value || !std::isfinite(float(*value)))
        return std::nullopt;
    return float(*value);
}

GraphScale computeGraphScale(const QList<GraphValues> &graphs, const GraphScaleOptions &options)
{
    GraphScale scale;
    // Percentage graphs start with a top of 100, so their scale never ends lower than that.
    scale.max = options.isPercentage ? 100.0f : 0.0f;
    scale.min = 0.5f;
    for (const GraphValues &values : graphs) {
        if (!options.useMinValue && !values.isEmpty()) {
            // When the floor is computed, a graph's last drawable value replaces the floor found
            // so far before that graph's values are scanned.
            if (const auto last = drawableGraphValue(values.constLast()))
                scale.min = *last;
        }
        for (const GraphValue &value : values) {
            const auto v = drawableGraphValue(value);
            if (!v)
                continue;
            scale.max = std::max(scale.max, *v);
            if (!options.useMinValue)
                scale.min = std::min(scale.min, *v);
        }
    }
    if (options.useMinValue)
        scale.min = options.minValue;
    // A rounding step of 0 or less would divide by zero; the maximum is then
    // kept as it is.
    if (options.isRoundGridY && options.roundGridYTo > 0) {
        const auto step = float(options.roundGridYTo);
        // With a maximum of 23.4 and roundGridYTo 10, ceil(2.34) is 3, so the maximum becomes 30.
        scale.max = std::ceil(scale.max / step) * step;
    }
    if (options.gridYCount > 0)
        scale.gridStep = (scale.max - scale.min) / float(options.gridYCount);
    return scale;
}

QList<int> axisLabelIndexes(int count)
{
    int step = 1;
    if (count >= 6) {
        int divisions = 5;
        for (int d : {7, 6, 5, 4}) {
            if ((count - 1) % d == 0) {
                divisions = d;
                break;
            }
        }
        // For 13 names, 12 % 6 == 0 gives d = 6 and a step of 2 (labels 0, 2, …, 12); for 10
        // names, no d divides 9, so d = 5 and the step is 2.
        step = std::max(count / divisions, 1);
    }
    QList<int> indexes;
    for (int j = 0; j < count; j += step)
        indexes.append(j);
    return indexes;
}

} // namespace lumadeck
