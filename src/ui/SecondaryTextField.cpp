#include "ui/SecondaryTextField.h"

#include "app/NotificationCenter.h"
#include "app/SettingsKeys.h"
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
    NotificationCenter::defaultCenter()->addObserver(notifications::ThemeUpdate, this, [this] { themeUpdate(); });
}

void SecondaryTextField::themeUpdate()
{
    m_textColor = ThemeManager::shared()->theme()->resolvedSecondaryLabelColor();
    setLabelTextColor(this, m_textColor);
}

} // namespace lumadeck
