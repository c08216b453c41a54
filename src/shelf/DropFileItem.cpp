/*
 * Builds one shelf cell: a FileContainerView holding an icon label and a name label. Both labels
 * let mouse events pass, so the grid receives the clicks. Icons become pixmaps through a
 * process-wide cache, so files of one type share one pixmap. Highlight and selection calls go
 * straight to the view, and themeUpdate recolours the name.
 */
#include "shelf/DropFileItem.h"

#include "shelf/FileGridView.h"
#include "themes/ThemeManager.h"
#include "ui/LabelColor.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QStyle>

namespace lumadeck {

namespace {

// The icon drawn at the cell's size, made once per icon: a drop of many
// files of few types draws few pixmaps.
QPixmap iconPixmap(const DropFile &file, qreal ratio)
{
    // Keyed by the icon's cache key and the device pixel ratio; entries are never removed.
    static QHash<QPair<qint64, qreal>, QPixmap> pixmaps;
    static QIcon fileIcon;
    static QIcon folderIcon;
    QIcon icon = file.icon();
    if (icon.isNull()) {
        // No icon theme answered: the style's own file and folder icons.
        const bool folder = file.fileType() == u"inode/directory";
        // Each fallback icon is fetched from the style once, on first need, and kept for all later
        // cells.
        QIcon &fallback = folder ? folderIcon : fileIcon;
        if (fallback.isNull())
            fallback = QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        icon = fallback;
    }
    const QPair<qint64, qreal> key(icon.cacheKey(), ratio);
    const auto found = pixmaps.constFind(key);
    if (found != pixmaps.cend())
        return *found;
    const int size = DropFileItem::kIconSize;
    return *pixmaps.insert(key, icon.pixmap(QSize(size, size), ratio));
}

} // namespace

DropFileItem::DropFileItem(const DropFilePtr &file, QObject *parent)
    : QObject(parent)
    , m_file(file)
    , m_view(new FileContainerView)
    , m_imageView(new QLabel(m_view))
    , m_textField(new QLabel(m_view))
{
    const int size = FileGridView::kItemSize;
    m_view->setObjectName(QStringLiteral("DropFileItem"));
    m_view->resize(size, size);
    m_view->setAccessibleName(file->filename());
    m_view->setAccessibleDescription(file->path());
    m_view->setToolTip(file->path());

    // The view speaks for the cell; its parts are drawn only.
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon is centred horizontally, 4 px below the top.
    m_imageView->setGeometry((size - kIconSize) / 2, 4, kIconSize, kIconSize);
    m_imageView->setAlignment(Qt::AlignCenter);
    // Without a QApplication the pixmap is made at ratio 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    m_imageView->setPixmap(iconPixmap(*file, ratio));

    m_textField->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_textField->font();
    font.setPixelSize(10);
    m_textField->setFont(font);
    // The name starts 1 px below the icon, with a 2 px margin on each side; e.g. a 36 px icon puts
    // its top at 41.
    m_textField->setGeometry(2, 4 + kIconSize + 1, size - 4, size - kIconSize - 6);
    m_textField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Long names lose their middle to an ellipsis, keeping the start and the extension visible.
    m_textField->setText(m_textField->fontMetrics().elidedText(file->filename(), Qt::ElideMiddle, size - 4));

    themeUpdate();
}

DropFileItem::~DropFileItem()
{
    // m_view is a QPointer: if the view was destroyed with its parent first, this deletes nothing.
    delete m_view;
}

FileContainerView::HighlightState DropFileItem::highlightState() const
{
    return m_view->highlightState();
}

void DropFileItem::setHighlightState(FileContainerView::HighlightState state)
{
    m_view->setHighlightState(state);
}

bool DropFileItem::isSelected() const
{
    return m_view->isSelected();
}

void DropFileItem::setSelected(bool selected)
{
    m_view->setSelected(selected);
}

void DropFileItem::themeUpdate()
{
    setLabelTextColor(m_textField, ThemeManager::shared()->theme()->controlColor());
    m_view->update();
}

} // namespace lumadeck
