/*
 * A flat horizontal slider that maps pixels to values with QStyle over the knob's travel and tells
 * user changes apart from program ones. Mouse, keys, wheel and setUserValue() compare value()
 * before and after, and emit userChanged() only on a real change. setValue() and the
 * value-property animation started by animateToValue() make no such check. The animation is
 * stopped whenever the user takes over, and a held knob refuses new animations. Painting goes to
 * the VibrantSliderCell, using the bar and knob rectangles computed here.
 */
#include "ui/VibrantSlider.h"

#include "core/AnimationTime.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"
#include "ui/Accessibility.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyle>

namespace lumadeck {

VibrantSlider::VibrantSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_animation(this, "value")
{
    installAccessibility();
    m_animation.setDuration(animationMilliseconds(kAnimationDuration));
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    setFocusPolicy(Qt::StrongFocus);
    themeUpdate();
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

void VibrantSlider::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    m_cell.setOnColor(theme->controlColor());
    m_cell.setOffColor(theme->tintColor());
    m_cell.setKnobColor(theme->knobColor());
    update();
}

qreal VibrantSlider::knobSide() const
{
    // In a widget shorter than 21 px, the knob shrinks to the widget's height.
    return std::min(kKnobSize, height());
}

QRectF VibrantSlider::knobRect() const
{
    const qreal side = knobSide();
    // The knob's left edge travels over the width minus the knob: a width of 121 gives 0..100, so
    // value 5 in a range of 0..10 sits at x 50.
    const int span = std::max(0, int(width() - side));
    const int x = QStyle::sliderPositionFromValue(minimum(), maximum(), sliderPosition(), span);
    return {qreal(x), (height() - side) * 0.5, side, side};
}

QRectF VibrantSlider::barRect() const
{
    return {0, (height() - kBarHeight) * 0.5, qreal(width()), kBarHeight};
}

int VibrantSlider::valueAt(qreal x) const
{
    const qreal side = knobSide();
    const int span = std::max(0, int(width() - side));
    // The inverse of knobRect(): x is taken as the knob's centre, so x 60.5 with a 21 px knob
    // gives position 50 and value 5.
    const int position = std::clamp(int(std::lround(x - side * 0.5)), 0, span);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), position, span);
}

void VibrantSlider::animateToValue(int target)
{
    // A held knob is not pulled away by outside updates.
    if (isSliderDown())
        return;
    // Stopping first lets a new target start from wherever the knob is now.
    m_animation.stop();
    m_animation.setEndValue(std::clamp(target, minimum(), maximum()));
    m_animation.start();
}

void VibrantSlider::setUserValue(int value)
{
    // Stops a running animation so it cannot overwrite the user's value. No signal is sent if
    // setValue() leaves the value unchanged, for instance after clamping.
    m_animation.stop();
    const int before = this->value();
    setValue(value);
    if (this->value() != before)
        Q_EMIT userChanged(this->value());
}

QSize VibrantSlider::sizeHint() const
{
    return {160, kKnobSize};
}

QSize VibrantSlider::minimumSizeHint() const
{
    return {2 * kKnobSize, kKnobSize};
}

void VibrantSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF knob = knobRect();
    m_cell.drawBarInside(painter, barRect(), knob);
    m_cell.drawKnob(painter, knob);
}

void VibrantSlider::moveKnobTo(qreal x)
{
    const int before = value();
    setSliderPosition(valueAt(x - m_grabOffset));
    if (value() != before)
        Q_EMIT userChanged(value());
}

void VibrantSlider::mousePressEvent(QMouseEvent *event)
{
    // An empty range has nothing to move.
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    m_animation.stop();
    const QRectF knob = knobRect();
    const qreal x = event->position().x();
    // A press inside the knob keeps the grab point: 4 px right of the knob's centre gives an
    // offset of 4, so the knob does not jump. A press elsewhere centres the knob under the
    // pointer.
    m_grabOffset = knob.contains(event->position()) ? x - knob.center().x() : 0;
    setSliderDown(true);
    moveKnobTo(x);
}

void VibrantSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    // Set only on a move, so a plain click never counts as dragging.
    m_dragging = true;
    moveKnobTo(event->position().x());
}

void VibrantSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    m_dragging = false;
    setSliderDown(false);
}

void VibrantSlider::keyPressEvent(QKeyEvent *event)
{
    const int before = value();
    // QSlider's own handling changes the value; comparing afterwards reports only real changes.
    QSlider::keyPressEvent(event);
    if (value() != before)
        Q_EMIT userChanged(value());
}

void VibrantSlider::wheelEvent(QWheelEvent *event)
{
    const int before = value();
    QSlider::wheelEvent(event);
    if (value() != before)
        Q_EMIT userChanged(value());
}

} // namespace lumadeck
