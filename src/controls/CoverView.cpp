/*
 * Paints cover art in one of two ways. A picture is scaled to fill the widget and clipped to
 * rounded corners. A template shape is tinted in a single colour and centred, never drawn larger
 * than its own size. Each setter stores state and schedules a repaint. The filled picture is
 * cached in m_fitted and rescaled only when the widget's size in device pixels changes.
 */
#include "controls/CoverView.h"

#include "ui/ImageToFit.h"
#include "ui/TemplateImage.h"

#include <QPainter>
#include <QPainterPath>

namespace lumadeck {

CoverView::CoverView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Cover art"));
}

void CoverView::setImage(const QImage &image)
{
    m_image = image;
    // Clearing the cache forces a rescale on the next paint, even if the size has not changed.
    m_fitted = QImage();
    m_template = false;
    update();
}

void CoverView::setTemplateImage(const QImage &image)
{
    m_image = image;
    m_fitted = QImage();
    m_template = true;
    update();
}

void CoverView::clear()
{
    setImage(QImage());
}

void CoverView::setTemplateColor(const Color &color)
{
    m_templateColor = color;
    update();
}

void CoverView::setOpacity(qreal opacity)
{
    // Keeps opacity within 0 to 1; for example, 1.3 becomes 1.0 and -0.2 becomes 0.0.
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void CoverView::paintEvent(QPaintEvent *)
{
    // Nothing is drawn for a null image, which is also what clear() sets, or when the widget is
    // fully transparent.
    if (m_image.isNull() || m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_template) {
        // Fits the template inside the widget while keeping its aspect ratio, then bounds it so it
        // is never enlarged. A 64×64 template in a 110×110 view stays 64×64 and is placed at (23,
        // 23).
        const QSizeF size = m_image.deviceIndependentSize()
                                .scaled(QSizeF(this->size()), Qt::KeepAspectRatio)
                                .boundedTo(m_image.deviceIndependentSize());
        const QRectF target((width() - size.width()) * 0.5, (height() - size.height()) * 0.5, size.width(),
                            size.height());
        drawTemplate(painter, target, m_image, m_templateColor.toQColor());
        return;
    }
    // Scaled once per size, not on every frame of a fade.
    const QSize pixels = size() * devicePixelRatioF();
    if (m_fitted.size() != pixels) {
        m_fitted = imageToFitSize(m_image, pixels);
        m_fitted.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    painter.drawImage(QPointF(0, 0), m_fitted);
}

} // namespace lumadeck
