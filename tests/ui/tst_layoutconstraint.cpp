/*
 * Exercises LayoutConstraint, whose fix() makes a constraint for a view that pins one size
 * attribute to a constant. The lookups return only that view's constraints for the attribute asked
 * for, in creation order, skipping unrelated children and a subview's constraints. The constant
 * sets both the minimum and maximum size, is clamped and rounded, and is a property that
 * QPropertyAnimation can drive.
 */
#include "ui/LayoutConstraint.h"

#include <QPropertyAnimation>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using Attribute = LayoutConstraint::Attribute;

class TestLayoutConstraint final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheViewsOwnConstraintsInOrder()
    {
        QWidget view;
        QWidget child(&view);
        // Before any fix() the lookup returns null rather than a default constraint.
        QVERIFY(constraintForAttribute(&view, Attribute::Height) == nullptr);

        auto *width = LayoutConstraint::fix(&view, Attribute::Width, 80);
        auto *first = LayoutConstraint::fix(&view, Attribute::Height, 40);
        new QObject(&view); // an unrelated child is skipped
        auto *second = LayoutConstraint::fix(&view, Attribute::Height, 30);
        LayoutConstraint::fix(&child, Attribute::Height, 10); // a subview's own is not the view's

        // Only this view's two height constraints come back, in the order they were made.
        QCOMPARE(constraintsForAttribute(&view, Attribute::Height), (QList<LayoutConstraint *>{first, second}));
        // When several constraints match, the single lookup returns the first.
        QCOMPARE(constraintForAttribute(&view, Attribute::Height), first);
        QCOMPARE(constraintForAttribute(&view, Attribute::Width), width);
        QVERIFY(constraintForAttribute(nullptr, Attribute::Height) == nullptr);
    }

    void theConstantFixesTheSizeInALayout()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *pane = new QWidget;
        auto *rest = new QWidget;
        layout->addWidget(pane);
        layout->addWidget(rest);
        auto *height = LayoutConstraint::fix(pane, Attribute::Height, 120);
        height->setIdentifier(u"Height Constraint"_s);
        page.resize(200, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Inside a QVBoxLayout the constant wins over the share of the 400-pixel page the layout
        // would otherwise give the pane.
        QCOMPARE(pane->height(), 120);

        height->setConstant(0); // a collapsed pane
        // activate() makes the layout apply the new constant now, so the height can be read
        // straight after.
        layout->activate();
        QCOMPARE(pane->height(), 0);
        QCOMPARE(height->view(), pane);
        QCOMPARE(height->identifier(), u"Height Constraint"_s);
    }

    void unusableConstantsFixZeroOrTheLargestSize_data()
    {
        QTest::addColumn<qreal>("constant");
        QTest::addColumn<int>("height");
        QTest::newRow("negative") << qreal(-5) << 0;
        QTest::newRow("not a number") << qQNaN() << 0;
        QTest::newRow("infinite") << qInf() << 0;
        // Constants above kMaxConstant are clamped to it, while negative, NaN and infinite ones
        // become 0.
        QTest::newRow("huge") << qreal(1e30) << int(LayoutConstraint::kMaxConstant);
        // 10.5 rounds up to 11.
        QTest::newRow("fraction rounds") << qreal(10.5) << 11;
    }

    void unusableConstantsFixZeroOrTheLargestSize()
    {
        QFETCH(qreal, constant);
        QFETCH(int, height);
        QWidget view;
        LayoutConstraint::fix(&view, Attribute::Height, constant);
        // Both bounds get the same value, which is what fixes the size.
        QCOMPARE(view.minimumHeight(), height);
        QCOMPARE(view.maximumHeight(), height);
    }

    void theConstantCanBeAnimated()
    {
        QWidget view;
        auto *height = LayoutConstraint::fix(&view, Attribute::Height, 100);
        // Animating by name needs constant to be a qreal property; the end value is passed as
        // qreal to match.
        QPropertyAnimation animation(height, "constant");
        animation.setDuration(50);
        animation.setEndValue(qreal(160));
        animation.start();
        QTRY_COMPARE(animation.state(), QAbstractAnimation::Stopped);
        QCOMPARE(height->constant(), 160.0);
        // The animated steps reach the view, so the final constant shows up as its maximum height.
        QCOMPARE(view.maximumHeight(), 160);
    }
};

QTEST_MAIN(TestLayoutConstraint)
#include "tst_layoutconstraint.moc"
