/*
 * Draws one line of text in a fixed 12-pixel font, coloured by resolving its text colour against
 * the theme's material, and moves itself with an eased position animation. The material is read at
 * construction and again on each theme update, so a repaint always uses the current one.
 */
#include "ui/LayerTextField.h"

#include "core/AnimationTime.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"

#include <QPainter>
#include <QPropertyAnimation>

using namespace Qt::StringLiterals;

namespace lumadeck {

LayerTextField::LayerTextField(QWidget *parent)
    : QWidget(parent)
    , m_material(ThemeManager::shared()->theme()->material())
{
    setStringValue(u"asdas"_s);
    observeThemeUpdate(this, [this] {
        // Only the material is refreshed; the set text colour stays, and drawnTextColor resolves
        // it again on paint.
        m_material = ThemeManager::shared()->theme()->material();
        update();
    });
}

void LayerTextField::setStringValue(const QString &text)
{
    m_string = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LayerTextField::setTextColor(const Color &color)
{
    m_textColor = color;
    update();
}

Color LayerTextField::drawnTextColor() const
{
    return Theme::resolvedLabelColor(m_textColor, m_material);
}

QFont LayerTextField::textFont() const
{
    QFont f = font();
    // The pixel size overrides whatever size the widget's font has, so the text's height does not
    // follow font changes.
    f.setPixelSize(kFontPixelSize);
    return f;
}

QRectF LayerTextField::textRect() const
{
    const qreal h = QFontMetricsF(textFont()).height();
    return {0, (height() - h) * 0.5, qreal(width()), h};
}

QPropertyAnimation *LayerTextField::animateOrigin(const QPoint &to, double seconds)
{
    // No start value is set, so the animation starts from the label's current position; parenting
    // it to the label ends it with the label.
    auto *animation = new QPropertyAnimation(this, "pos", this);
    animation->setEndValue(to);
    animation->setDuration(animationMilliseconds(seconds));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The returned pointer is only valid until the animation stops, since it then deletes itself.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QSize LayerTextField::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    return {metrics.horizontalAdvance(m_string), metrics.height()};
}

void LayerTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(drawnTextColor().toQColor());
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_string);
}

} // namespace lumadeck
