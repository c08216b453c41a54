#pragma once

#include <QColor>
#include <QStringView>

namespace lumadeck {

// A colour as themes store and compare it: calibrated RGB with four 32-bit
// float components. Float precision is deliberate: the stored colour string
// keeps components as floats, so a colour read back from its string compares
// equal to the one that was written.
//
// Colours given in other spaces are converted on construction: device RGB
// keeps its components, white w becomes (w, w, w). The space a colour came
// from is kept for information only; equality compares components.
class Color
{
public:
    enum class Space : quint8 { CalibratedRGB, DeviceRGB };

    constexpr Color() = default; // clear: (0, 0, 0, 0)
    constexpr Color(float r, float g, float b, float a, Space space = Space::CalibratedRGB)
        : m_r(r)
        , m_g(g)
        , m_b(b)
        , m_a(a)
        , m_space(space)
    {}

    static Color fromRgb(double r, double g, double b, double a = 1.0, Space space = Space::CalibratedRGB);
    static Color fromWhite(double white, double alpha = 1.0);
    static Color fromQColor(const QColor &color);

    // Named colours, as the platform defines them.
    static Color clearColor() { return fromWhite(0.0, 0.0); }
    static Color blackColor() { return fromWhite(0.0); }
    static Color darkGrayColor() { return fromWhite(1.0 / 3.0); }
    static Color grayColor() { return fromWhite(0.5); }
    static Color whiteColor() { return fromWhite(1.0); }
    static Color blueColor() { return fromRgb(0.0, 0.0, 1.0); }
    // Linux has no dynamic label colours: the platform label colours are
    // black at fixed alphas. Views on dark materials resolve them to white
    // (see Theme::resolvedLabelColor).
    static Color labelColor() { return fromWhite(0.0, 0.85); }
    static Color secondaryLabelColor() { return fromWhite(0.0, 0.5); }

    float red() const { return m_r; }
    float green() const { return m_g; }
    float blue() const { return m_b; }
    float alpha() const { return m_a; }
    Space space() const { return m_space; }

    Color withAlpha(double alpha) const;

    // Exact comparison of the four calibrated components.
    bool isRGBEqual(const Color &other) const;
    friend bool operator==(const Color &a, const Color &b) { return a.isRGBEqual(b); }

    // Hue, saturation and brightness (HSB/HSV), each 0..1.
    double hue() const;
    double saturation() const;
    double brightness() const;
    static Color fromHsb(double hue, double saturation, double brightness, double alpha);

    // Same hue and saturation, brightness x 0.835 (darker) or x 1.2 (capped
    // at 1), alpha 1.
    Color tintedColorWithDarker(bool darker) const;
    // Red, green and blue each multiplied by 1/1.2 (darker) or 1.2, with the
    // given alpha. Used for the edges of graphs.
    Color tintedWithDarker(bool darker, double newAlpha) const;

    // "#efefef" or "efefef": a device RGB colour, alpha 1. Text that is not
    // hexadecimal reads as 0 (black).
    static Color fromHexadecimalValue(QStringView text);
    static Color graphGridColor() { return fromHexadecimalValue(u"efefef"); }
    static Color lightBorderColor() { return fromHexadecimalValue(u"e1e1e1"); }
    static Color borderColor() { return lightBorderColor(); }

    QColor toQColor() const;

private:
    float m_r = 0.0f;
    float m_g = 0.0f;
    float m_b = 0.0f;
    float m_a = 0.0f;
    Space m_space = Space::CalibratedRGB;
};

} // namespace lumadeck

QDebug operator<<(QDebug debug, const lumadeck::Color &color);
