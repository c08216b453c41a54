#pragma once

#include <QString>

namespace lumadeck {

// One hovered point of a YBGraphView: where it is drawn (widget
// coordinates), what its marker says, and which graph and element it is.
struct YBPointInfo {
    int x = 0;
    int y = 0;
    QString title;
    int graph = 0;
    int element = 0;
};

} // namespace lumadeck
