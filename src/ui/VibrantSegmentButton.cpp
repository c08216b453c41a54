/*
 * Draws a rounded switch with two halves and turns presses, releases and keys into a selected
 * segment. Each half's background is an AnimatedColor whose target comes from halfColor(), which
 * puts the pressed half ahead of the selected one. Every change of colour, selection or press
 * state goes through animateColor(), which restarts both fades. User choices pass through
 * select(), which emits triggered() only on a real change; setSelectedSegment() is the silent path
 * for code. Titles use plain colours read at paint time, so they switch at once.
 */
#include "ui/VibrantSegmentButton.h"

#include "themes/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace lumadeck {

VibrantSegmentButton::VibrantSegmentButton(QWidget *parent)
    : QWidget(parent)
{
    // Drawn complete from the start; the panel's first theme change then
    // recolours it.
    m_left.setValue(halfColor(0));
    m_right.setValue(halfColor(1));
    // Each animation step repaints the widget.
    connect(&m_left, &AnimatedColor::changed, this, qOverload<>(&QWidget::update));
    connect(&m_right, &AnimatedColor::changed, this, qOverload<>(&QWidget::update));

    // Tab reaches it from the keyboard; a click does not take the focus from
    // the page.
    setFocusPolicy(Qt::TabFocus);
    // The accessible description follows the title of the selected segment.
    setAccessibleName(u"Page"_s);
    setAccessibleDescription(segmentTitle(m_selectedSegment));
}

QString VibrantSegmentButton::segmentTitle(int segment)
{
    // Any segment other than 0 is titled "Monitor".
    return segment == 0 ? u"Control"_s : u"Monitor"_s;
}

void VibrantSegmentButton::setButtonColor(const Color &color)
{
    m_buttonColor = color;
    animateColor();
}

void VibrantSegmentButton::setActiveButtonColor(const Color &color)
{
    m_activeButtonColor = color;
    animateColor();
}

void VibrantSegmentButton::setTextColor(const Color &color)
{
    m_textColor = color;
    animateColor();
}

void VibrantSegmentButton::setActiveTextColor(const Color &color)
{
    m_activeTextColor = color;
    animateColor();
}

void VibrantSegmentButton::applyTheme(const Theme &theme)
{
    // Each setter restarts the fades, and the last restart sees all four new colours, so both
    // halves end on the theme.
    setButtonColor(theme.buttonColor());
    setActiveButtonColor(theme.activeColor());
    setTextColor(theme.buttonDetailColor());
    setActiveTextColor(theme.activeButtonDetailColor());
}

QRectF VibrantSegmentButton::segmentRect(int segment) const
{
    const qreal w = width();
    const qreal half = w * 0.5;
    // The right half takes the remainder: a width of 101 gives two halves of 50.5, with the right
    // one starting at 50.5.
    return segment == 0 ? QRectF(0, 0, half, height()) : QRectF(half, 0, w - half, height());
}

int VibrantSegmentButton::segmentAt(const QPointF &point) const
{
    // Points outside the widget also count as 1.
    return segmentRect(0).contains(point) ? 0 : 1;
}

const AnimatedColor &VibrantSegmentButton::segmentColor(int segment) const
{
    return segment == 0 ? m_left : m_right;
}

Color VibrantSegmentButton::titleColor(int segment) const
{
    return segment == m_selectedSegment ? m_activeTextColor : m_textColor;
}

void VibrantSegmentButton::removeAnimations()
{
    m_left.removeAnimations();
    m_right.removeAnimations();
}

QSize VibrantSegmentButton::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(kFontPixelSize);
    const QFontMetrics metrics(f);
    const int title = std::max(metrics.horizontalAdvance(segmentTitle(0)), metrics.horizontalAdvance(segmentTitle(1)));
    return {2 * (title + 24), metrics.height() + 10};
}

Color VibrantSegmentButton::halfColor(int segment) const
{
    // A pressed half comes before selection: it shows the active colour at 0.35 alpha, even on the
    // selected half.
    if (m_highlightedSegment == segment)
        return m_activeButtonColor.withAlpha(kPressedAlpha);
    return m_selectedSegment == segment ? m_activeButtonColor : m_buttonColor;
}

void VibrantSegmentButton::animateColor()
{
    removeAnimations();
    // Only a press on the half that is already selected uses the 0.01 s fade. Presses on the other
    // half, releases, cancels and colour changes take 0.2 s.
    const double duration = m_selectedSegment == m_highlightedSegment ? kQuickDuration : kDuration;
    m_left.animateWithColor(halfColor(0), duration);
    m_right.animateWithColor(halfColor(1), duration);
    // Titles change at once; only the halves fade.
    update();
}

void VibrantSegmentButton::cancelPress()
{
    // With no press active there is nothing to undo, so no fade is restarted.
    if (m_highlightedSegment == kNoSegment)
        return;
    m_highlightedSegment = kNoSegment;
    animateColor();
}

void VibrantSegmentButton::setSelectedSegment(int segment)
{
    // Values out of range and unchanged values are dropped without a repaint.
    if ((segment != 0 && segment != 1) || segment == m_selectedSegment)
        return;
    m_selectedSegment = segment;
    setAccessibleDescription(segmentTitle(segment));
    animateColor();
}

void VibrantSegmentButton::select(int segment)
{
    // select() leaves the recolouring to its callers, which call animateColor() after it.
    if (segment == m_selectedSegment)
        return;
    m_selectedSegment = segment;
    setAccessibleDescription(segmentTitle(segment));
    Q_EMIT triggered(this);
}

void VibrantSegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // Fills and titles are clipped to the rounded outline.
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);

    QFont f = font();
    f.setPixelSize(kFontPixelSize);
    painter.setFont(f);
    for (int segment = 0; segment < kSegmentCount; ++segment) {
        const QRectF half = segmentRect(segment);
        painter.fillRect(half, segmentColor(segment).presented());
        painter.setPen(titleColor(segment).toQColor());
        painter.drawText(half, Qt::AlignCenter, segmentTitle(segment));
    }

    if (hasFocus()) {
        // The focus ring is drawn without the clip, inset by 1 so the 2 px pen stays inside the
        // widget.
        painter.setClipping(false);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
    }
}

void VibrantSegmentButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press only highlights; nothing is chosen until the release.
    m_highlightedSegment = segmentAt(event->position());
    animateColor();
}

void VibrantSegmentButton::mouseMoveEvent(QMouseEvent *event)
{
    // While a button is held the widget keeps the mouse and hears of leaving
    // only at the release, so leaving is seen here.
    if (!rect().contains(event->position().toPoint()))
        cancelPress();
}

void VibrantSegmentButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a press, or after a cancelled press, does nothing.
    if (event->button() != Qt::LeftButton || m_highlightedSegment == kNoSegment)
        return;
    if (!rect().contains(event->position().toPoint())) {
        // Released outside without a move in between: still a cancelled press.
        cancelPress();
        return;
    }
    // The press is cleared before select(), so the fade targets the new selection with the 0.2 s
    // duration.
    m_highlightedSegment = kNoSegment;
    // A release over the half that is already selected emits nothing but still clears the
    // highlight.
    select(segmentAt(event->position()));
    animateColor();
}

void VibrantSegmentButton::leaveEvent(QEvent *)
{
    // Also covers the pointer leaving without a held button, where cancelPress() returns at once.
    cancelPress();
}

void VibrantSegmentButton::keyPressEvent(QKeyEvent *event)
{
    int segment = kNoSegment;
    switch (event->key()) {
    case Qt::Key_Left: segment = 0; break;
    case Qt::Key_Right: segment = 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    // Space, Return and Enter switch to the other half: 0 gives 1 and 1 gives 0.
    case Qt::Key_Enter: segment = 1 - m_selectedSegment; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // A key that names the current half, such as Left on the left half, changes nothing and
    // restarts no fade.
    if (segment == m_selectedSegment)
        return;
    select(segment);
    animateColor();
}

} // namespace lumadeck
