#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

namespace lumadeck {

// A fixed width or height of a widget that can be changed, and animated,
// through its constant: the pane heights the panel grows and shrinks, and
// the height of the page container. The constraint is a child of its
// widget and lives as long as it does; setting the constant fixes the
// widget's size along the attribute (minimum = maximum = constant), so the
// layouts around it follow.
class LayoutConstraint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LayoutConstraint)
    Q_PROPERTY(qreal constant READ constant WRITE setConstant)

public:
    enum class Attribute { Width, Height };
    // Far beyond any screen, well inside what a widget can take.
    static constexpr qreal kMaxConstant = 1 << 20;

    // Adds a constraint to the widget and applies it at once.
    static LayoutConstraint *fix(QWidget *view, Attribute attribute, qreal constant);

    Attribute attribute() const { return m_attribute; }
    QWidget *view() const;

    // Negative and non-finite constants fix the size at 0; sizes beyond what
    // a widget can take are capped.
    qreal constant() const { return m_constant; }
    void setConstant(qreal constant);

    // A name for finding the constraint again; not shown anywhere.
    QString identifier() const { return objectName(); }
    void setIdentifier(const QString &identifier) { setObjectName(identifier); }

private:
    LayoutConstraint(QWidget *view, Attribute attribute);

    Attribute m_attribute;
    qreal m_constant = 0;
};

// The widget's own constraints on the attribute, oldest first.
QList<LayoutConstraint *> constraintsForAttribute(const QWidget *view, LayoutConstraint::Attribute attribute);
// The first of them, or nullptr.
LayoutConstraint *constraintForAttribute(const QWidget *view, LayoutConstraint::Attribute attribute);

} // namespace lumadeck
