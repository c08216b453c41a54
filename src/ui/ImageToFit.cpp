/*
 * Crops a picture to fill a size without distorting it. The source rectangle is worked out in
 * image pixels first, then only that part is drawn over the whole result.
 */
#include "ui/ImageToFit.h"

#include <QPainter>

#include <cmath>

namespace lumadeck {

QRectF imageToFitSourceRect(const QSizeF &imageSize, const QSizeF &size)
{
    if (imageSize.isEmpty() || size.isEmpty())
        return {};
    const qreal targetAspect = size.width() / size.height();
    const qreal imageAspect = imageSize.width() / imageSize.height();
    qreal scaledWidth = 0;
    qreal scaledHeight = 0;
    // A wider target fits the width and overflows vertically. Example: a 400x200 image into
    // 100x100 takes the other branch, giving 200x100, scale 0.5 and the part (100, 0, 200, 200),
    // the middle square.
    if (targetAspect >= imageAspect) {
        scaledWidth = size.width();
        scaledHeight = std::round(size.width() / imageAspect);
    } else {
        scaledHeight = size.height();
        scaledWidth = std::round(size.height() * imageAspect);
    }
    const qreal scale = scaledHeight / imageSize.height();
    const QRectF part(std::round((scaledWidth - size.width()) / 2) / scale,
                      std::round((scaledHeight - size.height()) / 2) / scale, size.width() / scale,
                      size.height() / scale);
    return part.intersected(QRectF(QPointF(0, 0), imageSize));
}

QImage imageToFitSize(const QImage &image, const QSize &size)
{
    const QRectF source = imageToFitSourceRect(QSizeF(image.size()), QSizeF(size));
    // A null image has size 0x0, so it ends here with a null result.
    if (source.isEmpty())
        return {};
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    return result;
}

} // namespace lumadeck
