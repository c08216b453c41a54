#pragma once

#include "core/Color.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>

namespace lumadeck {

// A colour a view draws with that changes smoothly, like an animated layer
// property: value() is the colour last set and changes at once, presented()
// is the colour on screen and follows value() over the animation's duration.
// Views connect changed() to update() and paint with presented().
class AnimatedColor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimatedColor)

public:
    explicit AnimatedColor(const Color &initial = Color(), QObject *parent = nullptr);

    Color value() const { return m_value; }
    QColor presented() const { return m_presented; }

    // Takes the colour at once, ending any running animation.
    void setValue(const Color &color);

    // Animates from the colour on display to the given colour over the given
    // number of seconds (replacing a running animation), then keeps it.
    // Nothing happens when value() already is that colour; the answer says
    // whether an animation was started.
    bool animateWithColor(const Color &color, double seconds);
    // Always animates, even to the current value (a glow restarts its fade).
    void animateTo(const Color &color, double seconds);

    // Ends a running animation and shows value() at once.
    void removeAnimations();

    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    // The running or last animation: its duration and end value tell how a
    // change was animated.
    const QVariantAnimation &animation() const { return m_animation; }

Q_SIGNALS:
    // presented() changed; the owner repaints.
    void changed();

private:
    void present(const QColor &color);

    Color m_value;
    QColor m_presented;
    QVariantAnimation m_animation;
};

} // namespace lumadeck
