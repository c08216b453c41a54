/*
 * Shows a label in the theme's resolved secondary label colour, applied at construction and again
 * on every theme update, which keeps it following the theme's material.
 */
#include "ui/SecondaryTextField.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"
#include "ui/LabelColor.h"

namespace lumadeck {

SecondaryTextField::SecondaryTextField(QWidget *parent)
    : SecondaryTextField(QString(), parent)
{}

SecondaryTextField::SecondaryTextField(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    themeUpdate();
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

void SecondaryTextField::themeUpdate()
{
    // The colour is kept in m_textColor, which textColor() returns, and also applied to the
    // palette.
    m_textColor = ThemeManager::shared()->theme()->resolvedSecondaryLabelColor();
    setLabelTextColor(this, m_textColor);
}

} // namespace lumadeck
