/*
 * Fills its area with an AnimatedColor that starts as the theme's tint colour and fades to each
 * new theme's tint.
 */
#include "ui/TintedView.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"

#include <QPaintEvent>
#include <QPainter>

namespace lumadeck {

TintedView::TintedView(QWidget *parent)
    : QWidget(parent)
    , m_tint(ThemeManager::shared()->theme()->tintColor())
{
    // Each step of the fade emits changed, which schedules a repaint.
    connect(&m_tint, &AnimatedColor::changed, this, qOverload<>(&QWidget::update));
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

void TintedView::themeUpdate()
{
    m_tint.animateWithColor(ThemeManager::shared()->theme()->tintColor(), kDuration);
}

void TintedView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the region being repainted is filled.
    painter.fillRect(event->rect(), m_tint.presented());
}

} // namespace lumadeck
