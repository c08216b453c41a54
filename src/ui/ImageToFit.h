#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

namespace lumadeck {

// A picture scaled to fill a size, aspect ratio kept, with the overflow cut
// off equally on both sides (desktop pictures behind covers and previews).
// A null image or an empty size gives a null image.
QImage imageToFitSize(const QImage &image, const QSize &size);

// The part of an image of imageSize that imageToFitSize draws into size,
// in image pixels. The scaled size is rounded to whole pixels, which can
// make the part a fraction of a pixel larger than the image; it is kept
// inside the image so no uncovered edge is left. Empty for empty sizes.
QRectF imageToFitSourceRect(const QSizeF &imageSize, const QSizeF &size);

} // namespace lumadeck
