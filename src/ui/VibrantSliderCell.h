#pragma once

#include "core/Color.h"

#include <QRectF>

class QPainter;

namespace lumadeck {

// The flat look of the panel's sliders: a 3-pixel track, filled in the "on"
// colour left of the knob's centre and the "off" colour right of it, and a
// round knob inset by half the knob radius, with a soft drop shadow and a
// dark rim.
class VibrantSliderCell final
{
public:
    double knobRadius() const { return m_knobRadius; }
    void setKnobRadius(double radius) { m_knobRadius = radius; }
    Color offColor() const { return m_offColor; }
    void setOffColor(const Color &color) { m_offColor = color; }
    Color onColor() const { return m_onColor; }
    void setOnColor(const Color &color) { m_onColor = color; }
    Color knobColor() const { return m_knobColor; }
    void setKnobColor(const Color &color) { m_knobColor = color; }

    // The two parts of the track drawn in bar for a knob at knob.
    QRectF onPart(const QRectF &bar, const QRectF &knob) const;
    QRectF offPart(const QRectF &bar, const QRectF &knob) const;
    // The circle drawn inside the knob rectangle.
    QRectF knobOval(const QRectF &knob) const;

    void drawBarInside(QPainter &painter, const QRectF &bar, const QRectF &knob) const;
    void drawKnob(QPainter &painter, const QRectF &knob) const;

private:
    double m_knobRadius = 8.0;
    Color m_offColor = Color::blackColor();
    Color m_onColor = Color::whiteColor();
    Color m_knobColor = Color::whiteColor();
};

} // namespace lumadeck
