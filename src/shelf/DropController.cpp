/*
 * Drives the file shelf. A FilesCollection holds the files, and a FileGridView inside a scroll
 * area shows one DropFileItem per file; this class is the grid's delegate for drags, drops and
 * double-clicks. Changes to the collection from elsewhere reach the grid through filesChanged.
 * acceptDrop switches that path off and updates both the collection and the grid itself. Each
 * change ends in resize, which asks the panel (or the local height constraint when no panel is
 * set) for the new height and fades the empty-shelf hint. The drag state combines the positions
 * handed over when an own drag starts with the grid's hover flag, and is announced through
 * dragInProgressChanged.
 */
#include "shelf/DropController.h"

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "shelf/DropFileItem.h"
#include "shelf/ShelfAccessibility.h"
#include "shelf/ShelfPasteboard.h"
#include "themes/ThemeManager.h"
#include "ui/LabelColor.h"
#include "ui/LayoutConstraint.h"
#include "ui/PaneResizing.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

Q_LOGGING_CATEGORY(lcShelf, "lumadeck.shelf")

namespace lumadeck {

namespace {
// Width of the overlay scroll bar drawn over the grid's right edge in place of the scroll area's
// own bar, which stays hidden.
constexpr int kScrollBarWidth = 8;
}

DropController::DropController(QObject *parent)
    : QObject(parent)
    , m_fileCollection(new FilesCollection(this))
{
    installShelfAccessibility();
    buildView();
    connect(m_fileCollection, &FilesCollection::filesChanged, this, &DropController::filesChanged);
    // The hover flag can change while the dragged positions stay the same. Passing the stored list
    // back through the setter recomputes isDragInProgress, and it emits only when the value flips.
    connect(m_collectionView, &FileGridView::dragHoveringChanged, this,
            [this] { setIndexesBeingDragged(m_indexPathsOfItemsBeingDragged); });
    observeThemeUpdate(this, [this] { themeUpdate(); });
    // Colours the label and items for the theme in use at construction.
    themeUpdate();
}

DropController::~DropController()
{
    // m_view is a QPointer, so when the widget is already gone there is nothing to release.
    if (!m_view)
        return;
    // A view placed in another widget is owned by that widget and may outlive the controller, so
    // the grid only loses its delegate pointer to this object. An unparented view is owned here
    // and deleted.
    if (m_view->parent())
        m_collectionView->setDelegate(nullptr);
    else
        delete m_view;
}

int DropController::heightForFileCount(int count)
{
    // Rounds up to whole rows of kColumns and treats a negative count as zero; e.g. 7 files make
    // (7 + 2) / 3 = 3 rows.
    const int rows = (std::max(0, count) + kColumns - 1) / kColumns;
    // Rows beyond kMaxRows scroll instead of growing the pane. With no files this gives 5, which
    // the next line raises to kEmptyHeight.
    const int height = std::min(rows, kMaxRows) * kRowHeight + 5;
    return std::max(height, kEmptyHeight);
}

void DropController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("DropController"));
    m_view->setFixedWidth(kPaneWidth);
    // Height constraint that resize() changes directly when no panel is set.
    m_height = LayoutConstraint::fix(m_view, LayoutConstraint::Attribute::Height, kEmptyHeight);
    // The scroll area, the hint label and the scroll bar all share cell (0, 0), so they lie on top
    // of one another.
    auto *layout = new QGridLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);

    m_scrollArea = new QScrollArea(m_view);
    m_scrollArea->setObjectName(QStringLiteral("shelfScrollView"));
    m_scrollArea->setAccessibleName(tr("File shelf"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The grid keeps the whole pane width; a thin bar over its right inset
    // shows the position while there are more rows than fit.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid can grow to its own minimum height, which FileGridView sets from its content, so
    // the area scrolls once that exceeds the pane.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_collectionView = new FileGridView;
    m_collectionView->setAccessibleName(QStringLiteral("Shelf"));
    m_collectionView->setDelegate(this);
    // As wide as the pane whether or not it is laid out yet.
    m_collectionView->setFixedWidth(kPaneWidth);
    m_scrollArea->setWidget(m_collectionView);
    m_collectionView->setAutoFillBackground(false);
    QScrollBar *areaBar = m_scrollArea->verticalScrollBar();
    // Wheel and arrow steps move a quarter of an item; the grid's drag auto-scroll also moves by
    // this step.
    areaBar->setSingleStep(FileGridView::kItemSize / 4);
    layout->addWidget(m_scrollArea, 0, 0);

    m_textField = new QLabel(tr("Drop files here"), m_view);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setAlignment(Qt::AlignCenter);
    // Drags and clicks go through to the grid below.
    m_textField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hintEffect = new QGraphicsOpacityEffect(m_textField);
    m_hintEffect->setOpacity(m_hintOpacity);
    m_textField->setGraphicsEffect(m_hintEffect);
    layout->addWidget(m_textField, 0, 0);

    m_scrollBar = new QScrollBar(Qt::Vertical, m_view);
    m_scrollBar->setObjectName(QStringLiteral("shelfScrollBar"));
    m_scrollBar->setAccessibleName(tr("Scroll shelf"));
    m_scrollBar->setFixedWidth(kScrollBarWidth);
    m_scrollBar->hide();
    layout->addWidget(m_scrollBar, 0, 0, Qt::AlignRight);
    // The visible bar mirrors the hidden one: same range, a page of one viewport height, and shown
    // only while there is something to scroll.
    connect(areaBar, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        m_scrollBar->setRange(minimum, maximum);
        m_scrollBar->setPageStep(m_scrollArea->viewport()->height());
        m_scrollBar->setVisible(maximum > minimum);
    });
    // Values are forwarded both ways. setValue emits nothing when the value is unchanged, so the
    // pair does not loop.
    connect(areaBar, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, areaBar, &QScrollBar::setValue);
}

DropFileItem *DropController::makeItem(const DropFilePtr &file)
{
    return new DropFileItem(file);
}

void DropController::filesChanged(FilesCollection::Change change, int index)
{
    // A drop has already put the grid in order.
    if (m_autoUpdateResponseSuspended)
        return;
    // Any change other than an insertion is handled as a removal at that index.
    if (change == FilesCollection::Change::Insertion)
        m_collectionView->insertItem(index, makeItem(m_fileCollection->fileAt(index)), true);
    else
        m_collectionView->removeItem(index, true);
    resize();
}

void DropController::resize()
{
    const int height = heightForFileCount(m_fileCollection->count());
    // The hint shows only while the pane is at its empty height, which is the case with no files.
    fadeHint(height <= kEmptyHeight ? 1.0 : 0.0);
    if (height == m_requestedHeight)
        return;
    m_requestedHeight = height;
    // With a panel the resize goes through it; otherwise the view's own height constraint changes.
    if (m_panel)
        m_panel->resizeView(m_view, height, {});
    else
        m_height->setConstant(height);
}

void DropController::fadeHint(double opacity)
{
    // Only the target is compared, so repeating a request while a fade runs does not start a
    // second animation.
    if (m_hintOpacity == opacity)
        return;
    m_hintOpacity = opacity;
    // A hidden view shows no fade, so the effect jumps straight to the value.
    if (!m_view->isVisible()) {
        m_hintEffect->setOpacity(opacity);
        return;
    }
    // Animates from the effect's current opacity. The animation is a child of the effect and
    // deletes itself when it stops.
    auto *fade = new QPropertyAnimation(m_hintEffect, "opacity", m_hintEffect);
    fade->setEndValue(opacity);
    fade->setDuration(kHintFadeMs);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DropController::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    setLabelTextColor(m_textField, theme->controlColor());
    // Each cell recolours its name. The grid is repainted because its drop bar uses the theme's
    // active colour.
    for (DropFileItem *item : m_collectionView->items())
        item->themeUpdate();
    m_collectionView->update();
}

bool DropController::isDragInProgress() const
{
    return !m_indexPathsOfItemsBeingDragged.isEmpty() || m_collectionView->isDragHovering();
}

void DropController::setIndexesBeingDragged(const QList<int> &indexes)
{
    m_indexPathsOfItemsBeingDragged = indexes;
    const bool inProgress = isDragInProgress();
    if (inProgress == m_dragInProgress)
        return;
    m_dragInProgress = inProgress;
    Q_EMIT dragInProgressChanged(inProgress);
}

Qt::DropAction DropController::validateDrop(const QMimeData *data, Qt::DropActions offered, int index)
{
    Q_UNUSED(index)
    if (!m_indexPathsOfItemsBeingDragged.isEmpty())
        return offered.testFlag(Qt::MoveAction) ? Qt::MoveAction : Qt::IgnoreAction;
    // Outside drags must carry file URLs.
    if (!data || !(data->hasFormat(shelfpasteboard::kUriList) || data->hasUrls()))
        return Qt::IgnoreAction;
    // The files stay where they are: a copy, or a link where the source
    // offers no copy. A move would tell some sources to delete their data.
    if (offered.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

bool DropController::acceptDrop(const QMimeData *data, int index)
{
    qCDebug(lcShelf) << "Drop accept";
    // Suspended so the collection's change signals do not edit the grid a second time; the grid is
    // updated step by step below.
    m_autoUpdateResponseSuspended = true;
    // Clamped so the index cannot point past the end.
    int target = std::clamp(index, 0, m_fileCollection->count());
    bool accepted = false;
    if (m_indexPathsOfItemsBeingDragged.isEmpty()) {
        // Every new file goes in at the same place, so several dropped
        // together end up in reverse order.
        for (const QUrl &url : shelfpasteboard::fileUrls(data)) {
            // A URL already on the shelf is skipped, so a drop made only of known files returns
            // false.
            if (m_fileCollection->fileForURL(url))
                continue;
            const auto file = std::make_shared<const DropFile>(url);
            // E.g. a and b dropped at 2: a goes to 2, then b goes to 2 and pushes a to 3.
            m_fileCollection->insertFile(file, target);
            m_collectionView->insertItem(target, makeItem(file), true);
            accepted = true;
        }
    } else {
        // Reorder in two walks over the dragged positions as they were when
        // the drag started. Up, from the first: each one at or behind the
        // drop position comes forward to it, the position moving on by one
        // each time. Down, from the last: each one before the drop position
        // goes back to just before it, that place moving back by one each
        // time. The dragged files end up together, in their old order.
        QList<int> dragged = m_indexPathsOfItemsBeingDragged;
        // Both walks rely on ascending order.
        std::sort(dragged.begin(), dragged.end());
        // E.g. [A,B,C,D,E] with A and D dragged to 2: D moves from 3 to 2, giving [A,B,D,C,E]. The
        // second walk starts at 1 and moves A from 0 to 1, giving [B,A,D,C,E].
        for (int from : std::as_const(dragged)) {
            if (from >= target) {
                m_fileCollection->moveFile(from, target);
                m_collectionView->moveItem(from, target, true);
                ++target;
            }
        }
        // Moves in the first walk only touch positions at or after the drop position, so the
        // positions before it are still the original ones here.
        target = std::clamp(index, 0, m_fileCollection->count()) - 1;
        for (auto it = dragged.crbegin(); it != dragged.crend(); ++it) {
            if (*it <= target) {
                m_fileCollection->moveFile(*it, target);
                m_collectionView->moveItem(*it, target, true);
                --target;
            }
        }
        // A reorder counts as accepted even when nothing moved.
        accepted = true;
    }
    m_autoUpdateResponseSuspended = false;
    // Needed here because filesChanged, which normally calls it, returned early throughout.
    resize();
    return accepted;
}

QMimeData *DropController::pasteboardWriter(const QList<int> &indexes)
{
    QList<QUrl> urls;
    for (int index : indexes) {
        // Positions that no longer hold a file are left out.
        if (const DropFilePtr file = m_fileCollection->fileAt(index))
            urls.append(file->url());
    }
    return new FileDragData(urls);
}

void DropController::draggingSessionWillBegin(const QList<int> &indexes)
{
    setIndexesBeingDragged(indexes);
}

void DropController::draggingSessionEnded(const QPoint &globalPoint, Qt::DropAction operation)
{
    const QRect panelFrame = m_view->window()->frameGeometry();
    // Only a move that ended outside the panel's window takes files off the shelf. A move inside
    // it was a reorder already done by acceptDrop, and a copy or link leaves the files where they
    // are.
    if (operation == Qt::MoveAction && !panelFrame.contains(globalPoint)) {
        // Files are collected first and removed by identity, since removing by position would
        // shift the later positions.
        QList<DropFilePtr> moved;
        for (int index : std::as_const(m_indexPathsOfItemsBeingDragged)) {
            if (const DropFilePtr file = m_fileCollection->fileAt(index))
                moved.append(file);
        }
        for (const DropFilePtr &file : std::as_const(moved))
            m_fileCollection->removeFile(file);
        resize();
    }
    // Clearing the positions ends the own drag, which can emit dragInProgressChanged(false).
    setIndexesBeingDragged({});
}

void DropController::openFile(int index)
{
    const DropFilePtr file = m_fileCollection->fileAt(index);
    if (!file)
        return;
    // The shelf does not follow files around: one moved or deleted since
    // it was dropped is only noticed now.
    if (!QFileInfo::exists(file->path())) {
        // Names the file and the folder it was in when it was dropped.
        Alerts::showWithTitle(tr("Error"),
                              tr("\"%1\" is no longer at %2. It was moved, renamed or deleted after it was put on "
                                 "the shelf.")
                                  .arg(file->filename(), QFileInfo(file->path()).path()),
                              AlertStyle::Critical);
        return;
    }
    // A failure to open, e.g. with no handler for the type, gets its own message.
    if (!QDesktopServices::openUrl(file->url()))
        Alerts::showWithTitle(tr("Error"), tr("No application could open \"%1\".").arg(file->filename()),
                              AlertStyle::Critical);
}

} // namespace lumadeck
