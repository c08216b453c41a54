#pragma once

#include <QColor>
#include <QStringList>

// What the statistics panes answer their graphs besides the values.
namespace lumadeck::graphseries {

// One name per sample; the graph only counts them.
QStringList names(qsizetype count);
// The selected theme's graph colour, read at every redraw so a theme change
// shows at the next one.
QColor themeColor();

} // namespace lumadeck::graphseries
