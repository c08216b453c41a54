#pragma once

#include "shelf/DropFile.h"
#include "shelf/FileContainerView.h"

#include <QObject>
#include <QPointer>

class QLabel;

namespace lumadeck {

// One cell of the shelf grid: the file's icon above its name, on a
// FileContainerView that shows the selection. For screen readers the cell
// is a list item named by the file name, with the full path as its
// description. The name is drawn in the theme's control colour.
class DropFileItem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropFileItem)

public:
    static constexpr int kIconSize = 36;

    // The item owns its view; the grid that shows it only places it.
    explicit DropFileItem(const DropFilePtr &file, QObject *parent = nullptr);
    ~DropFileItem() override;

    // The file this cell shows (its represented object).
    const DropFilePtr &file() const { return m_file; }
    FileContainerView *view() const { return m_view; }
    QLabel *imageView() const { return m_imageView; }
    QLabel *textField() const { return m_textField; }

    FileContainerView::HighlightState highlightState() const;
    void setHighlightState(FileContainerView::HighlightState state);
    bool isSelected() const;
    void setSelected(bool selected);

    void themeUpdate();

private:
    DropFilePtr m_file;
    QPointer<FileContainerView> m_view;
    QLabel *m_imageView;
    QLabel *m_textField;
};

} // namespace lumadeck
