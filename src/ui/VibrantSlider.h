#pragma once

#include "ui/VibrantSliderCell.h"

#include <QPropertyAnimation>
#include <QSlider>

namespace lumadeck {

// The panel's horizontal slider with its flat drawing (VibrantSliderCell).
// A press on the track moves the knob under the pointer; a press on the
// knob keeps the grab point. Its colours follow the theme: the filled part
// of the track in controlColor, the rest in tintColor, the knob in
// knobColor.
//
// userChanged() reports the changes the user makes (mouse, keys, wheel, a
// screen reader);
// setValue() and animateToValue() do not report, so a pane that follows an
// outside value does not hear its own updates.
class VibrantSlider final : public QSlider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VibrantSlider)

public:
    static constexpr int kKnobSize = 21;
    static constexpr qreal kBarHeight = 5.0;
    static constexpr double kAnimationDuration = 0.25;

    explicit VibrantSlider(QWidget *parent = nullptr);

    VibrantSliderCell &cell() { return m_cell; }
    const VibrantSliderCell &cell() const { return m_cell; }

    // True while the knob is being dragged.
    bool dragging() const { return m_dragging; }

    // The knob's square for the current position, and the strip the track is
    // drawn in.
    QRectF knobRect() const;
    QRectF barRect() const;
    // The value whose knob centre lies at x.
    int valueAt(qreal x) const;

    // Moves the knob to the value over 0.25 s, easing in and out, unless the
    // user holds it.
    void animateToValue(int value);
    const QPropertyAnimation &valueAnimation() const { return m_animation; }

    // A value the user chose by other means than mouse, keys or wheel (a
    // screen reader): taken and reported like theirs.
    Q_INVOKABLE void setUserValue(int value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void userChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void themeUpdate();
    void moveKnobTo(qreal x);
    qreal knobSide() const;

    VibrantSliderCell m_cell;
    bool m_dragging = false;
    qreal m_grabOffset = 0;
    QPropertyAnimation m_animation;
};

} // namespace lumadeck
