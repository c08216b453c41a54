#pragma once

#include "shelf/FileGridView.h"
#include "shelf/FilesCollection.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QScrollBar;

namespace lumadeck {

class DropFileItem;
class LayoutConstraint;
class PaneResizing;

// The file shelf of the Controls page: files dropped on it from other
// programs are shown as a grid of icons, can be put in another order by
// dragging them inside the grid, open in their default application on a
// double-click and leave the shelf when they are moved out of the panel
// (a copy leaves them on it). The files stay where they are on disk;
// nothing is copied, moved, watched or kept across launches.
//
// Height: kEmptyHeight with no files, with the hint label shown; else
// min(rows, kMaxRows) x kRowHeight + 5 for rows of three (70, 135, 200,
// 265), the grid scrolling beyond four rows. Height changes go through the
// panel (PaneResizing).
//
// While a drag that started on the shelf runs, or any drag is over it,
// isDragInProgress() is true: the panel stays open for it.
//
// For screen readers the grid is a list named "Shelf" whose items are
// named by file name, with the full path as description.
class DropController final : public QObject, public FileGridDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropController)

public:
    static constexpr int kPaneWidth = 270;
    static constexpr int kEmptyHeight = 36;
    static constexpr int kRowHeight = FileGridView::kItemSize + FileGridView::kLineSpacing;
    static constexpr int kMaxRows = 4;
    static constexpr int kColumns = 3;
    static constexpr int kHintFadeMs = 250;

    explicit DropController(QObject *parent = nullptr);
    ~DropController() override;

    // The pane's height for that many files.
    static int heightForFileCount(int count);

    QWidget *view() const { return m_view; }
    FileGridView *collectionView() const { return m_collectionView; }
    QLabel *textField() const { return m_textField; }
    FilesCollection *fileCollection() const { return m_fileCollection; }
    DropFileItem *itemAt(int index) const { return m_collectionView->itemAt(index); }

    void setPanel(PaneResizing *panel) { m_panel = panel; }

    // The height asked for last, and the opacity the hint label goes to.
    int requestedHeight() const { return m_requestedHeight; }
    double hintOpacity() const { return m_hintOpacity; }
    // Recomputes the height from the number of files.
    void resize();

    void themeUpdate();

    bool autoUpdateResponseSuspended() const { return m_autoUpdateResponseSuspended; }
    // Positions of the items of a drag that started here, as they were when
    // it started; empty when none runs.
    QList<int> indexPathsOfItemsBeingDragged() const { return m_indexPathsOfItemsBeingDragged; }
    bool isDragInProgress() const;

    // Opens the file with the desktop's default application, or says why not.
    void openFile(int index);

    // FileGridDelegate
    Qt::DropAction validateDrop(const QMimeData *data, Qt::DropActions offered, int index) override;
    bool acceptDrop(const QMimeData *data, int index) override;
    QMimeData *pasteboardWriter(const QList<int> &indexes) override;
    void draggingSessionWillBegin(const QList<int> &indexes) override;
    void draggingSessionEnded(const QPoint &globalPoint, Qt::DropAction operation) override;
    void itemDoubleClicked(int index) override { openFile(index); }

Q_SIGNALS:
    // isDragInProgress() changed.
    void dragInProgressChanged(bool inProgress);

private:
    void buildView();
    DropFileItem *makeItem(const DropFilePtr &file);
    void filesChanged(FilesCollection::Change change, int index);
    void setIndexesBeingDragged(const QList<int> &indexes);
    void fadeHint(double opacity);

    FilesCollection *m_fileCollection;
    QPointer<QWidget> m_view;
    QScrollArea *m_scrollArea = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    FileGridView *m_collectionView = nullptr;
    QLabel *m_textField = nullptr;
    QGraphicsOpacityEffect *m_hintEffect = nullptr;
    LayoutConstraint *m_height = nullptr;
    PaneResizing *m_panel = nullptr;
    int m_requestedHeight = kEmptyHeight;
    double m_hintOpacity = 1.0;
    bool m_autoUpdateResponseSuspended = false;
    QList<int> m_indexPathsOfItemsBeingDragged;
    bool m_dragInProgress = false;
};

} // namespace lumadeck
