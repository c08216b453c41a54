/*
 * Paints theme previews for the Theme pane's list. paintThemePreview draws one theme's material,
 * name, detail and round button into a rectangle. ThemeCellDelegate uses it for theme rows and
 * draws group rows as small titles, reading everything through ThemeListModel's roles.
 */
#include "app/preferences/ThemeCellView.h"

#include "app/preferences/ThemeListModel.h"
#include "panel/PanelMaterial.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace lumadeck {

namespace {
// Inset of the text from the row's left edge, and the gap between the text and the button or the
// right edge.
constexpr int kMargin = 10;
constexpr int kButtonSize = 18;
} // namespace

void paintThemePreview(QPainter &painter, const QRect &rect, const Theme &theme, const QString &detail, bool selected,
                       bool overBackdrop, bool drawButton)
{
    // Saved here and restored at the end, so the pen, brush, font and render hints set below do
    // not leak into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The material colour goes down first. With vibrancy off, the stored panel colour is painted
    // over it, so the material only shows through a translucent panel colour.
    painter.fillRect(rect, panel::materialColor(theme.material(), overBackdrop));
    if (!theme.enableVibrancy())
        painter.fillRect(rect, theme.storedPanelColor().toQColor());

    QRect text = rect.adjusted(kMargin, 0, -kMargin, 0);
    // The button hugs the right edge and the text area ends kMargin before it. For example, a rect
    // spanning x 0 to 199 gives a button from 171 to 189 and a text right edge of 161.
    if (drawButton) {
        const QRectF button(rect.right() - kMargin - kButtonSize, rect.center().y() - kButtonSize / 2.0 + 0.5,
                            kButtonSize, kButtonSize);
        QPainterPath circle;
        // The ellipse is inset one pixel on each side so the 1.5-wide pen stays within the button
        // square.
        circle.addEllipse(button.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(theme.controlColor().toQColor(), 1.5));
        painter.setBrush(selected ? QBrush(theme.controlColor().toQColor()) : QBrush(Qt::NoBrush));
        painter.drawPath(circle);
        text.setRight(int(button.left()) - kMargin);
    }

    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(theme.resolvedLabelColor().toQColor());
    const QFontMetrics metrics(font);
    // The name is elided to the text width less one line height. A 152-pixel text area with a
    // 16-pixel line allows 136 pixels before an ellipsis.
    const QString name = metrics.elidedText(theme.name(), Qt::ElideRight, text.width() - metrics.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!detail.isEmpty()) {
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(theme.resolvedSecondaryLabelColor().toQColor());
        QRect rest = text;
        // The detail starts 4 pixels after the elided name, in normal weight, and is elided to
        // whatever width remains.
        rest.setLeft(text.left() + metrics.horizontalAdvance(name) + 4);
        painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(detail, Qt::ElideRight, rest.width()));
    }
    painter.restore();
}

void ThemeCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Group rows carry only a title: bold, at 90% of the view font, in the disabled text colour,
    // on the row's bottom edge.
    if (index.data(ThemeListModel::GroupRole).toBool()) {
        painter->save();
        QFont font = option.font;
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::WindowText));
        painter->drawText(option.rect.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    // The model hands the theme over as a raw pointer in ThemeRole; a null pointer paints nothing.
    const auto *theme = static_cast<const Theme *>(index.data(ThemeListModel::ThemeRole).value<void *>());
    if (!theme)
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect cell = option.rect.adjusted(2, 1, -2, -1);
    // Edited themes get "*" as their detail, and the material colour is asked for without a
    // backdrop.
    paintThemePreview(*painter, cell, *theme,
                      index.data(ThemeListModel::EditedRole).toBool() ? QStringLiteral("*") : QString(), selected,
                      false);
    // Selection draws a 2-pixel highlight outline and focus alone a 1-pixel one, inside the cell.
    if (selected || option.state.testFlag(QStyle::State_HasFocus)) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), selected ? 2 : 1));
        painter->drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

QSize ThemeCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool group = index.data(ThemeListModel::GroupRole).toBool();
    return QSize(option.rect.width(), group ? kGroupRowHeight : kThemeRowHeight);
}

} // namespace lumadeck
