/*
 * Implements Color's conversions. Doubles are narrowed to float, HSB uses the six-sector hexcone
 * model, the two tint helpers scale either brightness or the components, and hex text is read from
 * its low 24 bits. Only toQColor clamps, so other results can hold components outside 0..1.
 */
#include "core/Color.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace lumadeck {

Color Color::fromRgb(double r, double g, double b, double a, Space space)
{
    return Color(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a), space);
}

Color Color::fromWhite(double white, double alpha)
{
    const auto w = static_cast<float>(white);
    return Color(w, w, w, static_cast<float>(alpha));
}

Color Color::fromQColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return fromRgb(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

Color Color::withAlpha(double alpha) const
{
    Color c = *this;
    c.m_a = static_cast<float>(alpha);
    return c;
}

bool Color::isRGBEqual(const Color &other) const
{
    // Exact float comparison; the colour space is not compared.
    return m_r == other.m_r && m_g == other.m_g && m_b == other.m_b && m_a == other.m_a;
}

double Color::brightness() const
{
    // Brightness is the largest component: (0.2, 0.6, 0.4) gives 0.6.
    return std::max({double(m_r), double(m_g), double(m_b)});
}

double Color::saturation() const
{
    const double mx = brightness();
    const double mn = std::min({double(m_r), double(m_g), double(m_b)});
    // Black gives 0 here instead of a division by zero.
    return mx <= 0.0 ? 0.0 : (mx - mn) / mx;
}

double Color::hue() const
{
    const double r = m_r, g = m_g, b = m_b;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    // Greys, with all components equal, get hue 0.
    if (delta <= 0.0)
        return 0.0;
    double h;
    // For (1, 0.5, 0): red is the maximum and delta is 1, so h = 0.5, and after the division by 6
    // it is about 0.083.
    if (mx == r)
        h = (g - b) / delta;
    else if (mx == g)
        h = 2.0 + (b - r) / delta;
    else
        h = 4.0 + (r - g) / delta;
    h /= 6.0;
    // For (1, 0, 0.5), h = −0.5 / 6 becomes about 0.917.
    if (h < 0.0)
        h += 1.0;
    return h;
}

Color Color::fromHsb(double hue, double saturation, double brightness, double alpha)
{
    const double v = brightness;
    if (saturation <= 0.0)
        return fromRgb(v, v, v, alpha);
    // A negative hue counts as 0, and hue 1 wraps to 0 (red), so h stays in [0, 6).
    const double h = std::fmod(std::max(hue, 0.0), 1.0) * 6.0;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1.0 - saturation);
    const double q = v * (1.0 - saturation * f);
    const double t = v * (1.0 - saturation * (1.0 - f));
    switch (sector) {
    case 0: return fromRgb(v, t, p, alpha);
    case 1: return fromRgb(q, v, p, alpha);
    case 2: return fromRgb(p, v, t, alpha);
    case 3: return fromRgb(p, q, v, alpha);
    case 4: return fromRgb(t, p, v, alpha);
    default: return fromRgb(v, p, q, alpha);
    }
}

Color Color::tintedColorWithDarker(bool darker) const
{
    const double factor = darker ? 0.835 : 1.2;
    // Brightness is clamped: 0.9 × 1.2 = 1.08 becomes 1.
    return fromHsb(hue(), saturation(), std::clamp(brightness() * factor, 0.0, 1.0), 1.0);
}

Color Color::tintedWithDarker(bool darker, double newAlpha) const
{
    const double f = darker ? 1.0 / 1.2 : 1.2;
    // Nothing is clamped here: 0.9 × 1.2 stays 1.08 until toQColor.
    return fromRgb(double(m_r) * f, double(m_g) * f, double(m_b) * f, newAlpha);
}

Color Color::fromHexadecimalValue(QStringView text)
{
    if (text.startsWith(u'#'))
        text = text.mid(1);
    bool ok = false;
    // "#ff8000" reads as red 1, green 128/255, blue 0.
    const qulonglong v = text.toULongLong(&ok, 16);
    // Longer values keep only their low 24 bits: "1ff8000" gives the same colour as "ff8000".
    const qulonglong value = ok ? v : 0;
    return fromRgb(double((value >> 16) & 255) / 255.0, double((value >> 8) & 255) / 255.0, double(value & 255) / 255.0,
                   1.0, Space::DeviceRGB);
}

QColor Color::toQColor() const
{
    // Non-finite components become 0; the rest are clamped to 0..1.
    auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    return QColor::fromRgbF(clamp01(m_r), clamp01(m_g), clamp01(m_b), clamp01(m_a));
}

} // namespace lumadeck

QDebug operator<<(QDebug debug, const lumadeck::Color &color)
{
    // Restores the stream's spacing after nospace().
    QDebugStateSaver saver(debug);
    debug.nospace() << "Color(" << color.red() << ", " << color.green() << ", " << color.blue() << ", " << color.alpha()
                    << ')';
    return debug;
}
