#pragma once

#include "core/Color.h"
#include "core/MonotonicClock.h"

#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace lumadeck {

// A one-line label that scrolls a text too wide for it to the left like a
// ticker, a second copy following kGap pixels behind so the line wraps
// around. A new text waits kFirstWait before it starts to move; after each
// full pass the line rests at the start for kPassPause. The text moves one
// pixel every speed() seconds; a speed of 0 or less, scroll() off, a text
// that fits or a field that is not on screen keep it still (and its timer
// off).
//
// Time comes from a MonotonicClock so tests can step it; the field's timer
// only says when to look at the clock again (tick()).
class ScrollingTextField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollingTextField)

public:
    static constexpr qreal kGap = 15.0;
    static constexpr double kFirstWait = 10.0;
    static constexpr double kPassPause = 30.0;
    static constexpr double kDefaultSpeed = 0.05;

    enum class Phase { Idle, Waiting, Scrolling };

    explicit ScrollingTextField(QWidget *parent = nullptr, MonotonicClock clock = steadyClock());

    QString stringValue() const { return m_string; }
    // Shows the text from its start; a text wider than the field starts
    // moving after kFirstWait.
    void setStringValue(const QString &text);

    double speed() const { return m_speed; }
    // A different speed stops the scrolling and starts the wait again.
    void setSpeed(double speed);
    bool scroll() const { return m_scroll; }
    void setScroll(bool scroll);

    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    // Placement of a text that fits (left by default).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Where the text is drawn; x falls while scrolling.
    QPointF point() const { return m_point; }
    qreal stringWidth() const { return m_stringWidth; }
    Phase phase() const { return m_phase; }
    // Whether the text may move now (see the class comment).
    bool scrollingCondition() const;
    const QTimer &timer() const { return m_timer; }

    // Looks at the clock: starts scrolling when the wait is over, moves the
    // text, ends a pass. The field's timer calls it.
    void tick();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double now() const;
    void restartCheck();
    void stop();
    void waitFor(double seconds);
    void schedule();
    void measure();

    MonotonicClock m_clock;
    QTimer m_timer;
    QString m_string;
    QPointF m_point;
    qreal m_stringWidth = 0;
    double m_speed = kDefaultSpeed;
    bool m_scroll = true;
    Phase m_phase = Phase::Idle;
    double m_waitUntil = 0;
    double m_scrollStart = 0;
    Color m_textColor = Color::labelColor();
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace lumadeck
