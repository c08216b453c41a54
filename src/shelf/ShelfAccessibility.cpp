/*
 * Registers a Qt accessibility factory that gives the shelf grid the List role and each cell view
 * the ListItem role. The grid's interface takes its children from the grid's item list, not from
 * its child widgets, and reaches each cell through the item's view. Each cell reports itself
 * selectable, with its selected state read from the view. The factory is installed at most once
 * per process.
 */
#include "shelf/ShelfAccessibility.h"

#include "shelf/DropFileItem.h"
#include "shelf/FileContainerView.h"
#include "shelf/FileGridView.h"

#include <QAccessibleWidget>

namespace lumadeck {

namespace {

class CellAccessible final : public QAccessibleWidget
{
public:
    explicit CellAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::ListItem)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // The cast holds because the factory makes this interface only for FileContainerView
        // objects.
        s.selected = static_cast<FileContainerView *>(widget())->isSelected();
        return s;
    }
};

// The cells in shelf order, which moves change; the grid's children keep
// the order they were made in.
class GridAccessible final : public QAccessibleWidget
{
public:
    explicit GridAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::List)
    {}

    int childCount() const override { return grid()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        DropFileItem *item = grid()->itemAt(index);
        return item ? QAccessible::queryAccessibleInterface(item->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        const QList<DropFileItem *> &items = grid()->items();
        for (int i = 0; i < items.size(); ++i) {
            // A linear search matching the cell view against the child's object; any child that is
            // not one of this grid's cells gives -1.
            if (items.at(i)->view() == child->object())
                return i;
        }
        return -1;
    }

private:
    FileGridView *grid() const { return static_cast<FileGridView *>(widget()); }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // className is the Qt meta-object class name, which includes the namespace, so it must be
    // matched in qualified form.
    if (className == u"lumadeck::FileGridView")
        return new GridAccessible(widget);
    if (className == u"lumadeck::FileContainerView")
        return new CellAccessible(widget);
    return nullptr;
}

} // namespace

void installShelfAccessibility()
{
    // A function-local static is initialised only once, even across threads, so later calls skip
    // the installation.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace lumadeck
