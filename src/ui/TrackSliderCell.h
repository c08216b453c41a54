#pragma once

#include "core/Color.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace lumadeck {

// The look of the track position slider: the elapsed time at the left end,
// "-" and the remaining time at the right end, a thin bar between them and
// the knob as a short vertical line. Room for the texts is kept at both ends
// of the bar, sized for the longest text the current maximum can produce.
class TrackSliderCell final
{
public:
    static constexpr int kFontPixelSize = 10;
    static constexpr qreal kKnobWidth = 2.0;
    static constexpr qreal kKnobHeight = 14.0;

    TrackSliderCell();

    // "0:07" under a minute, "03:07" under an hour, "01:03:07" from an
    // hour; fractions are cut off. Negative and non-finite values read as 0.
    static QString stringFromSeconds(double seconds);
    static QString remainingString(double value, double maximum);

    QFont font() const { return m_font; }
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color) { m_textColor = color; }
    qreal barHeight() const { return m_barHeight; }
    qreal textMargin() const { return m_textMargin; }
    Color barColor() const { return m_barColor; }
    void setBarColor(const Color &color) { m_barColor = color; }
    Color knobColor() const { return m_knobColor; }
    void setKnobColor(const Color &color) { m_knobColor = color; }

    // Size of the widest text the maximum allows ("-" and a 9 for every
    // character of its time text).
    QSizeF maxStringSize() const { return m_maxStringSize; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double maximum);

    // The strip the bar runs along inside bounds, between the texts.
    QRectF barRect(const QRectF &bounds) const;
    // The knob's line for a value.
    QRectF knobRect(const QRectF &bounds, double value) const;
    // Where the two texts are drawn.
    QRectF elapsedRect(const QRectF &bounds) const;
    QRectF remainingRect(const QRectF &bounds) const;
    // The value under x (clamped to the range).
    double valueAt(const QRectF &bounds, qreal x) const;

    void drawBarInside(QPainter &painter, const QRectF &bar, const QColor &color) const;
    void drawKnob(QPainter &painter, const QRectF &knob) const;
    void drawTexts(QPainter &painter, const QRectF &bounds, double value) const;

private:
    QFont m_font;
    Color m_textColor = Color::labelColor();
    qreal m_barHeight = 3.0;
    qreal m_textMargin = 2.0;
    QSizeF m_maxStringSize;
    double m_maxValue = 0.0;
    Color m_barColor = Color::blackColor();
    Color m_knobColor = Color::whiteColor();
};

} // namespace lumadeck
