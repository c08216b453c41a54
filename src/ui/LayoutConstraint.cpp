/*
 * Keeps a widget's width or height fixed at a constant that can be set, or animated through the
 * constant property. Each constraint is a child of its widget, and the lookups find it again by
 * attribute among that widget's direct children.
 */
#include "ui/LayoutConstraint.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumadeck {

// The widget becomes the parent, so it owns and deletes the constraint.
LayoutConstraint::LayoutConstraint(QWidget *view, Attribute attribute)
    : QObject(view)
    , m_attribute(attribute)
{}

LayoutConstraint *LayoutConstraint::fix(QWidget *view, Attribute attribute, qreal constant)
{
    auto *constraint = new LayoutConstraint(view, attribute);
    constraint->setConstant(constant);
    return constraint;
}

QWidget *LayoutConstraint::view() const
{
    // The parent is always the widget given to the constructor.
    return static_cast<QWidget *>(parent());
}

void LayoutConstraint::setConstant(qreal constant)
{
    // Zero, negative, NaN and infinite values give 0, and large ones are capped: 2,000,000 becomes
    // 1,048,576, while 120.6 is later rounded to a 121-pixel size.
    m_constant = std::isfinite(constant) && constant > 0 ? std::min(constant, kMaxConstant) : 0;
    const int size = static_cast<int>(std::lround(m_constant));
    if (m_attribute == Attribute::Height)
        view()->setFixedHeight(size);
    else
        view()->setFixedWidth(size);
}

QList<LayoutConstraint *> constraintsForAttribute(const QWidget *view, LayoutConstraint::Attribute attribute)
{
    QList<LayoutConstraint *> result;
    if (!view)
        return result;
    // Children keep their order of creation.
    const auto all = view->findChildren<LayoutConstraint *>(QString(), Qt::FindDirectChildrenOnly);
    for (LayoutConstraint *c : all)
        if (c->attribute() == attribute)
            result << c;
    return result;
}

LayoutConstraint *constraintForAttribute(const QWidget *view, LayoutConstraint::Attribute attribute)
{
    const auto list = constraintsForAttribute(view, attribute);
    return list.isEmpty() ? nullptr : list.first();
}

} // namespace lumadeck
