#pragma once

#include "app/preferences/PreferencePane.h"

namespace lumadeck {

class SettingsStore;

// The Display pane: the panel's screen, side and slide duration.
//
// Creating it writes "location" and "animationDuration" when they are
// missing, so the panel finds them when it places itself.
class DisplayViewController final : public PreferencePane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplayViewController)

public:
    explicit DisplayViewController(SettingsStore *settings, QWidget *parent = nullptr);

    QString identifier() const override { return QStringLiteral("display"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

private:
    SettingsStore *m_settings;
};

} // namespace lumadeck
