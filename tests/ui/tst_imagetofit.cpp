/*
 * Checks a cover-style fit: imageToFitSourceRect picks the centred part of an image whose aspect
 * matches the target size, and imageToFitSize draws that part scaled to exactly the target size.
 * The data-driven test compares rectangles with hand-worked values. The band tests read pixels
 * back from a real scaled image to see which sides were cut. The last two check full coverage at
 * the corners and null results for unusable input.
 */
#include "ColorTestSupport.h"

#include "ui/ImageToFit.h"

#include <QPainter>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;

namespace {

// Four vertical bands (red, green, blue, white) over a black top and bottom
// tenth: which bands and edges survive shows what was cut off.
QImage bands(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Filling opaque black first gives every pixel outside the bands, including the top and bottom
    // tenth, full alpha.
    image.fill(Qt::black);
    QPainter p(&image);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(i * w / 4, h / 10, w / 4, h - 2 * (h / 10)), colours[i]);
    return image;
}

} // namespace

class TestImageToFit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partOfTheImageThatIsDrawn_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("part");

        // 400x200 scales by 0.5 to 200x100, leaving 100 to cut; in image pixels the kept width is
        // 200, centred at (400 - 200) / 2 = 100.
        QTest::newRow("wide image into a square: sides cut")
            << QSizeF(400, 200) << QSizeF(100, 100) << QRectF(100, 0, 200, 200);
        QTest::newRow("tall image into a square: top and bottom cut")
            << QSizeF(200, 400) << QSizeF(100, 100) << QRectF(0, 100, 200, 200);
        QTest::newRow("same aspect: all of it") << QSizeF(300, 150) << QSizeF(100, 50) << QRectF(0, 0, 300, 150);
        // The image grows: the scale is max(200 / 50, 100 / 50) = 4, so only 100 / 4 = 25 rows are
        // kept, starting at (50 - 25) / 2 = 12.5.
        QTest::newRow("scaled up") << QSizeF(50, 50) << QSizeF(200, 100) << QRectF(0, 12.5, 50, 25);
        // 4:3 into 16:9 at 1920x1080: scaled to 1920x1440, 180 cut above and below.
        QTest::newRow("4:3 picture on a 16:9 screen")
            << QSizeF(1600, 1200) << QSizeF(1920, 1080) << QRectF(0, 150, 1600, 900);
        // The scaled height rounds from 768.375 to 768, which would ask for
        // 1920.94 pixels of a 1920-pixel image: kept inside the image.
        QTest::newRow("rounding past the edge is kept inside")
            << QSizeF(1920, 1080) << QSizeF(1366, 768) << QRectF(0, 0, 1920, 1080);
        // One pixel too wide at scale 1 gives a centred offset of 0.5, and the expected x of 1
        // shows it is rounded rather than left fractional.
        QTest::newRow("odd overflow rounds the offset")
            << QSizeF(101, 100) << QSizeF(100, 100) << QRectF(1, 0, 100, 100);
        // A zero dimension in either size yields an empty rectangle, which the test checks only
        // for emptiness.
        QTest::newRow("empty image") << QSizeF(0, 0) << QSizeF(100, 100) << QRectF();
        QTest::newRow("zero height image") << QSizeF(100, 0) << QSizeF(100, 100) << QRectF();
        QTest::newRow("empty size") << QSizeF(100, 100) << QSizeF(0, 50) << QRectF();
    }

    void partOfTheImageThatIsDrawn()
    {
        QFETCH(QSizeF, image);
        QFETCH(QSizeF, size);
        QFETCH(QRectF, part);
        const QRectF actual = imageToFitSourceRect(image, size);
        // Emptiness is compared first because empty rectangles are not compared coordinate by
        // coordinate.
        QCOMPARE(actual.isEmpty(), part.isEmpty());
        if (part.isEmpty())
            return;
        // A 1e-9 tolerance absorbs floating-point error in the scale arithmetic; on failure the
        // message shows the rectangle actually returned.
        QVERIFY2(qAbs(actual.x() - part.x()) < 1e-9 && qAbs(actual.y() - part.y()) < 1e-9 &&
                     qAbs(actual.width() - part.width()) < 1e-9 && qAbs(actual.height() - part.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(actual.x())
                                .arg(actual.y())
                                .arg(actual.width())
                                .arg(actual.height())));
    }

    void wideImageLosesItsOuterBands()
    {
        // 400x100 into 100x100: the middle quarter-pair (green, blue) stays.
        const QImage result = imageToFitSize(bands(400, 100), QSize(100, 100));
        QCOMPARE(result.size(), QSize(100, 100));
        // The scale is 1 here, so the kept part is x 150 to 250 of the source: result x 10 maps to
        // source 160 (green) and x 90 to 240 (blue).
        QCOMPARE(pixel(result, 10, 50), argb(QColor(Qt::green)));
        QCOMPARE(pixel(result, 90, 50), argb(QColor(Qt::blue)));
        QCOMPARE(pixel(result, 50, 2), argb(QColor(Qt::black))); // nothing cut above or below
    }

    void tallImageLosesTopAndBottom()
    {
        // 100x400 into 100x50: the black edges are well outside the kept band.
        const QImage result = imageToFitSize(bands(100, 400), QSize(100, 50));
        QCOMPARE(result.size(), QSize(100, 50));
        // At scale 1 the kept rows are 175 to 225 of 400, well inside the bands from 40 to 360, so
        // every row shows red at x 5 and white at x 95.
        for (int y : {0, 25, 49}) {
            QCOMPARE(pixel(result, 5, y), argb(QColor(Qt::red)));
            QCOMPARE(pixel(result, 95, y), argb(QColor(Qt::white)));
        }
    }

    void everyPixelIsCovered()
    {
        const QImage result = imageToFitSize(bands(1920, 1080), QSize(1366, 768));
        // These are the same sizes as the rounding row of the rectangle data; full alpha at all
        // four corners shows the drawn part reaches every edge of the result.
        for (int y : {0, 767})
            for (int x : {0, 1365})
                QCOMPARE(result.pixelColor(x, y).alpha(), 255);
    }

    void unusableInputGivesANullImage()
    {
        // A null image, a zero width and a negative width each give a null image rather than a
        // scaled one.
        QVERIFY(imageToFitSize(QImage(), QSize(10, 10)).isNull());
        QVERIFY(imageToFitSize(bands(10, 10), QSize(0, 10)).isNull());
        QVERIFY(imageToFitSize(bands(10, 10), QSize(-5, 10)).isNull());
    }
};

QTEST_MAIN(TestImageToFit)
#include "tst_imagetofit.moc"
