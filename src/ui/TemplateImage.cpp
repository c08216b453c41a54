/*
 * Loads SVG icons from the resources as images sized for a pixel ratio, and draws any image's
 * alpha shape in one colour through an offscreen buffer.
 */
#include "ui/TemplateImage.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace lumadeck {

QImage templateImage(const QString &name, QSize size, qreal devicePixelRatio)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    // A missing icon or an empty size gives a null image, as does an invalid SVG below.
    if (!QFile::exists(path) || size.isEmpty())
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // A ratio of 0 or less counts as 1. At ratio 2, a 16x16 size gives 32x32 device pixels.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // The ratio is set only after rendering, so the SVG fills every device pixel while later
    // drawing treats the image as 16x16.
    image.setDevicePixelRatio(ratio);
    return image;
}

void drawTemplate(QPainter &painter, const QRectF &target, const QImage &image, const QColor &color)
{
    if (image.isNull() || target.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The buffer matches the target in device pixels; a target that rounds to no pixels gives a
    // null buffer and nothing is drawn.
    QImage shape((target.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (shape.isNull())
        return;
    shape.setDevicePixelRatio(ratio);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), target.size()), image);
        // SourceIn keeps the colour only where the image already covers, with the image's alpha.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), target.size()), color);
    }
    painter.drawImage(target.topLeft(), shape);
}

} // namespace lumadeck
