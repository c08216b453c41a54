/*
 * Lays out and paints the position slider: the elapsed time on the left, the remaining time on the
 * right, a bar between them and a thin knob on the bar. setMaxValue() measures a text as wide as
 * the longest one the maximum allows. barRect() insets the bar on both sides by that width plus
 * the margin. knobRect(), valueAt() and the draw calls all derive from that bar, so they agree for
 * the same bounds.
 */
#include "ui/TrackSliderCell.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumadeck {

TrackSliderCell::TrackSliderCell()
{
    m_font.setPixelSize(kFontPixelSize);
    // Runs after the font size is set, so the first text size is measured in the right font.
    setMaxValue(0.0);
}

QString TrackSliderCell::stringFromSeconds(double seconds)
{
    // Anything past a million hours is shown as that much.
    constexpr double limit = 3600.0 * 1'000'000;
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // For example, 3727.9 s is cut to 3727, which is 1 h, 2 min and 7 s, giving "01:02:07".
    const auto s = qint64(std::min(seconds, limit));
    const qint64 hours = s / 3600;
    const qint64 minutes = (s / 60) % 60;
    const qint64 secs = s % 60;
    if (hours + minutes == 0)
        return QStringLiteral("0:%1").arg(secs, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

QString TrackSliderCell::remainingString(double value, double maximum)
{
    const double left = std::isfinite(value) && std::isfinite(maximum) ? maximum - value : 0.0;
    // A position past the end reads "-0:00".
    return QLatin1Char('-') + stringFromSeconds(std::max(0.0, left));
}

void TrackSliderCell::setMaxValue(double maximum)
{
    m_maxValue = std::isfinite(maximum) ? std::max(0.0, maximum) : 0.0;
    // A maximum of 3727 s gives "01:02:07", which has 8 characters, so the sample is "-" followed
    // by eight 9s.
    const QString sample = QLatin1Char('-') + QString(stringFromSeconds(m_maxValue).size(), QLatin1Char('9'));
    const QFontMetricsF metrics(m_font);
    m_maxStringSize = QSizeF(metrics.horizontalAdvance(sample), metrics.height());
}

QRectF TrackSliderCell::barRect(const QRectF &bounds) const
{
    const qreal inset = m_textMargin + m_maxStringSize.width();
    // The width never goes negative when the bounds are narrower than both texts.
    const qreal width = std::max<qreal>(0, bounds.width() - 2 * inset);
    return {bounds.x() + inset, bounds.center().y() - m_barHeight * 0.5, width, m_barHeight};
}

QRectF TrackSliderCell::knobRect(const QRectF &bounds, double value) const
{
    const QRectF bar = barRect(bounds);
    // A maximum of 0 puts the knob at the bar's left end; the knob is centred on its x.
    const double fraction = m_maxValue > 0 && std::isfinite(value) ? std::clamp(value / m_maxValue, 0.0, 1.0) : 0.0;
    const qreal x = bar.x() + bar.width() * fraction;
    return {x - kKnobWidth * 0.5, bar.center().y() - kKnobHeight * 0.5, kKnobWidth, kKnobHeight};
}

QRectF TrackSliderCell::elapsedRect(const QRectF &bounds) const
{
    return {bounds.x(), bounds.y(), m_maxStringSize.width(), bounds.height()};
}

QRectF TrackSliderCell::remainingRect(const QRectF &bounds) const
{
    return {bounds.right() - m_maxStringSize.width(), bounds.y(), m_maxStringSize.width(), bounds.height()};
}

double TrackSliderCell::valueAt(const QRectF &bounds, qreal x) const
{
    const QRectF bar = barRect(bounds);
    // A bar squeezed to nothing maps every x to 0 rather than dividing by zero.
    if (bar.width() <= 0)
        return 0.0;
    // With the bar at x 40 and 200 wide, x 140 gives half the maximum; an x outside the bar clamps
    // to 0 or the maximum.
    return std::clamp((x - bar.x()) / bar.width(), 0.0, 1.0) * m_maxValue;
}

void TrackSliderCell::drawBarInside(QPainter &painter, const QRectF &bar, const QColor &color) const
{
    // The bar is drawn m_barHeight tall, in the caller's colour, whatever the height of the given
    // rect.
    painter.fillRect(QRectF(bar.x(), bar.y(), bar.width(), m_barHeight), color);
}

void TrackSliderCell::drawKnob(QPainter &painter, const QRectF &knob) const
{
    painter.fillRect(knob, m_knobColor.toQColor());
}

void TrackSliderCell::drawTexts(QPainter &painter, const QRectF &bounds, double value) const
{
    painter.setFont(m_font);
    painter.setPen(m_textColor.toQColor());
    painter.drawText(elapsedRect(bounds), Qt::AlignLeft | Qt::AlignVCenter, stringFromSeconds(value));
    painter.drawText(remainingRect(bounds), Qt::AlignRight | Qt::AlignVCenter, remainingString(value, m_maxValue));
}

} // namespace lumadeck
