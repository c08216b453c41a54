#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QMimeData;
class QVariantAnimation;

namespace lumadeck {

class DropFileItem;

// What the grid asks of its owner about drags and clicks.
class FileGridDelegate
{
public:
    virtual ~FileGridDelegate() = default;

    // The action a drop at index (0 to the item count) would have, out of
    // those the drag offers; Qt::IgnoreAction refuses it.
    virtual Qt::DropAction validateDrop(const QMimeData *data, Qt::DropActions offered, int index) = 0;
    // Applies a drop at index; false when nothing was taken.
    virtual bool acceptDrop(const QMimeData *data, int index) = 0;
    // The data that travels with a drag of the items at indexes (ascending);
    // the drag takes ownership.
    virtual QMimeData *pasteboardWriter(const QList<int> &indexes) = 0;
    virtual void draggingSessionWillBegin(const QList<int> &indexes) = 0;
    // The drag ended with the pointer at globalPoint, with the action the
    // target took (Qt::IgnoreAction when none took it).
    virtual void draggingSessionEnded(const QPoint &globalPoint, Qt::DropAction operation) = 0;
    virtual void itemDoubleClicked(int index) = 0;
};

// The shelf's grid: DropFileItem cells of kItemSize x kItemSize, at least
// kInteritemSpacing apart in a row (a full row spreads out to the insets)
// and kLineSpacing between rows, inside kSectionInsets. It lays out its
// cells, slides them to new places, keeps the selection and starts and
// takes drags; what a drag or double-click means is up to its delegate.
//
// Clicking selects a cell (Ctrl toggles it, Shift extends from the last
// one clicked); while the button is down the cell shows the highlight of
// what the click will do. Dragging a selected cell drags the whole
// selection. A drag over the grid shows where it would drop: before the
// cell under the left half of the pointer's gap.
//
// For screen readers the grid is a list (named by its owner) of cells.
class FileGridView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileGridView)

public:
    static constexpr int kItemSize = 60;
    static constexpr int kInteritemSpacing = 5;
    static constexpr int kLineSpacing = 5;
    static constexpr QMargins kSectionInsets{20, 5, 20, 5}; // left, top, right, bottom
    static constexpr int kAnimationMs = 250;
    // How close to the visible edge a drag scrolls the grid.
    static constexpr int kAutoScrollMargin = 12;

    explicit FileGridView(QWidget *parent = nullptr);
    ~FileGridView() override;

    void setDelegate(FileGridDelegate *delegate) { m_delegate = delegate; }

    int count() const { return int(m_items.size()); }
    const QList<DropFileItem *> &items() const { return m_items; }
    DropFileItem *itemAt(int index) const { return m_items.value(index); }

    // The grid takes the item and deletes it on removal. Cells slide to
    // their new places over kAnimationMs when animated and on screen.
    void insertItem(int index, DropFileItem *item, bool animated);
    void removeItem(int index, bool animated);
    void moveItem(int from, int to, bool animated);
    // Puts every cell where it belongs now, ending any slide.
    void layOutNow();

    int columnCount() const;
    QRect cellRect(int index) const;
    // Height of count cells laid out: insets and rows, 0 for none.
    int contentHeight() const;
    // The cell under pos, or -1.
    int itemIndexAt(const QPoint &pos) const;
    // Where a drop at pos would insert: 0 to count().
    int dropIndexAt(const QPoint &pos) const;

    QList<int> selectionIndexes() const;
    void setSelectionIndexes(const QList<int> &indexes);

    // A drag from anywhere is over the grid.
    bool isDragHovering() const { return m_dragHovering; }
    // Where the drop indicator stands, or -1 while there is none.
    int dropIndicatorIndex() const { return m_dropIndex; }

Q_SIGNALS:
    void selectionChanged();
    void dragHoveringChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void changed(bool animated);
    void layOut();
    void startDrag();
    void clearPress();
    void setDragHovering(bool hovering);
    void setDropIndex(int index, const QPoint &pos);
    void autoScroll(const QPoint &pos);
    bool updateDrop(QDropEvent *event);

    FileGridDelegate *m_delegate = nullptr;
    QList<DropFileItem *> m_items;
    bool m_layoutPending = false;
    bool m_layoutAnimated = false;
    QPointer<QVariantAnimation> m_slide;

    QPointer<DropFileItem> m_pressed;
    QPoint m_pressPos;
    Qt::KeyboardModifiers m_pressModifiers;
    QPointer<DropFileItem> m_anchor;

    bool m_dragHovering = false;
    int m_dropIndex = -1;
    QRect m_dropIndicator;
};

} // namespace lumadeck
