#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace lumadeck {

// A single fraction (the grade, 0 to 1) shown as a filled bar, from the left
// (horizontal) or from the bottom, inside rounded bounds.
//
// Every accepted grade animates: the first one after creation (from 0) grows
// the bar from empty over a second, later ones move its end over half a
// second, both easing in and out. A grade set while an animation runs is
// dropped, not queued, so of two grades in quick succession the bar shows
// the first.
//
// The battery pane's charge bar:
//   bar->setBarRadius(3);
//   bar->setBackgroundColor(QColor(0, 0, 0, 26));
//   bar->setBarColor(QColor(67, 186, 112));
//   bar->setHorizontal(true);
//   bar->setGrade(charge / 100);
class OGBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OGBar)

public:
    static constexpr int kGrowMs = 1000;
    static constexpr int kMoveMs = 500;
    static constexpr int kRollBackMs = 300;

    explicit OGBar(QWidget *parent = nullptr);
    ~OGBar() override;

    // The last accepted grade. Values outside 0..1 are kept within it; a
    // value that is not a number counts as 0.
    float grade() const { return m_grade; }
    // Shows a new grade, animated; ignored while an animation runs.
    void setGrade(float grade);
    bool isAnimating() const { return m_isAnimating; }
    // Length of the last grade animation in milliseconds (0 before the
    // first).
    int animationDuration() const { return m_animationDuration; }

    // Colour of the filled part; invalid (the default) fills green.
    QColor barColor() const { return m_barColor; }
    void setBarColor(const QColor &color);
    // When valid, the filled part is a gradient across the whole bar from
    // this colour (left or bottom) to the bar colour.
    QColor barColorGradientStart() const { return m_gradientStart; }
    void setBarColorGradientStart(const QColor &color);
    // Corner radius of the bar's bounds; 2 by default.
    qreal barRadius() const { return m_barRadius; }
    void setBarRadius(qreal radius);
    bool horizontal() const { return m_horizontal; }
    void setHorizontal(bool horizontal);
    // The unfilled part; transparent by default.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // Fades the filled part out over kRollBackMs; the next accepted grade
    // shows it again.
    void rollBack();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleDescription();

    float m_grade = 0.0f;
    qreal m_shown = 0.0; // fraction drawn at this moment
    qreal m_fillOpacity = 1.0;
    bool m_isAnimating = false;
    int m_animationDuration = 0;
    QColor m_barColor;
    QColor m_gradientStart;
    qreal m_barRadius = 2.0;
    bool m_horizontal = false;
    QColor m_backgroundColor = Qt::transparent;
    QVariantAnimation *m_gradeAnimation;
    QVariantAnimation *m_fadeAnimation;
};

} // namespace lumadeck
