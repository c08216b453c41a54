/*
 * Answers the panes' graphs with one series name per sample, the indices 0 to count-1 as text, and
 * the current theme's graph colour.
 */
#include "stats/GraphSeries.h"

#include "themes/ThemeManager.h"

namespace lumadeck::graphseries {

QStringList names(qsizetype count)
{
    QStringList list;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list.append(QString::number(i));
    return list;
}

QColor themeColor()
{
    return ThemeManager::shared()->theme()->graphColor().toQColor();
}

} // namespace lumadeck::graphseries
