#pragma once

#include "ui/AnimatedColor.h"
#include "ui/TrackSliderCell.h"

#include <QSlider>

namespace lumadeck {

// The music pane's position slider, in seconds: the elapsed time at its
// left end, the remaining time at its right end (TrackSliderCell), the bar
// in trackColor() between them and the knob as a thin line. Its colours
// follow the theme: the bar in controlColor, the knob in activeColor, the
// texts in the secondary label colour.
//
// The position is a number of seconds with fractions (doubleValue()); the
// underlying slider counts whole seconds, which is also the value screen
// readers read and set. userChanged() reports the positions the user picks
// (a click or the end of a drag, keys, a screen reader); the program's
// setDoubleValue() does not report, and is ignored while the user holds the
// knob.
class TrackSlider final : public QSlider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrackSlider)

public:
    static constexpr double kColorDuration = 0.1;
    static constexpr int kHeight = 20;

    explicit TrackSlider(QWidget *parent = nullptr);

    TrackSliderCell &cell() { return m_cell; }
    const TrackSliderCell &cell() const { return m_cell; }

    double maxValue() const { return m_cell.maxValue(); }
    // Also lays the texts out again for the new longest text.
    void setMaxValue(double maximum);
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);

    QString elapsedText() const { return TrackSliderCell::stringFromSeconds(m_value); }
    QString remainingText() const { return TrackSliderCell::remainingString(m_value, maxValue()); }

    Color trackColor() const { return m_trackColor.value(); }
    // Fades the bar to the colour over kColorDuration.
    void setTrackColor(const Color &color);
    const AnimatedColor &trackLayerColor() const { return m_trackColor; }
    // Where the bar is drawn.
    QRectF trackRect() const;

    // A position the user chose by other means than the mouse (a screen
    // reader sets whole seconds).
    Q_INVOKABLE void setUserValue(int seconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void userChanged(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void themeUpdate();
    void showValue(double value);
    void choose(double value);

    TrackSliderCell m_cell;
    AnimatedColor m_trackColor;
    double m_value = 0.0;
};

} // namespace lumadeck
