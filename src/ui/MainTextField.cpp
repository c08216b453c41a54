#include "ui/MainTextField.h"

#include "app/NotificationCenter.h"
#include "app/SettingsKeys.h"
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
    NotificationCenter::defaultCenter()->addObserver(notifications::ThemeUpdate, this, [this] { themeUpdate(); });
}

void MainTextField::themeUpdate()
{
    m_textColor = ThemeManager::shared()->theme()->resolvedLabelColor();
    setLabelTextColor(this, m_textColor);
}

} // namespace lumadeck
