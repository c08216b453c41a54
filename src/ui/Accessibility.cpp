/*
 * Registers an accessibility factory for the application's custom widgets. The sliders get a
 * slider role with a value that can be read and set, and the scrolling text fields get a
 * static-text role. Qt asks the factory about each object by class name; an unrecognised name gets
 * nullptr, which leaves Qt's default interface in place.
 */
#include "ui/Accessibility.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>

namespace lumadeck {

namespace {

class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SliderAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Slider)
    {}

    // Exposes the value interface so a screen reader can query and change the slider; other
    // interface types go to the widget base.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(slider()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->value(); }
    // Does nothing while the slider is disabled. Out-of-range requests are clamped, so 150 on a
    // 0–100 slider becomes 100, and the value is then passed by name to setUserValue so the change
    // counts as the user's.
    void setCurrentValue(const QVariant &value) override
    {
        QAbstractSlider *s = slider();
        if (!s->isEnabled())
            return;
        const int chosen = std::clamp(value.toInt(), s->minimum(), s->maximum());
        QMetaObject::invokeMethod(s, "setUserValue", Q_ARG(int, chosen));
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    // The static cast relies on factory creating this only for the slider class names it matches.
    QAbstractSlider *slider() const { return static_cast<QAbstractSlider *>(widget()); }
};

class StaticTextAccessible final : public QAccessibleWidget
{
public:
    explicit StaticTextAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {}
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The names must include the namespace, as the meta-object reports them.
    if (className == u"lumadeck::VibrantSlider" || className == u"lumadeck::TrackSlider")
        return new SliderAccessible(widget);
    if (className == u"lumadeck::ScrollingTextField")
        return new StaticTextAccessible(widget);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // The function-local static runs the lambda once, so repeated calls never install the factory
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace lumadeck
