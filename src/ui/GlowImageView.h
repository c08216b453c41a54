#pragma once

#include "ui/AnimatedColor.h"

#include <QImage>
#include <QWidget>

namespace lumadeck {

// An icon drawn in a single colour through the shape (alpha) of its image:
// the theme's controlColor normally, its activeColor while glowing. The
// image is centred and scaled down, never up, to fit the view.
class GlowImageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlowImageView)

public:
    static constexpr double kGlowDuration = 0.1;
    static constexpr double kFadeDuration = 0.2;

    explicit GlowImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    // Fades to the theme's activeColor (glow) over 0.1 s, or back to its
    // controlColor over 0.2 s.
    void animateGlow(bool glow);

    const AnimatedColor &color() const { return m_color; }
    // Where the image's shape is drawn.
    QRectF maskRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    AnimatedColor m_color;
};

} // namespace lumadeck
