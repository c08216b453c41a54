#include "app/preferences/DisplayViewController.h"

#include "app/SettingsKeys.h"
#include "app/SettingsStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumadeck {

DisplayViewController::DisplayViewController(SettingsStore *settings, QWidget *parent)
    : PreferencePane(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("DisplayView"));
    setAccessibleName(tr("Display"));

    if (!m_settings->contains(keys::Location))
        m_settings->setValue(keys::Location, QString(defaults::Location));
    if (!m_settings->contains(keys::AnimationDuration))
        m_settings->setValue(keys::AnimationDuration, defaults::AnimationDuration);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(tr("Display"), this);
    heading->setAccessibleName(tr("Display preferences"));
    layout->addWidget(heading);
    layout->addStretch();
}

QIcon DisplayViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("video-display"), QIcon(QStringLiteral(":/icons/menubar.svg")));
}

QString DisplayViewController::toolbarItemLabel() const
{
    //: Toolbar item name for Display preference pane
    return tr("Display");
}

} // namespace lumadeck
