/*
 * Lays out DropFileItem cells as equal squares in rows whose gaps stretch to fill the width, and
 * handles selection, drags out and drops in. The item list owns the items. Every insert, remove,
 * move or resize goes through changed, which sets the minimum height and queues one layOut that
 * slides visible cells to their new places. Mouse press, move and release decide the selection and
 * start drags. Drag events ask the delegate whether and how to take a drop, and draw a bar at the
 * insertion point.
 */
#include "shelf/FileGridView.h"

#include "shelf/DropFileItem.h"
#include "shelf/ShelfPasteboard.h"
#include "themes/ThemeManager.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace lumadeck {

namespace {

// Vertical step from one row to the next.
constexpr int kPitch = FileGridView::kItemSize + FileGridView::kLineSpacing;

int floorDiv(int a, int b)
{
    // Rounds toward minus infinity, so a point 3 px above the top inset gives row -1 where plain
    // integer division would give 0.
    return int(std::floor(double(a) / b));
}

} // namespace

FileGridView::FileGridView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("collectionView"));
    setAcceptDrops(true);
}

FileGridView::~FileGridView()
{
    // The slide's callback moves cell views, so it is stopped before the items and their views are
    // deleted.
    if (m_slide)
        m_slide->stop();
    // Items are deleted before QWidget removes its children, each item deleting its own view.
    qDeleteAll(std::exchange(m_items, {}));
}

void FileGridView::insertItem(int index, DropFileItem *item, bool animated)
{
    if (!item)
        return;
    // Out-of-range positions are clamped to either end.
    index = std::clamp(index, 0, count());
    item->setParent(this);
    // A reparented widget stays hidden until shown, which is how layOut tells new cells from moved
    // ones.
    item->view()->setParent(this);
    m_items.insert(index, item);
    changed(animated);
}

void FileGridView::removeItem(int index, bool animated)
{
    if (index < 0 || index >= count())
        return;
    DropFileItem *item = m_items.takeAt(index);
    // Read before the delete so the selection signal can follow.
    const bool wasSelected = item->isSelected();
    delete item;
    changed(animated);
    if (wasSelected)
        Q_EMIT selectionChanged();
}

void FileGridView::moveItem(int from, int to, bool animated)
{
    // Both ends must be existing positions; a move onto itself changes nothing.
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    m_items.move(from, to);
    changed(animated);
}

void FileGridView::changed(bool animated)
{
    // The minimum height follows the content at once; only placing the cells waits.
    setMinimumHeight(contentHeight());
    // An animated request stays in force until the queued layout runs, even if later requests are
    // not animated.
    m_layoutAnimated = m_layoutAnimated || animated;
    if (m_layoutPending)
        return;
    // A drop of many files changes the grid once per file; the cells are
    // placed once, when the drop is through.
    m_layoutPending = true;
    QMetaObject::invokeMethod(this, &FileGridView::layOut, Qt::QueuedConnection);
}

void FileGridView::layOutNow()
{
    m_layoutAnimated = false;
    layOut();
    if (m_slide)
        m_slide->setCurrentTime(m_slide->totalDuration());
}

void FileGridView::layOut()
{
    // The flags are cleared first, so a change made after this point queues a new pass.
    m_layoutPending = false;
    const bool animated = std::exchange(m_layoutAnimated, false);
    // A running slide stops where it is, and its views slide on from their current positions.
    if (m_slide)
        m_slide->stop();

    struct Slide {
        QPointer<QWidget> view;
        QPoint from;
        QPoint to;
    };
    QList<Slide> slides;
    // Only cells seen on either end slide; the others jump.
    const QRect visible = visibleRegion().boundingRect();
    for (int i = 0; i < count(); ++i) {
        QWidget *view = m_items.at(i)->view();
        const QRect target = cellRect(i);
        // New cells appear at their place at once.
        if (view->isHidden()) {
            view->move(target.topLeft());
            view->show();
        } else if (view->pos() != target.topLeft()) {
            // Cells that are off screen both before and after jump instead of sliding.
            if (animated && (visible.intersects(target) || visible.intersects(view->geometry())))
                slides.append({view, view->pos(), target.topLeft()});
            else
                view->move(target.topLeft());
        }
    }
    if (slides.isEmpty())
        return;
    // One animation drives all slides with t from 0 to 1; e.g. at t = 0.5 a view going from (10,
    // 0) to (90, 0) is at (50, 0).
    auto *slide = new QVariantAnimation(this);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setDuration(kAnimationMs);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slide, &QVariantAnimation::valueChanged, this, [slides](const QVariant &value) {
        const double t = value.toDouble();
        for (const Slide &s : slides) {
            // Views deleted during the slide are skipped.
            if (s.view)
                s.view->move(s.from + (s.to - s.from) * t);
        }
    });
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

int FileGridView::columnCount() const
{
    const int available = width() - kSectionInsets.left() - kSectionInsets.right();
    // n cells fit when n × kItemSize + (n − 1) × kInteritemSpacing ≤ available; e.g. 250 px with
    // items of 80 and spacing 10 gives 260 / 90 = 2. There is always at least one column.
    return std::max(1, (available + kInteritemSpacing) / (kItemSize + kInteritemSpacing));
}

QRect FileGridView::cellRect(int index) const
{
    const int columns = columnCount();
    const int available = width() - kSectionInsets.left() - kSectionInsets.right();
    // A full row reaches from inset to inset.
    const int gap = columns > 1 ? std::max(kInteritemSpacing, (available - columns * kItemSize) / (columns - 1)) : 0;
    const int column = index % columns;
    const int row = index / columns;
    return {kSectionInsets.left() + column * (kItemSize + gap), kSectionInsets.top() + row * kPitch, kItemSize,
            kItemSize};
}

int FileGridView::contentHeight() const
{
    if (m_items.isEmpty())
        return 0;
    const int rows = (count() + columnCount() - 1) / columnCount();
    // No line spacing follows the last row.
    return kSectionInsets.top() + rows * kItemSize + (rows - 1) * kLineSpacing + kSectionInsets.bottom();
}

int FileGridView::itemIndexAt(const QPoint &pos) const
{
    const int columns = columnCount();
    const int row = floorDiv(pos.y() - kSectionInsets.top(), kPitch);
    // Above the top inset there is no row.
    if (row < 0)
        return -1;
    // Points in the gaps between or below cells return -1, as does any point past the last item.
    for (int column = 0; column < columns; ++column) {
        const int index = row * columns + column;
        if (index >= count())
            break;
        if (cellRect(index).contains(pos))
            return index;
    }
    return -1;
}

int FileGridView::dropIndexAt(const QPoint &pos) const
{
    if (m_items.isEmpty())
        return 0;
    const int columns = columnCount();
    const int rows = (count() + columns - 1) / columns;
    // The row is clamped, so a point above or below the grid maps to the first or last row.
    const int row = std::clamp(floorDiv(pos.y() - kSectionInsets.top(), kPitch), 0, rows - 1);
    int column = 0;
    // Counts the cells of that row whose centre lies left of the pointer; e.g. with 3 columns, a
    // pointer in row 1 between the centres of cells 4 and 5 gives 5.
    while (column < columns && pos.x() >= cellRect(row * columns + column).center().x())
        ++column;
    // Positions past the last item in a short row become count(), the end.
    return std::min(row * columns + column, count());
}

QList<int> FileGridView::selectionIndexes() const
{
    QList<int> indexes;
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i)->isSelected())
            indexes.append(i);
    }
    return indexes;
}

void FileGridView::setSelectionIndexes(const QList<int> &indexes)
{
    bool changedAny = false;
    for (int i = 0; i < count(); ++i) {
        // Every position not listed is deselected; listed positions beyond the items are ignored.
        const bool selected = indexes.contains(i);
        if (m_items.at(i)->isSelected() != selected) {
            m_items.at(i)->setSelected(selected);
            changedAny = true;
        }
    }
    // One signal for the whole change.
    if (changedAny)
        Q_EMIT selectionChanged();
}

void FileGridView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (m_dropIndicator.isNull())
        return;
    QPainter painter(this);
    painter.fillRect(m_dropIndicator, ThemeManager::shared()->theme()->activeColor().toQColor());
}

void FileGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change the column count, so the cells are placed again without asking for a
    // slide.
    changed(false);
}

void FileGridView::mousePressEvent(QMouseEvent *event)
{
    clearPress();
    setDragHovering(false);
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int index = itemIndexAt(pos);
    if (index < 0) {
        // A click on empty space clears the selection unless Ctrl or Shift is held.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            setSelectionIndexes({});
        return;
    }
    DropFileItem *item = m_items.at(index);
    m_pressed = item;
    m_pressPos = pos;
    // The press state is kept for the release and for the drag threshold.
    m_pressModifiers = event->modifiers();
    using State = FileContainerView::HighlightState;
    // The highlight previews the release. Ctrl shows a toggle, and a plain press on an unselected
    // cell shows it selected. A selected cell keeps its look, so a drag can take the whole
    // selection.
    if (m_pressModifiers & Qt::ControlModifier)
        item->setHighlightState(item->isSelected() ? State::ForDeselection : State::ForSelection);
    else if (!item->isSelected())
        item->setHighlightState(State::ForSelection);
}

void FileGridView::enterEvent(QEnterEvent *event)
{
    // The pointer is free again: a drag whose end never reached us (its
    // program died, say) is over.
    setDragHovering(false);
    QWidget::enterEvent(event);
}

void FileGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Starts the drag once the pointer has moved the platform's drag distance, measured as
    // Manhattan length.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void FileGridView::mouseReleaseEvent(QMouseEvent *event)
{
    DropFileItem *item = m_pressed;
    // Read before clearPress resets them. After a drag m_pressed is already null, so the release
    // does nothing.
    const Qt::KeyboardModifiers modifiers = m_pressModifiers;
    clearPress();
    if (!item || event->button() != Qt::LeftButton)
        return;
    // Found by pointer, since positions may have changed since the press.
    const int index = int(m_items.indexOf(item));
    QList<int> selection = selectionIndexes();
    if (modifiers & Qt::ControlModifier) {
        if (selection.contains(index))
            selection.removeAll(index);
        else
            selection.append(index);
    } else if ((modifiers & Qt::ShiftModifier) && m_anchor && m_items.contains(m_anchor.data())) {
        // Shift selects the inclusive range from the anchor to this cell and replaces the rest;
        // e.g. anchor 2 and a click on 5 give 2, 3, 4, 5. Without an anchor still in the grid,
        // this is a plain click.
        const int anchor = int(m_items.indexOf(m_anchor.data()));
        selection.clear();
        for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
            selection.append(i);
    } else {
        selection = {index};
    }
    // Shift-clicks keep the anchor, so each one extends from the same cell.
    if (!(modifiers & Qt::ShiftModifier))
        m_anchor = item;
    setSelectionIndexes(selection);
}

void FileGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double-click arrives here, not in mousePressEvent, so its press state
    // is dropped.
    clearPress();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = itemIndexAt(event->position().toPoint());
    if (index >= 0 && m_delegate)
        m_delegate->itemDoubleClicked(index);
}

void FileGridView::clearPress()
{
    if (m_pressed)
        m_pressed->setHighlightState(FileContainerView::HighlightState::None);
    m_pressed = nullptr;
}

void FileGridView::startDrag()
{
    DropFileItem *pressed = m_pressed;
    // The spot where the pointer grabbed the cell, so the drag image stays under the pointer at
    // that spot.
    const QPoint hotSpot = m_pressPos - pressed->view()->pos();
    clearPress();
    // A press on an unselected cell drags only that cell; a press on a selected one drags the
    // whole selection.
    if (!pressed->isSelected()) {
        setSelectionIndexes({int(m_items.indexOf(pressed))});
        m_anchor = pressed;
    }
    if (!m_delegate)
        return;
    const QList<int> indexes = selectionIndexes();
    // The image shows only the pressed cell.
    const QPixmap image = pressed->view()->grab();

    // Told before exec, so the delegate treats the drag as its own while it is over the grid.
    m_delegate->draggingSessionWillBegin(indexes);
    QMimeData *dragged = m_delegate->pasteboardWriter(indexes);
    auto *drag = new QDrag(this);
    drag->setMimeData(dragged);
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    // The copy-or-move forms follow the target's choice.
    if (auto *files = qobject_cast<FileDragData *>(dragged))
        connect(drag, &QDrag::actionChanged, files, &FileDragData::setDropAction);
    const QPointer<FileGridView> self(this);
    // exec runs a nested event loop until the drop, with move as the default. The grid may be
    // destroyed meanwhile, hence the QPointer check before the end is reported with the cursor
    // position.
    const Qt::DropAction operation = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    if (self && m_delegate)
        m_delegate->draggingSessionEnded(QCursor::pos(), operation);
}

void FileGridView::setDragHovering(bool hovering)
{
    if (m_dragHovering == hovering)
        return;
    m_dragHovering = hovering;
    Q_EMIT dragHoveringChanged(hovering);
}

void FileGridView::setDropIndex(int index, const QPoint &pos)
{
    QRect indicator;
    // -1 clears the bar.
    if (index >= 0) {
        const int columns = columnCount();
        const int pointerRow = std::max(0, floorDiv(pos.y() - kSectionInsets.top(), kPitch));
        // At the end of a row the bar stands after its last cell rather than
        // before the first cell of the next row.
        const bool after = index > 0 && (index == count() || (index % columns == 0 && pointerRow < index / columns));
        // E.g. with 3 columns, a pointer past the centre of the last cell in row 0 gives index 3
        // while pointerRow is 0, so the bar stands after cell 2.
        const QRect cell = cellRect(after ? index - 1 : index);
        // A 2 px bar in the gap right of the previous cell or left of this one.
        const int x = after ? cell.right() + 3 : cell.left() - 4;
        indicator = QRect(x, cell.top(), 2, cell.height());
    }
    // Repaints only when the position or the bar changed.
    if (m_dropIndex == index && m_dropIndicator == indicator)
        return;
    m_dropIndex = index;
    m_dropIndicator = indicator;
    update();
}

void FileGridView::autoScroll(const QPoint &pos)
{
    // The grid's parent is taken as the scroll area's viewport and its parent as the area; with
    // any other nesting nothing scrolls.
    auto *area = parentWidget() ? qobject_cast<QAbstractScrollArea *>(parentWidget()->parentWidget()) : nullptr;
    if (!area)
        return;
    const QRect visible = visibleRegion().boundingRect();
    QScrollBar *bar = area->verticalScrollBar();
    // One step per drag move within kAutoScrollMargin of the visible top or bottom; the bar keeps
    // the value inside its range.
    if (pos.y() < visible.top() + kAutoScrollMargin)
        bar->setValue(bar->value() - bar->singleStep());
    else if (pos.y() > visible.bottom() - kAutoScrollMargin)
        bar->setValue(bar->value() + bar->singleStep());
}

bool FileGridView::updateDrop(QDropEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int index = dropIndexAt(pos);
    // Without a delegate every drop is refused.
    const Qt::DropAction action =
        m_delegate ? m_delegate->validateDrop(event->mimeData(), event->possibleActions(), index) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        setDropIndex(-1, pos);
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    setDropIndex(index, pos);
    return true;
}

void FileGridView::dragEnterEvent(QDragEnterEvent *event)
{
    // Hovering is set before validation, so a refused drag still counts as over the grid.
    setDragHovering(true);
    updateDrop(event);
}

void FileGridView::dragMoveEvent(QDragMoveEvent *event)
{
    autoScroll(event->position().toPoint());
    updateDrop(event);
}

void FileGridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event)
    setDropIndex(-1, {});
    setDragHovering(false);
}

void FileGridView::dropEvent(QDropEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The index is taken before the bar is cleared, and updateDrop checks the drop once more.
    const int index = dropIndexAt(pos);
    const bool wanted = updateDrop(event);
    // The bar and the hover state are cleared whether or not the drop is taken.
    setDropIndex(-1, pos);
    setDragHovering(false);
    if (!wanted)
        return;
    // The event is ignored when the delegate takes nothing, e.g. when every dropped file is
    // already on the shelf.
    if (!m_delegate->acceptDrop(event->mimeData(), index))
        event->ignore();
}

} // namespace lumadeck
