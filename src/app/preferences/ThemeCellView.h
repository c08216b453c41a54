#pragma once

#include "themes/Theme.h"

#include <QStyledItemDelegate>

class QPainter;

namespace lumadeck {

// How a theme previews itself in a list: its material (translucent over a
// backdrop when asked), its panel colour while vibrancy is off, its name in
// its label colour, a detail in its secondary label colour, and a round
// button in its control colour, filled when selected.
void paintThemePreview(QPainter &painter, const QRect &rect, const Theme &theme, const QString &detail, bool selected,
                       bool overBackdrop, bool drawButton = true);

// Draws the Theme pane's rows: 20-point group rows with their title,
// 40-point theme rows with the preview.
class ThemeCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeCellDelegate)

public:
    static constexpr int kGroupRowHeight = 20;
    static constexpr int kThemeRowHeight = 40;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace lumadeck
