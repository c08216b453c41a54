#pragma once

#include <QBoxLayout>
#include <QList>
#include <QString>

#include <array>

class QLabel;
class QWidget;

namespace lumadeck {

class YBGraphView;

// Building blocks shared by the statistics panes.
namespace panewidgets {

inline constexpr int kPaneWidth = 270;
inline constexpr int kMargin = 10;
inline constexpr int kGraphHeight = 56;

// What a figure label shows before its first sample.
QString placeholder();

// A pane's root view with a vertical layout and the pane margins.
QWidget *makePane(const QString &objectName);
QBoxLayout *paneLayout(QWidget *pane);

// A label showing a figure in the theme's main label colour. Its text is its
// accessible name; the description says which figure it is. Plain text only:
// some figures come from outside (the address service) and must never be
// read as markup.
QLabel *makeFigureLabel(const QString &description, QWidget *parent);
// A caption in the theme's secondary label colour.
QLabel *makeCaptionLabel(const QString &text, QWidget *parent);

// "Caption  figure   Caption  figure" in one row.
struct Figure {
    QString caption;
    QLabel *label;
};
QBoxLayout *makeFigureRow(const QList<Figure> &figures);

// A graph as the panes use it: no bullets, floor 0, the given watermark title.
YBGraphView *makeGraph(const QString &title, QWidget *parent);

// The four rows of a top-process list: name on the left, share on the right.
struct ProcessRows {
    static constexpr int kCount = 4;
    std::array<QLabel *, kCount> names{};
    std::array<QLabel *, kCount> usages{};
};
// Descriptions "<kind> N" and "<kind> N share" (N = 1..4).
ProcessRows makeProcessRows(const QString &kind, QWidget *parent, QBoxLayout *layout);

} // namespace panewidgets
} // namespace lumadeck
