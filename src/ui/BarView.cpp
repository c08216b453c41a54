/*
 * A plain widget that paints an antialiased rounded rectangle in its background colour; each
 * setter only stores its value and schedules a repaint.
 */
#include "ui/BarView.h"

#include <QPainter>
#include <QPainterPath>

namespace lumadeck {

BarView::BarView(QWidget *parent)
    : QWidget(parent)
{}

void BarView::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    update();
}

// Repaints even though this colour is not drawn here.
void BarView::setColor(const Color &color)
{
    m_color = color;
    update();
}

void BarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, m_backgroundColor.toQColor());
}

} // namespace lumadeck
