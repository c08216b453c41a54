/*
 * Builds the widgets the statistics panes share: a fixed-width root with a vertical layout,
 * plain-text figure and caption labels, rows pairing captions with figures, preconfigured graphs
 * and the grid of top-process rows. Apart from the pane itself, each widget is created with a
 * parent widget, so deleting the pane takes its contents with it.
 */
#include "stats/PaneWidgets.h"

#include "charts/YBGraphView.h"
#include "ui/MainTextField.h"
#include "ui/SecondaryTextField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumadeck::panewidgets {

QString placeholder()
{
    return u"\u2014"_s;
}

QWidget *makePane(const QString &objectName)
{
    auto *pane = new QWidget;
    pane->setObjectName(objectName);
    pane->setFixedWidth(kPaneWidth);
    auto *layout = new QVBoxLayout(pane);
    // Example: kMargin 10 gives margins of 10 left and right and 5 top and bottom.
    layout->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin / 2);
    layout->setSpacing(4);
    return pane;
}

QBoxLayout *paneLayout(QWidget *pane)
{
    // Valid only for a pane from makePane, whose layout is a QVBoxLayout.
    return static_cast<QBoxLayout *>(pane->layout());
}

QLabel *makeFigureLabel(const QString &description, QWidget *parent)
{
    // Every figure label starts out showing the placeholder until a sample replaces it.
    auto *label = new MainTextField(placeholder(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleDescription(description);
    return label;
}

QLabel *makeCaptionLabel(const QString &text, QWidget *parent)
{
    auto *label = new SecondaryTextField(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QBoxLayout *makeFigureRow(const QList<Figure> &figures)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    for (const Figure &figure : figures) {
        // An empty caption adds the figure alone; a caption is parented to the figure's own parent
        // widget.
        if (!figure.caption.isEmpty())
            row->addWidget(makeCaptionLabel(figure.caption, figure.label->parentWidget()));
        row->addWidget(figure.label);
        // The spacing follows every figure, the last one included.
        row->addSpacing(8);
    }
    // The stretch after the last figure keeps the row packed to the left.
    row->addStretch(1);
    return row;
}

YBGraphView *makeGraph(const QString &title, QWidget *parent)
{
    auto *graph = new YBGraphView(parent);
    graph->setBullet(std::nullopt);
    graph->setMinValue(0);
    graph->setTitle(title);
    graph->setFixedHeight(kGraphHeight);
    return graph;
}

ProcessRows makeProcessRows(const QString &kind, QWidget *parent, QBoxLayout *layout)
{
    ProcessRows rows;
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    grid->setColumnStretch(0, 1);
    for (int i = 0; i < ProcessRows::kCount; ++i) {
        const QString number = QString::number(i + 1);
        // Example: kind "Top CPU process" and i 0 give "Top CPU process 1" and "Top CPU process 1
        // share".
        rows.names[i] = makeFigureLabel(kind % u' ' % number, parent);
        rows.usages[i] = makeFigureLabel(kind % u' ' % number % " share"_L1, parent);
        // Cleared so unused rows show nothing instead of the placeholder.
        rows.names[i]->setText(QString());
        rows.usages[i]->setText(QString());
        rows.usages[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(rows.names[i], i, 0);
        grid->addWidget(rows.usages[i], i, 1);
    }
    // The grid joins the caller's layout, below whatever it already holds.
    layout->addLayout(grid);
    return rows;
}

} // namespace lumadeck::panewidgets
