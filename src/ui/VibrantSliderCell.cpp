/*
 * Paints the slider's track in two rounded parts that meet at the knob's centre, and the knob as
 * an oval with a drop shadow and a dark rim. Each shadow is a stack of translucent ellipses
 * growing outward, and their overlaps darken toward the oval.
 */
#include "ui/VibrantSliderCell.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lumadeck {

namespace {

constexpr qreal kTrackHeight = 3.0;
constexpr qreal kTrackCorner = 2.0;

// A blurred shadow of an oval: the oval spread over the blur radius in
// layers whose alphas add up to the shadow's alpha.
void drawShadow(QPainter &painter, const QRectF &oval, QPointF offset, qreal blur, qreal alpha)
{
    // Blur 2 gives 4 layers of alpha 0.05 each, at spreads of 0.5, 1, 1.5 and 2.
    const int layers = std::max(1, int(blur * 2));
    QColor shade(Qt::black);
    shade.setAlphaF(float(alpha / layers));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    for (int i = 0; i < layers; ++i) {
        const qreal spread = blur * (i + 1) / layers;
        painter.drawEllipse(oval.translated(offset).adjusted(-spread, -spread, spread, spread));
    }
}

void fillRounded(QPainter &painter, const QRectF &rect, const Color &color)
{
    // Empty or inverted parts are not drawn.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, kTrackCorner, kTrackCorner);
    painter.fillPath(path, color.toQColor());
}

} // namespace

QRectF VibrantSliderCell::onPart(const QRectF &bar, const QRectF &knob) const
{
    const qreal middle = knob.x() + knob.width() * 0.5;
    const qreal r = m_knobRadius * 0.5;
    // Starts half a knob radius in from the bar's start and, when the bar starts at 0, reaches the
    // knob's centre. The y offset of 1 centres the 3 px track in the 5 px bar that VibrantSlider
    // passes.
    return {bar.x() + r, bar.y() + 1, middle - r, kTrackHeight};
}

QRectF VibrantSliderCell::offPart(const QRectF &bar, const QRectF &knob) const
{
    const qreal middle = knob.x() + knob.width() * 0.5;
    return {middle, bar.y() + 1, bar.width() - middle, kTrackHeight};
}

QRectF VibrantSliderCell::knobOval(const QRectF &knob) const
{
    const qreal inset = m_knobRadius * 0.5;
    // Shrinks the knob by m_knobRadius in each direction, half on each side.
    return {knob.x() + inset, knob.y() + inset, knob.width() - m_knobRadius, knob.height() - m_knobRadius};
}

void VibrantSliderCell::drawBarInside(QPainter &painter, const QRectF &bar, const QRectF &knob) const
{
    // save() and restore() keep the antialiasing hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, onPart(bar, knob), m_onColor);
    fillRounded(painter, offPart(bar, knob), m_offColor);
    painter.restore();
}

void VibrantSliderCell::drawKnob(QPainter &painter, const QRectF &knob) const
{
    const QRectF oval = knobOval(knob);
    if (oval.width() <= 0 || oval.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow below the knob, then a thin dark rim around it.
    drawShadow(painter, oval, QPointF(0, 2), 2, 0.2);
    // The pen is still NoPen from drawShadow(), so the knob has no outline.
    painter.setBrush(m_knobColor.toQColor());
    painter.drawEllipse(oval);
    // The second fill covers the inside of this tight shadow, so only its edge around the oval
    // shows.
    drawShadow(painter, oval, QPointF(0, 0), 1, 0.7);
    painter.setBrush(m_knobColor.toQColor());
    painter.drawEllipse(oval);
    painter.restore();
}

} // namespace lumadeck
