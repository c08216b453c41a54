#pragma once

#include "panel/PanelControlling.h"

#include <QIcon>
#include <QString>
#include <QWidget>

namespace lumadeck {

// One pane of the preferences window: a view plus what its toolbar item shows.
class PreferencePane : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual QString identifier() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;

    // The live panel the pane adjusts, handed over by whoever builds the
    // window. It may be missing (before start-up has placed a panel, in
    // tests): the pane then only stores its settings.
    void setPanel(PanelControlling *panel) { m_panel = panel; }
    PanelControlling *livePanel() const { return m_panel; }
    TrackingControlling *liveTracker() const { return m_panel ? m_panel->trackingController() : nullptr; }

private:
    PanelControlling *m_panel = nullptr;
};

} // namespace lumadeck
