/*
 * Shows and edits a playback position in fractional seconds on top of QSlider, whose integer value
 * only mirrors the whole seconds. Program updates come in through setDoubleValue(), and user input
 * through the mouse, keys or setUserValue(). Both pass through showValue(), which clamps the value
 * and repaints. Only user input goes on through choose() to emit userChanged(). While the mouse
 * holds the knob, presses and moves only redraw, program updates are dropped, and the release
 * emits once. Layout, hit-testing and drawing go to the TrackSliderCell, whose maximum sets both
 * the range and the text widths.
 */
#include "ui/TrackSlider.h"

#include "core/NotificationCenter.h"
#include "themes/ThemeManager.h"
#include "ui/Accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lumadeck {

TrackSlider::TrackSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Steps are in seconds: the arrow keys move 5, Page Up and Page Down move 30.
    setSingleStep(5);
    setPageStep(30);
    // The range stays empty until setMaxValue() gives a length; while the maximum is 0, mouse
    // presses and key steps do nothing.
    setRange(0, 0);
    connect(&m_trackColor, &AnimatedColor::changed, this, qOverload<>(&QWidget::update));
    themeUpdate();
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

void TrackSlider::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    m_cell.setKnobColor(theme->activeColor());
    m_cell.setTextColor(theme->resolvedSecondaryLabelColor());
    setTrackColor(theme->controlColor());
    update();
}

void TrackSlider::setMaxValue(double maximum)
{
    m_cell.setMaxValue(maximum);
    // The integer range rounds the maximum up and caps it at INT_MAX, so 183.4 s gives 0..184.
    // Showing the current value again clamps it into the new maximum. updateGeometry is needed
    // because minimumSizeHint depends on the new text width.
    setRange(0, int(std::min(std::ceil(m_cell.maxValue()), double(INT_MAX))));
    showValue(m_value);
    updateGeometry();
}

void TrackSlider::setDoubleValue(double value)
{
    // Keeps the program's position updates from pulling the knob away from a drag the user is
    // holding.
    if (isSliderDown())
        return;
    showValue(value);
}

void TrackSlider::showValue(double value)
{
    // Non-finite values read as 0, and 12.7 on a 10 s track shows 10. The integer value is
    // floored, so 9.8 sets 9.
    m_value = std::isfinite(value) ? std::clamp(value, 0.0, m_cell.maxValue()) : 0.0;
    // The slider's own value moves with it; signals of its own are not ours.
    const QSignalBlocker blocker(this);
    setValue(int(std::floor(m_value)));
    update();
}

void TrackSlider::setTrackColor(const Color &color)
{
    m_trackColor.removeAnimations();
    m_trackColor.animateWithColor(color, kColorDuration);
}

void TrackSlider::choose(double value)
{
    showValue(value);
    // Emits the clamped value, not the requested one.
    Q_EMIT userChanged(m_value);
}

void TrackSlider::setUserValue(int seconds)
{
    choose(seconds);
}

QRectF TrackSlider::trackRect() const
{
    return m_cell.barRect(QRectF(rect()));
}

QSize TrackSlider::sizeHint() const
{
    return {200, kHeight};
}

QSize TrackSlider::minimumSizeHint() const
{
    // Leaves room for both texts and their margins plus 20 px of bar: a text width of 30 and a
    // margin of 2 give 2*(30+2)+20 = 84.
    return {int(std::ceil(2 * (m_cell.maxStringSize().width() + m_cell.textMargin()))) + 20, kHeight};
}

void TrackSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF bounds(rect());
    m_cell.drawBarInside(painter, trackRect(), m_trackColor.presented());
    m_cell.drawKnob(painter, m_cell.knobRect(bounds, m_value));
    m_cell.drawTexts(painter, bounds, m_value);
}

void TrackSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || maxValue() <= 0) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderDown(true);
    showValue(m_cell.valueAt(QRectF(rect()), event->position().x()));
}

void TrackSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    showValue(m_cell.valueAt(QRectF(rect()), event->position().x()));
}

void TrackSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderDown(false);
    // One seek per press: where the knob was let go.
    choose(m_cell.valueAt(QRectF(rect()), event->position().x()));
}

void TrackSlider::keyPressEvent(QKeyEvent *event)
{
    double step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: step = -singleStep(); break;
    case Qt::Key_Right:
    case Qt::Key_Up: step = singleStep(); break;
    case Qt::Key_PageDown: step = -pageStep(); break;
    case Qt::Key_PageUp: step = pageStep(); break;
    // Home and End are steps to 0 and to the maximum. choose() clamps the other steps, so Left at
    // 3 s lands on 0.
    case Qt::Key_Home: step = -m_value; break;
    case Qt::Key_End: step = maxValue() - m_value; break;
    // Other keys bypass QSlider's own key handling.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    // The key is consumed even when there is nothing to seek.
    if (maxValue() > 0)
        choose(m_value + step);
}

} // namespace lumadeck
