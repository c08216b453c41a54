/*
 * Checks views that follow the theme chosen through ThemeFixture. Main and secondary labels take
 * the theme's label colours whether made before or after a change. A tinted view fades to a new
 * tint, a vibrant container draws nothing over its background, and a glow image view uses its
 * image as a mask filled with an animated colour. It also covers where the glow mask is placed,
 * the layer label's centred line, colour and origin animation, and the rounded fill of a bar view.
 * Colours are checked both as values and as pixels read back from render().
 */
#include "ThemeFixture.h"
#include "UiTestSupport.h"

#include "ui/BarView.h"
#include "ui/GlowImageView.h"
#include "ui/LayerTextField.h"
#include "ui/MainTextField.h"
#include "ui/SecondaryTextField.h"
#include "ui/TintedView.h"
#include "ui/VibrantView.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QTest>

#include <memory>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace Qt::StringLiterals;

// Registers Color with the meta-type system so QTest data columns can carry it.
Q_DECLARE_METATYPE(lumadeck::Color)

namespace {

// The strongest-covered pixel of a rendered label: a glyph's core, drawn in
// the label's colour at full coverage.
QColor inkOf(QWidget *widget)
{
    const QImage image = render(widget);
    // Starting fully transparent means a widget with nothing drawn returns alpha 0; the strict
    // comparison keeps the first pixel of the highest alpha.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    return best;
}

// An icon whose left half is opaque and right half empty.
QImage halfIcon(int w, int h)
{
    QImage icon(w, h, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // With an odd width the opaque half is the smaller one, w / 2 rounded down.
    QPainter(&icon).fillRect(0, 0, w / 2, h, Qt::black);
    return icon;
}

Theme customTheme(int material, const Color &label, const Color &secondary)
{
    Theme t = Theme::light();
    t.setId(u"custom"_s);
    t.setMaterial(material);
    // Vibrancy is turned off and both label colours are set to the ones passed, on top of the
    // light theme's other settings.
    t.setEnableVibrancy(false);
    t.setLabelColor(label);
    t.setSecondaryLabelColor(secondary);
    return t;
}

} // namespace

class TestThemedViews final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelsTakeTheThemesLabelColours_data()
    {
        // The built-in theme travels as an int and is cast back to ThemeFixture::BuiltIn when
        // selected.
        QTest::addColumn<int>("builtIn");
        QTest::addColumn<Color>("main");
        QTest::addColumn<Color>("secondary");

        const Color black85 = Color::labelColor();
        const Color black50 = Color::secondaryLabelColor();
        // The dark rows expect white at alpha 0.85 for main and 0.5 for secondary labels.
        const Color white85 = Color::fromWhite(1.0, 0.85);
        const Color white50 = Color::fromWhite(1.0, 0.5);
        QTest::newRow("Light") << int(ThemeFixture::Light) << black85 << black50;
        QTest::newRow("Light Glass") << int(ThemeFixture::LightGlass) << black85 << black50;
        QTest::newRow("Dark: ultra dark material, white") << int(ThemeFixture::Dark) << white85 << white50;
        QTest::newRow("Dark Glass: dark material, white") << int(ThemeFixture::DarkGlass) << white85 << white50;
    }

    void labelsTakeTheThemesLabelColours()
    {
        QFETCH(int, builtIn);
        QFETCH(Color, main);
        QFETCH(Color, secondary);

        ThemeFixture themes;
        // Made in code before the change: they follow it.
        MainTextField before(u"Memory"_s);
        SecondaryTextField beforeSecondary(u"8 GB"_s);
        themes.select(ThemeFixture::BuiltIn(builtIn));
        // Made after it: they start in the current colours.
        MainTextField after(u"Memory"_s);
        SecondaryTextField afterSecondary(u"8 GB"_s);

        for (MainTextField *f : {&before, &after}) {
            QCOMPARE(f->textColor(), main);
            // The palette's WindowText is set to the same colour, compared as ARGB text.
            QCOMPARE(argb(f->palette().color(QPalette::WindowText)), argb(main));
        }
        for (SecondaryTextField *f : {&beforeSecondary, &afterSecondary})
            QCOMPARE(f->textColor(), secondary);

        // The text is drawn in that colour: white glyphs on the dark materials.
        before.adjustSize();
        const QColor ink = inkOf(&before);
        // Color channels are floats from 0 to 1, so above 0.5 means white glyphs (255) and below
        // it black (0).
        QCOMPARE(ink.red(), main.red() > 0.5f ? 255 : 0);
        // Alpha is compared with a 0.02 tolerance because the rendered pixel holds it in 8 bits,
        // so 0.85 becomes 217 / 255.
        QVERIFY2(qAbs(ink.alphaF() - main.alpha()) < 0.02, qPrintable(argb(ink)));
        QCOMPARE(before.text(), u"Memory"_s);
    }

    void labelsKeepOtherColoursOnDarkMaterials_data()
    {
        QTest::addColumn<int>("material");
        QTest::addColumn<Color>("label");
        QTest::addColumn<Color>("expected");

        const Color red = Color::fromRgb(0.8, 0.1, 0.1);
        // Without vibrancy the platform black of 0.85 is stored as 0.86: a
        // colour the user chose, not the platform's, so it stays black.
        QTest::newRow("user black on ultra dark") << 9 << Color::labelColor() << Color::fromWhite(0.0, 0.86);
        QTest::newRow("red on dark") << 2 << red << red;
        QTest::newRow("red on light") << 1 << red << red;
    }

    void labelsKeepOtherColoursOnDarkMaterials()
    {
        QFETCH(int, material);
        QFETCH(Color, label);
        QFETCH(Color, expected);

        ThemeFixture themes;
        MainTextField field;
        // The theme is selected after the field exists, so the field's colour comes from following
        // the change.
        themes.select(customTheme(material, label, label));
        QCOMPARE(field.textColor(), expected);
    }

    void tintFadesToTheNewThemesTint()
    {
        ThemeFixture themes;
        TintedView view;
        view.resize(40, 20);
        // A new view starts at the current tint with no fade running.
        QCOMPARE(view.tint().value(), themes.theme().tintColor());
        QVERIFY(!view.tint().isAnimating());

        // Light Glass has the same tint as Light: nothing to animate.
        themes.select(ThemeFixture::LightGlass);
        QVERIFY(!view.tint().isAnimating());

        themes.select(ThemeFixture::DarkGlass);
        const Color tint = Theme::darkGlass().tintColor();
        // value() already reports the target while the 200 ms fade runs.
        QCOMPARE(view.tint().value(), tint);
        QVERIFY(view.tint().isAnimating());
        QCOMPARE(view.tint().animation().duration(), 200);
        QTRY_VERIFY(!view.tint().isAnimating());
        // After the fade the centre pixel is drawn in exactly the new tint.
        QCOMPARE(pixel(render(&view), 20, 10), argb(tint));
    }

    void vibrantContainerLetsTheBackgroundThrough()
    {
        ThemeFixture themes;
        themes.select(ThemeFixture::Dark);
        TintedView background;
        background.resize(40, 40);
        auto *container = new VibrantView(&background);
        container->setGeometry(10, 10, 20, 20);
        // The centre pixel (20, 20) lies inside the container's 10-to-30 square yet shows the dark
        // theme's tint from the view behind it.
        QVERIFY(container->allowsVibrancy());
        QCOMPARE(pixel(render(&background), 20, 20), argb(Theme::dark().tintColor()));
    }

    void glowShowsItsColourThroughTheImage()
    {
        ThemeFixture themes;
        themes.select(ThemeFixture::Dark);
        GlowImageView view;
        view.resize(20, 20);
        view.setImage(halfIcon(20, 20));

        const Color control = Theme::dark().controlColor();
        QCOMPARE(view.color().value(), control);
        const QImage image = render(&view);
        // The opaque left half shows the control colour and the empty right half stays
        // transparent: the image only shapes where the colour is drawn.
        QCOMPARE(pixel(image, 5, 10), argb(control));
        QCOMPARE(image.pixelColor(15, 10).alpha(), 0);

        view.animateGlow(true);
        // Turning the glow on fades to the active colour in 100 ms, and turning it off fades back
        // to the control colour in 200 ms.
        QCOMPARE(view.color().value(), Theme::dark().activeColor());
        QCOMPARE(view.color().animation().duration(), 100);
        QTRY_VERIFY(!view.color().isAnimating());
        QCOMPARE(pixel(render(&view), 5, 10), argb(Theme::dark().activeColor()));

        view.animateGlow(false);
        QCOMPARE(view.color().value(), control);
        QCOMPARE(view.color().animation().duration(), 200);

        // A theme change fades the icon to the new control colour.
        QTRY_VERIFY(!view.color().isAnimating());
        // Waiting for the earlier fade to end means the theme change starts a fresh animation,
        // which the last check sees running.
        themes.select(ThemeFixture::Light);
        QCOMPARE(view.color().value(), Theme::light().controlColor());
        QVERIFY(view.color().isAnimating());
    }

    void glowImageIsCentredAndOnlyScaledDown_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QRectF>("mask");
        // A 10x6 image in the 20x20 view is centred unscaled at ((20 - 10) / 2, (20 - 6) / 2) =
        // (5, 7).
        QTest::newRow("smaller: centred") << QSize(10, 6) << QRectF(5, 7, 10, 6);
        QTest::newRow("same size") << QSize(20, 20) << QRectF(0, 0, 20, 20);
        // 80x40 is scaled by 20 / 80 = 0.25 to 20x10 and centred vertically at y 5; smaller images
        // are not scaled up.
        QTest::newRow("larger: fitted") << QSize(80, 40) << QRectF(0, 5, 20, 10);
        // Without an image the mask is an empty rectangle.
        QTest::newRow("no image") << QSize() << QRectF();
    }

    void glowImageIsCentredAndOnlyScaledDown()
    {
        QFETCH(QSize, imageSize);
        QFETCH(QRectF, mask);
        ThemeFixture themes;
        GlowImageView view;
        view.resize(20, 20);
        if (imageSize.isValid())
            view.setImage(halfIcon(imageSize.width(), imageSize.height()));
        QCOMPARE(view.maskRect(), mask);
        // Drawing an empty view is harmless.
        QVERIFY(!render(&view).isNull());
    }

    void layerLabelDrawsCentredInAResolvedColour()
    {
        ThemeFixture themes;
        LayerTextField field;
        field.resize(120, 30);
        // A new field starts with this default text in the secondary label colour.
        QCOMPARE(field.stringValue(), u"asdas"_s);
        QCOMPARE(field.textColor(), Color::secondaryLabelColor());
        QCOMPARE(field.drawnTextColor(), Color::secondaryLabelColor());

        field.setStringValue(u"Now Playing"_s);
        QCOMPARE(field.accessibleName(), u"Now Playing"_s);
        const QRectF line = field.textRect();
        // The text line is centred vertically in the 30-pixel height and spans the full 120-pixel
        // width.
        QCOMPARE(line.center().y(), 15.0);
        QCOMPARE(line.width(), 120.0);

        themes.select(ThemeFixture::Dark);
        // Under the dark theme the default colour resolves to white at alpha 0.5, and the glyphs
        // render white.
        QCOMPARE(field.drawnTextColor(), Color::fromWhite(1.0, 0.5));
        QCOMPARE(inkOf(&field).red(), 255);

        field.setTextColor(Color::fromRgb(1.0, 0.0, 0.0));
        // An explicit colour is drawn as set, not resolved from the theme.
        QCOMPARE(field.drawnTextColor(), Color::fromRgb(1.0, 0.0, 0.0));
    }

    void layerLabelMovesEasingInAndOut()
    {
        ThemeFixture themes;
        QWidget parent;
        auto *field = new LayerTextField(&parent);
        field->move(0, 0);
        // The duration is given in seconds, 0.05 here, which becomes 50 ms; QPointer tracks the
        // animation so its self-deletion can be seen.
        QPointer<QPropertyAnimation> animation = field->animateOrigin(QPoint(40, 5), 0.05);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::InOutQuad);
        QCOMPARE(animation->duration(), 50);
        QTRY_VERIFY(animation.isNull()); // deletes itself when done
        // When the animation finishes, the field sits at the target origin.
        QCOMPARE(field->pos(), QPoint(40, 5));
    }

    void barIsARoundedFill()
    {
        BarView bar;
        bar.resize(60, 20);
        const Color fill = Color::fromRgb(0.1, 0.6, 0.3);
        bar.setBackgroundColor(fill);
        bar.setColor(Color::blackColor());
        const QImage image = render(&bar);
        // The centre shows the background colour, not the black set by setColor.
        QCOMPARE(pixel(image, 30, 10), argb(fill));
        // The pixel at (6, 0), on the top edge away from the corner, is filled, while the corner
        // pixels (0, 0) and (59, 19) are transparent, which shows the rounding.
        QCOMPARE(pixel(image, 6, 0), argb(fill));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(59, 19).alpha(), 0);
        QCOMPARE(bar.color(), Color::blackColor());
    }
};

QTEST_MAIN(TestThemedViews)
#include "tst_themedviews.moc"
