#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace lumadeck {

class YBGraphView;

// One sample of a graph. std::nullopt is a gap: the line breaks there. Values
// are drawn in single precision; a value that is not finite is drawn as a
// gap as well.
using GraphValue = std::optional<double>;
using GraphValues = QList<GraphValue>;

// A plain history (oldest first) as graph values; a sample that is not
// finite (not-a-number for "unknown") becomes a gap.
GraphValues toGraphValues(const QList<double> &history);

// Everything a YBGraphView draws comes from its data source, asked again at
// every YBGraphView::draw(). The view does not own the data source and keeps
// no history of its own.
//
// A monitor pane with one graph answers:
//   numberOfGraphsInGraphView  -> 1
//   valuesForGraph             -> toGraphValues(history)
//   seriesForGraphView         -> one name per sample (only counted: the
//                                 names are drawn only with drawAxesX)
//   colorForGraph              -> the theme's graphColor (the fill colour)
class YBGraphViewDataSource
{
public:
    virtual ~YBGraphViewDataSource() = default;

    virtual int numberOfGraphsInGraphView(YBGraphView *graphView) = 0;
    // The values of graph `graph`; std::nullopt leaves the graph out of the
    // reload (and out of the legend).
    virtual std::optional<GraphValues> valuesForGraph(YBGraphView *graphView, int graph) = 0;
    // The X labels. Their count sets the horizontal step: the first sits on
    // the left edge, the last on the right edge. An empty list shows
    // "Loading...".
    virtual QStringList seriesForGraphView(YBGraphView *graphView) = 0;

    // Fill colour of graph `graph`; without one the view uses
    // YBGraphView::colorByIndex(graph).
    virtual std::optional<QColor> colorForGraph(YBGraphView *graphView, int graph)
    {
        Q_UNUSED(graphView);
        Q_UNUSED(graph);
        return std::nullopt;
    }
    // Legend title of graph `graph` (empty when not given).
    virtual std::optional<QString> legendTitleForGraph(YBGraphView *graphView, int graph)
    {
        Q_UNUSED(graphView);
        Q_UNUSED(graph);
        return std::nullopt;
    }
    // Hover title of a point; without one the view's formatter writes the
    // value.
    virtual std::optional<QString> markerTitleForGraph(YBGraphView *graphView, int graph, int element)
    {
        Q_UNUSED(graphView);
        Q_UNUSED(graph);
        Q_UNUSED(element);
        return std::nullopt;
    }
    // A widget to show at a hovered point instead of the marker call-out. It
    // stays owned by the data source: the view only reparents, moves, shows
    // and hides it.
    virtual QWidget *markerViewForGraph(YBGraphView *graphView, int graph, int element)
    {
        Q_UNUSED(graphView);
        Q_UNUSED(graph);
        Q_UNUSED(element);
        return nullptr;
    }

protected:
    YBGraphViewDataSource() = default;
    YBGraphViewDataSource(const YBGraphViewDataSource &) = default;
    YBGraphViewDataSource &operator=(const YBGraphViewDataSource &) = default;
};

} // namespace lumadeck
