/*
 * Draws a level bar whose fill animates between grades and can fade out. Two QVariantAnimations
 * drive the state: the grade animation writes m_shown and the fade animation writes m_fillOpacity,
 * and each step of either repaints. setGrade restarts the grade animation from the previous grade;
 * rollBack only fades the fill and leaves the grade untouched. paintEvent clips to a rounded
 * rectangle, paints the background, then paints the fraction m_shown of the bar from the left or
 * from the bottom.
 */
#include "charts/OGBar.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace lumadeck {

namespace {
// The platform's standard ease-in-ease-out timing.
QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}
} // namespace

OGBar::OGBar(QWidget *parent)
    : QWidget(parent)
    , m_gradeAnimation(new QVariantAnimation(this))
    , m_fadeAnimation(new QVariantAnimation(this))
{
    m_gradeAnimation->setEasingCurve(easeInEaseOut());
    connect(m_gradeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        update();
    });
    // m_isAnimating is cleared only here, so setGrade calls that arrive before the grade animation
    // ends are dropped.
    connect(m_gradeAnimation, &QVariantAnimation::finished, this, [this] { m_isAnimating = false; });

    m_fadeAnimation->setDuration(kRollBackMs);
    m_fadeAnimation->setStartValue(1.0);
    m_fadeAnimation->setEndValue(0.0);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fillOpacity = value.toDouble();
        update();
    });

    setAccessibleName(tr("Level"));
    updateAccessibleDescription();
}

OGBar::~OGBar() = default;

void OGBar::setGrade(float grade)
{
    if (m_isAnimating)
        return;
    // NaN and infinities become 0, and other values are clamped to [0, 1], so 1.3 becomes 1.
    const float g = std::isfinite(grade) ? std::clamp(grade, 0.0f, 1.0f) : 0.0f;
    m_isAnimating = true;
    // A new grade cancels a running fade and makes the fill fully opaque again.
    m_fadeAnimation->stop();
    m_fillOpacity = 1.0;
    // From empty the bar grows over a second; otherwise its end moves from
    // the previous grade over half a second.
    m_animationDuration = m_grade != 0.0f ? kMoveMs : kGrowMs;
    m_gradeAnimation->stop();
    m_gradeAnimation->setDuration(m_animationDuration);
    m_gradeAnimation->setStartValue(qreal(m_grade));
    m_gradeAnimation->setEndValue(qreal(g));
    // Until the animation's first step, paints show the old level.
    m_shown = m_grade;
    // m_grade holds the target at once, so the accessible text and the next setGrade's start value
    // use the new grade.
    m_grade = g;
    m_gradeAnimation->start();
    updateAccessibleDescription();
    update();
}

void OGBar::setBarColor(const QColor &color)
{
    m_barColor = color;
    update();
}

void OGBar::setBarColorGradientStart(const QColor &color)
{
    m_gradientStart = color;
    update();
}

void OGBar::setBarRadius(qreal radius)
{
    m_barRadius = radius;
    update();
}

void OGBar::setHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
    update();
}

void OGBar::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void OGBar::rollBack()
{
    // Stopping first restarts a fade that is already running from fully opaque.
    m_fadeAnimation->stop();
    m_fadeAnimation->start();
}

void OGBar::updateAccessibleDescription()
{
    // A grade of 0.456 is described as "46%".
    setAccessibleDescription(tr("%1%").arg(qRound(m_grade * 100.0f)));
}

void OGBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath rounded;
    rounded.addRoundedRect(bounds, m_barRadius, m_barRadius);
    // The clip gives both the background and the fill rounded corners.
    painter.setClipPath(rounded);
    painter.fillRect(bounds, m_backgroundColor);

    // The clamp keeps the drawn fill inside the bar whatever value m_shown holds.
    const qreal shown = std::clamp(m_shown, 0.0, 1.0);
    if (shown <= 0.0 || m_fillOpacity <= 0.0)
        return;
    const QRectF filled = m_horizontal
                              ? QRectF(0.0, 0.0, shown * bounds.width(), bounds.height())
                              : QRectF(0.0, bounds.height() * (1.0 - shown), bounds.width(), shown * bounds.height());
    // Without a valid bar colour the fill is green.
    const QColor end = m_barColor.isValid() ? m_barColor : QColor(Qt::green);
    painter.setOpacity(m_fillOpacity);
    if (m_gradientStart.isValid()) {
        // The gradient spans the whole bar; the fill shows as much of it as
        // the grade reaches.
        QLinearGradient gradient = m_horizontal ? QLinearGradient(bounds.topLeft(), bounds.topRight())
                                                : QLinearGradient(bounds.bottomLeft(), bounds.topLeft());
        gradient.setColorAt(0.0, m_gradientStart);
        gradient.setColorAt(1.0, end);
        painter.fillRect(filled, gradient);
    } else {
        painter.fillRect(filled, end);
    }
}

} // namespace lumadeck
