#include "ChartTestSupport.h"

#include "charts/OGBar.h"

#include <QPainter>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

const QColor kBar(67, 186, 112);
const QColor kBackground(255, 255, 255);

std::unique_ptr<OGBar> makeBar(QSize size, bool horizontal)
{
    auto bar = std::make_unique<OGBar>();
    bar->resize(size);
    bar->setBarRadius(0);
    bar->setBackgroundColor(kBackground);
    bar->setBarColor(kBar);
    bar->setHorizontal(horizontal);
    return bar;
}

// Pixels in bar colour along the bar's middle line: from the left on a
// horizontal bar, from the bottom on a vertical one.
int filledLength(OGBar &bar)
{
    const QImage image = renderWidget(bar);
    int length = 0;
    if (bar.horizontal()) {
        for (int x = 0; x < image.width(); ++x)
            length += image.pixelColor(x, image.height() / 2) == kBar ? 1 : 0;
    } else {
        for (int y = 0; y < image.height(); ++y)
            length += image.pixelColor(image.width() / 2, y) == kBar ? 1 : 0;
    }
    return length;
}

bool waitForIdle(OGBar &bar)
{
    return QTest::qWaitFor([&bar] { return !bar.isAnimating(); }, 3000);
}

} // namespace

class TestOGBar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gradeFillsItsShare_data();
    void gradeFillsItsShare();
    void firstGradeGrowsLaterGradesMove();
    void gradeWhileAnimatingIsDropped();
    void clippedToRoundedBounds();
    void gradientRunsAcrossTheBar();
    void rollBackFadesTheFill();
    void accessibleDescriptionFollowsTheGrade();
};

void TestOGBar::gradeFillsItsShare_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("grade");
    QTest::addColumn<int>("length");

    QTest::newRow("horizontal half of 200") << true << QSize(200, 20) << 0.5f << 100;
    QTest::newRow("vertical quarter of 200") << false << QSize(20, 200) << 0.25f << 50;
    QTest::newRow("full") << true << QSize(200, 20) << 1.0f << 200;
    QTest::newRow("above 1 stays within the bar") << true << QSize(200, 20) << 1.7f << 200;
    QTest::newRow("below 0 is empty") << true << QSize(200, 20) << -0.3f << 0;
    QTest::newRow("not a number is empty") << true << QSize(200, 20) << std::numeric_limits<float>::quiet_NaN() << 0;
}

void TestOGBar::gradeFillsItsShare()
{
    QFETCH(bool, horizontal);
    QFETCH(QSize, size);
    QFETCH(float, grade);
    QFETCH(int, length);

    auto bar = makeBar(size, horizontal);
    bar->setGrade(grade);
    QVERIFY(waitForIdle(*bar));
    QCOMPARE(filledLength(*bar), length);
    if (!horizontal) {
        // A vertical bar fills from the bottom.
        const QImage image = renderWidget(*bar);
        QCOMPARE(image.pixelColor(10, size.height() - 1), kBar);
        QCOMPARE(image.pixelColor(10, 0), kBackground);
    }
}

void TestOGBar::firstGradeGrowsLaterGradesMove()
{
    auto bar = makeBar(QSize(200, 20), true);

    // From 0: the bar starts empty and grows over a second.
    bar->setGrade(0.5f);
    QVERIFY(bar->isAnimating());
    QCOMPARE(bar->animationDuration(), OGBar::kGrowMs);
    QCOMPARE(filledLength(*bar), 0);
    QVERIFY(waitForIdle(*bar));
    QCOMPARE(filledLength(*bar), 100);

    // Later grades move the end from where it was over half a second.
    bar->setGrade(0.8f);
    QVERIFY(bar->isAnimating());
    QCOMPARE(bar->animationDuration(), OGBar::kMoveMs);
    QCOMPARE(filledLength(*bar), 100);
    QVERIFY(waitForIdle(*bar));
    QCOMPARE(filledLength(*bar), 160);
}

void TestOGBar::gradeWhileAnimatingIsDropped()
{
    auto bar = makeBar(QSize(200, 20), true);
    bar->setGrade(0.5f);
    bar->setGrade(0.9f); // the battery pane's second grade of one refresh
    QCOMPARE(bar->grade(), 0.5f);
    QVERIFY(waitForIdle(*bar));
    QCOMPARE(filledLength(*bar), 100);

    // Once the animation is over the next grade is taken.
    bar->setGrade(0.75f);
    QCOMPARE(bar->grade(), 0.75f);
    QVERIFY(waitForIdle(*bar));
    QCOMPARE(filledLength(*bar), 150);
}

void TestOGBar::clippedToRoundedBounds()
{
    auto bar = makeBar(QSize(200, 20), true);
    bar->setBarRadius(10);
    bar->setBackgroundColor(QColor(0, 0, 0, 26));
    bar->setGrade(1.0f);
    QVERIFY(waitForIdle(*bar));

    const QColor sentinel(12, 34, 56);
    QImage canvas(260, 60, QImage::Format_ARGB32);
    canvas.fill(sentinel);
    QPainter painter(&canvas);
    // As a child widget: no window background of its own.
    bar->render(&painter, QPoint(30, 20), QRegion(), QWidget::DrawChildren);
    painter.end();

    // Inside: the bar; the rounded corners and everything around: untouched.
    QCOMPARE(canvas.pixelColor(130, 30), kBar);
    for (QPoint corner : {QPoint(30, 20), QPoint(229, 20), QPoint(30, 39), QPoint(229, 39)})
        QCOMPARE(canvas.pixelColor(corner), sentinel);
    int outside = 0;
    const QRect inside(30, 20, 200, 20);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            outside += !inside.contains(x, y) && canvas.pixelColor(x, y) != sentinel ? 1 : 0;
    QCOMPARE(outside, 0);
}

void TestOGBar::gradientRunsAcrossTheBar()
{
    auto bar = makeBar(QSize(200, 20), true);
    bar->setBarColor(QColor(0, 0, 255));
    bar->setBarColorGradientStart(QColor(255, 0, 0));
    bar->setGrade(0.5f);
    QVERIFY(waitForIdle(*bar));
    const QImage image = renderWidget(*bar);

    // The gradient spans the whole bar, so the fill's end is only halfway
    // to the bar colour; beyond it the background shows.
    const QColor start = image.pixelColor(0, 10);
    const QColor middle = image.pixelColor(98, 10);
    QVERIFY2(start.red() > 240 && start.blue() < 15, qPrintable(start.name()));
    QVERIFY2(std::abs(middle.red() - middle.blue()) < 20 && middle.green() < 15, qPrintable(middle.name()));
    QCOMPARE(image.pixelColor(150, 10), kBackground);
}

void TestOGBar::rollBackFadesTheFill()
{
    auto bar = makeBar(QSize(200, 20), true);
    bar->setGrade(0.5f);
    QVERIFY(waitForIdle(*bar));
    bar->rollBack();
    QTRY_COMPARE(renderWidget(*bar).pixelColor(50, 10), kBackground);

    // The next grade brings the fill back.
    bar->setGrade(0.6f);
    QVERIFY(waitForIdle(*bar));
    QCOMPARE(filledLength(*bar), 120);
}

void TestOGBar::accessibleDescriptionFollowsTheGrade()
{
    auto bar = makeBar(QSize(200, 20), true);
    QVERIFY(!bar->accessibleName().isEmpty());
    bar->setGrade(0.42f);
    QCOMPARE(bar->accessibleDescription(), u"42%"_s);
    bar->setGrade(0.9f); // dropped
    QCOMPARE(bar->accessibleDescription(), u"42%"_s);
}

QTEST_MAIN(TestOGBar)
#include "tst_ogbar.moc"
