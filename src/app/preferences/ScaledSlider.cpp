/*
 * Maps a range of doubles onto QSlider's integer positions by multiplying by scale: with range
 * 0..1 and scale 1000, 0.25 sits at position 250.
 */
#include "app/preferences/ScaledSlider.h"

#include <algorithm>
#include <cmath>

namespace lumadeck {

ScaledSlider::ScaledSlider(double minimum, double maximum, int scale, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_scale(scale)
{
    setRange(qRound(minimum * scale), qRound(maximum * scale));
    setSingleStep(qMax(1, scale / 100));
    setPageStep(qMax(1, scale / 10));
}

double ScaledSlider::doubleValue() const
{
    return double(value()) / m_scale;
}

void ScaledSlider::setDoubleValue(double value)
{
    if (std::isnan(value))
        return;
    // Values outside the range stick to the nearest end; NaN is dropped above because clamp cannot
    // order it.
    const double clamped = std::clamp(value * m_scale, double(minimum()), double(maximum()));
    setValue(int(std::lround(clamped)));
}

} // namespace lumadeck
