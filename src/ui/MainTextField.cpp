/*
 * Shows a label in the theme's resolved label colour, set once at construction and again on every
 * theme update.
 */
#include "ui/MainTextField.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"
#include "ui/LabelColor.h"

namespace lumadeck {

MainTextField::MainTextField(QWidget *parent)
    : MainTextField(QString(), parent)
{}

MainTextField::MainTextField(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    themeUpdate();
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

void MainTextField::themeUpdate()
{
    // The colour is kept in m_textColor as well as applied to the palette.
    m_textColor = ThemeManager::shared()->theme()->resolvedLabelColor();
    setLabelTextColor(this, m_textColor);
}

} // namespace lumadeck
