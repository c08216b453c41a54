#include "app/preferences/GeneralViewController.h"

#include "app/SettingsKeys.h"
#include "app/SettingsStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumadeck {

GeneralViewController::GeneralViewController(SettingsStore *settings, StartAtLoginController startup, QWidget *parent)
    : PreferencePane(parent)
    , m_settings(settings)
    , m_startupController(std::move(startup))
{
    setObjectName(QStringLiteral("GeneralView"));
    setAccessibleName(tr("General"));

    // Only missing keys are written: a stored 0 or false is the user's choice.
    if (!m_settings->contains(keys::MouseActivation))
        m_settings->setValue(keys::MouseActivation, defaults::MouseActivation);
    if (!m_settings->contains(keys::ActivationPoint))
        m_settings->setValue(keys::ActivationPoint, QString(defaults::ActivationPoint));
    if (!m_settings->contains(keys::MouseShowSensitivity))
        m_settings->setValue(keys::MouseShowSensitivity, defaults::MouseShowSensitivity);
    if (!m_settings->contains(keys::MouseHideSensitivity))
        m_settings->setValue(keys::MouseHideSensitivity, defaults::MouseHideSensitivity);

    // "bootOverride" is written once the user has touched the start-at-login
    // checkbox; until then Lumadeck starts at login.
    if (!m_settings->contains(keys::BootOverride))
        m_startupController.setStartAtLogin(true);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(tr("General"), this);
    heading->setAccessibleName(tr("General preferences"));
    layout->addWidget(heading);
    layout->addStretch();
}

QIcon GeneralViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("preferences-system"), QIcon(QStringLiteral(":/icons/menubar.svg")));
}

QString GeneralViewController::toolbarItemLabel() const
{
    //: Toolbar item name for General preference pane
    return tr("General");
}

} // namespace lumadeck
