/*
 * Paints a shelf cell's rounded background from two pieces of state: a transient highlight set
 * while the pointer works on the cell, and the lasting selection. Each setter repaints only when
 * its value changes.
 */
#include "shelf/FileContainerView.h"

#include "themes/ThemeManager.h"

#include <QPainter>

namespace lumadeck {

FileContainerView::FileContainerView(QWidget *parent)
    : QWidget(parent)
{
    // Qt does not fill the background, so only the rounded rectangle is drawn and unselected cells
    // stay see-through.
    setAttribute(Qt::WA_NoSystemBackground);
}

FileContainerView::~FileContainerView() = default;

void FileContainerView::setHighlightState(HighlightState state)
{
    if (m_highlightState == state)
        return;
    m_highlightState = state;
    update();
}

void FileContainerView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

Color FileContainerView::backgroundColor() const
{
    const Color active = ThemeManager::shared()->theme()->activeColor();
    // A transient highlight overrides the selection; only None falls back to it.
    switch (m_highlightState) {
    case HighlightState::ForSelection: return active.withAlpha(kSelectionAlpha);
    case HighlightState::ForDeselection: return Color::clearColor();
    case HighlightState::AsDropTarget: return active.withAlpha(kDropTargetAlpha);
    case HighlightState::None: break;
    }
    return m_selected ? active.withAlpha(kSelectionAlpha) : Color::clearColor();
}

void FileContainerView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QColor color = backgroundColor().toQColor();
    // A clear colour needs no painting.
    if (color.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

} // namespace lumadeck
