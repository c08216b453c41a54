#pragma once

#include "app/preferences/PreferencePane.h"
#include "platform/StartAtLoginController.h"

namespace lumadeck {

class SettingsStore;

// The General pane: screen-edge activation, sensitivities, start at login,
// automatic updates and the global shortcut.
//
// Creating it writes the missing defaults of the keys it owns and, the first
// time Lumadeck runs (no "bootOverride" stored yet), switches start at login
// on.
class GeneralViewController final : public PreferencePane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralViewController)

public:
    explicit GeneralViewController(SettingsStore *settings, StartAtLoginController startup = StartAtLoginController(),
                                   QWidget *parent = nullptr);

    QString identifier() const override { return QStringLiteral("general"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    StartAtLoginController &startupController() { return m_startupController; }

private:
    SettingsStore *m_settings;
    StartAtLoginController m_startupController;
};

} // namespace lumadeck
