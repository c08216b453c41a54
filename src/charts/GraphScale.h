#pragma once

#include "charts/YBGraphViewDataSource.h"

namespace lumadeck {

// The value a graph draws, or std::nullopt for a gap or a value that is not
// finite.
std::optional<float> drawableGraphValue(const GraphValue &value);

// The settings of a YBGraphView that decide its vertical scale.
struct GraphScaleOptions {
    bool isPercentage = false;
    bool useMinValue = true;
    float minValue = 0.0f;
    bool isRoundGridY = true;
    int roundGridYTo = 10;
    int gridYCount = 5;
};

// The vertical range of a redraw. Single precision on purpose: the scale is
// defined in float, and rounding 23.4 up to 30 must happen on the float value
// the graph draws.
struct GraphScale {
    float min = 0.0f;
    float max = 0.0f;
    // Value between two horizontal grid lines; 0 without grid intervals.
    float gridStep = 0.0f;
};

// The scale over all graphs: the largest value (at least 100 for
// percentages), rounded up to a multiple of roundGridYTo when asked. The
// floor is minValue when useMinValue is set; otherwise the smallest value,
// starting from 0.5 or the last value of a graph. Gaps and values that are
// not finite take no part.
GraphScale computeGraphScale(const QList<GraphValues> &graphs, const GraphScaleOptions &options);

// Which of `count` series names the X axis shows: all of them below six;
// otherwise every (count / d)-th, d being the largest of 7, 6, 5 and 4 that
// divides count - 1 (5 when none does), so that the last name usually
// lands on the right edge.
QList<int> axisLabelIndexes(int count);

} // namespace lumadeck
