/*
 * Keeps the target colour apart from the colour on screen. Each step of the animation goes through
 * present(), which emits changed() only when the displayed colour really differs. When the
 * animation finishes, the display snaps to the target.
 */
#include "ui/AnimatedColor.h"

#include "core/AnimationTime.h"

#include <algorithm>

namespace lumadeck {

AnimatedColor::AnimatedColor(const Color &initial, QObject *parent)
    : QObject(parent)
    , m_value(initial)
    , m_presented(initial.toQColor())
{
    // Every interpolated step passes through present(), so repeated equal steps cause no repaint.
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { present(v.value<QColor>()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { present(m_value.toQColor()); });
}

void AnimatedColor::setValue(const Color &color)
{
    m_animation.stop();
    m_value = color;
    present(color.toQColor());
}

bool AnimatedColor::animateWithColor(const Color &color, double seconds)
{
    // Compares against the target, not the on-screen colour, so an animation already heading to
    // this colour keeps running.
    if (m_value == color)
        return false;
    animateTo(color, seconds);
    return true;
}

void AnimatedColor::animateTo(const Color &color, double seconds)
{
    m_animation.stop();
    m_value = color;
    // Starting from the on-screen colour lets a replaced animation continue from where it was
    // instead of jumping.
    m_animation.setStartValue(m_presented);
    m_animation.setEndValue(color.toQColor());
    // Even an instant change runs through the animation, so the end colour
    // always arrives the same way (finished() presents value()).
    m_animation.setDuration(std::max(animationMilliseconds(seconds), 1));
    m_animation.start();
}

void AnimatedColor::removeAnimations()
{
    if (!isAnimating())
        return;
    m_animation.stop();
    present(m_value.toQColor());
}

void AnimatedColor::present(const QColor &color)
{
    if (color == m_presented)
        return;
    m_presented = color;
    Q_EMIT changed();
}

} // namespace lumadeck
