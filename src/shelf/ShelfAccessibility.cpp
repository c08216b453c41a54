#include "shelf/ShelfAccessibility.h"

#include "shelf/FileContainerView.h"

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
        s.selected = static_cast<FileContainerView *>(widget())->isSelected();
        return s;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == u"lumadeck::FileGridView")
        return new QAccessibleWidget(widget, QAccessible::List);
    if (className == u"lumadeck::FileContainerView")
        return new CellAccessible(widget);
    return nullptr;
}

} // namespace

void installShelfAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace lumadeck
