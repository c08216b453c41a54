/*
 * Scrolls an over-wide line of text like a ticker, as a three-phase machine: Idle, Waiting and
 * Scrolling. The position comes from the injected clock rather than from counting timer ticks, and
 * the timer only decides when tick() looks at the clock. restartCheck is the one entry point after
 * anything changes (text, speed, font, showing, size); it either stops everything or starts the
 * first wait.
 */
#include "ui/ScrollingTextField.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "ui/Accessibility.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace lumadeck {

ScrollingTextField::ScrollingTextField(QWidget *parent, MonotonicClock clock)
    : QWidget(parent)
    , m_clock(std::move(clock))
{
    installAccessibility();
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScrollingTextField::tick);
    // Nothing posts it yet; a future setting for the scrolling speed would.
    NotificationCenter::defaultCenter()->addObserver(notifications::ScrollingSpeedChange, this, [this] {
        stop();
        restartCheck();
    });
    // Ignoring the width hint lets layouts give the field less room than its text, which is what
    // makes scrolling possible.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

double ScrollingTextField::now() const
{
    // The clock's reading converted to seconds.
    return std::chrono::duration<double>(m_clock()).count();
}

bool ScrollingTextField::scrollingCondition() const
{
    return m_scroll && m_speed > 0 && m_stringWidth > width() && isVisible();
}

void ScrollingTextField::setStringValue(const QString &text)
{
    m_string = text;
    setAccessibleName(text);
    measure();
    restartCheck();
    updateGeometry();
    update();
}

void ScrollingTextField::setSpeed(double speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    stop();
    restartCheck();
}

void ScrollingTextField::setScroll(bool scroll)
{
    m_scroll = scroll;
}

void ScrollingTextField::setTextColor(const Color &color)
{
    m_textColor = color;
    update();
}

void ScrollingTextField::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ScrollingTextField::measure()
{
    // Cached because scrollingCondition, painting and the pass length all need it; changeEvent
    // remeasures on font changes.
    m_stringWidth = fontMetrics().horizontalAdvance(m_string);
}

void ScrollingTextField::stop()
{
    m_timer.stop();
    m_phase = Phase::Idle;
    m_point.setX(0);
}

void ScrollingTextField::waitFor(double seconds)
{
    m_phase = Phase::Waiting;
    m_waitUntil = now() + seconds;
    m_point.setX(0);
    schedule();
}

void ScrollingTextField::schedule()
{
    switch (m_phase) {
    case Phase::Idle: m_timer.stop(); break;
    case Phase::Waiting: {
        // A wait of 9.9994 s left becomes a 10,000 ms single shot; a wait already over fires at
        // once.
        const double left = std::max(0.0, m_waitUntil - now());
        m_timer.setSingleShot(true);
        m_timer.start(int(std::ceil(left * 1000.0)));
        break;
    }
    case Phase::Scrolling:
        m_timer.setSingleShot(false);
        // The timer repeats every step: a speed of 0.05 gives 50 ms, and a very small speed still
        // gets at least 1 ms.
        m_timer.start(std::max(1, int(std::lround(m_speed * 1000.0))));
        break;
    }
}

void ScrollingTextField::restartCheck()
{
    m_point.setX(0);
    if (!scrollingCondition()) {
        stop();
    } else if (m_phase == Phase::Scrolling) {
        // Already moving: carry on from the start of the new text.
        m_scrollStart = now();
    } else {
        waitFor(kFirstWait);
    }
    update();
}

void ScrollingTextField::tick()
{
    if (!scrollingCondition()) {
        stop();
        update();
        return;
    }
    const double time = now();
    if (m_phase == Phase::Idle) {
        waitFor(kFirstWait);
        return;
    }
    if (m_phase == Phase::Waiting) {
        // A timer that fires early only rearms for the rest of the wait.
        if (time < m_waitUntil) {
            schedule();
            return;
        }
        // The wait is over: scrolling starts now, so this first tick falls through with zero
        // steps.
        m_phase = Phase::Scrolling;
        m_scrollStart = time;
        schedule();
    }
    // The position comes from elapsed time, not from the number of ticks, so late ticks lose no
    // pixels. At speed 0.05, 1 s gives x = -20; a 200-pixel text ends its pass at -215, about
    // 10.75 s in.
    const auto steps = std::floor((time - m_scrollStart) / m_speed);
    m_point.setX(-steps);
    // The first copy has left and the second stands where it began.
    if (m_point.x() <= -(m_stringWidth + kGap))
        waitFor(kPassPause);
    update();
}

QSize ScrollingTextField::sizeHint() const
{
    return {int(std::ceil(m_stringWidth)), fontMetrics().height()};
}

QSize ScrollingTextField::minimumSizeHint() const
{
    // A zero minimum width lets the field shrink below its text.
    return {0, fontMetrics().height()};
}

void ScrollingTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setPen(m_textColor.toQColor());
    const QFontMetricsF metrics(font());
    // The baseline that centres the line box vertically.
    const qreal baseline = (height() - metrics.height()) * 0.5 + metrics.ascent();
    qreal x = m_point.x();
    // Alignment applies only to a text that fits and is not moving; a scrolling text always starts
    // at the left edge.
    if (m_phase == Phase::Idle && m_stringWidth <= width()) {
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - m_stringWidth) * 0.5;
        else if (m_alignment & Qt::AlignRight)
            x = width() - m_stringWidth;
    }
    painter.drawText(QPointF(x, baseline), m_string);
    // The second copy is drawn once the first copy's end has moved inside the field.
    if (m_phase == Phase::Scrolling && x + m_stringWidth < width())
        painter.drawText(QPointF(x + m_stringWidth + kGap, baseline), m_string);
}

void ScrollingTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    restartCheck();
}

void ScrollingTextField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stop();
}

void ScrollingTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Restarts only when the condition and the running state disagree: a field widened enough to
    // fit its text while waiting stops, and a field narrowed while Idle starts its wait.
    if (scrollingCondition() != (m_phase != Phase::Idle))
        restartCheck();
}

void ScrollingTextField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measure();
        restartCheck();
        updateGeometry();
    }
}

} // namespace lumadeck
