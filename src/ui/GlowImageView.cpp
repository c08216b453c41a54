/*
 * Draws an image as a one-colour silhouette whose colour fades between the theme's control and
 * active colours. animateGlow starts the fade, each step of it repaints the view, and paintEvent
 * fills the image's shape, placed by maskRect, with the colour presented at that moment.
 */
#include "ui/GlowImageView.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"

#include <QPainter>

namespace lumadeck {

GlowImageView::GlowImageView(QWidget *parent)
    : QWidget(parent)
    , m_color(ThemeManager::shared()->theme()->controlColor())
{
    // The changed signal fires on every step of a fade, so each step is painted.
    connect(&m_color, &AnimatedColor::changed, this, qOverload<>(&QWidget::update));
    // A theme change fades to the new theme's control colour, which also ends a glow in progress.
    observeThemeUpdate(this, [this] { animateGlow(false); });
}

void GlowImageView::setImage(const QImage &image)
{
    m_image = image;
    updateGeometry();
    update();
}

void GlowImageView::animateGlow(bool glow)
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    m_color.animateTo(glow ? theme->activeColor() : theme->controlColor(), glow ? kGlowDuration : kFadeDuration);
}

QRectF GlowImageView::maskRect() const
{
    if (m_image.isNull())
        return {};
    // The image's size in device-independent pixels.
    QSizeF size = m_image.deviceIndependentSize();
    // Only an image larger than the view is scaled: a 32x16 image in a 16x16 view becomes 16x8 at
    // y 4, while a smaller one keeps its own size.
    if (size.width() > width() || size.height() > height())
        size = size.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    return {(width() - size.width()) * 0.5, (height() - size.height()) * 0.5, size.width(), size.height()};
}

QSize GlowImageView::sizeHint() const
{
    return m_image.isNull() ? QSize(16, 16) : m_image.deviceIndependentSize().toSize();
}

void GlowImageView::paintEvent(QPaintEvent *)
{
    const QRectF target = maskRect();
    if (target.isEmpty())
        return;
    // Colour through the image's alpha: draw the image, then keep only the
    // colour where the image covers.
    const qreal ratio = devicePixelRatioF();
    // The image is composited in this transparent buffer, sized in device pixels, so SourceIn
    // colours only the image's pixels and leaves what lies behind the view untouched.
    QImage shape(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(ratio);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(rect()), m_color.presented());
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), shape);
}

} // namespace lumadeck
