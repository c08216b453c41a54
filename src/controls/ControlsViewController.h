#pragma once

#include "controls/MusicViewController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace lumadeck {

class BrightnessController;
class FlatButton;
class NightModeController;
class PaneResizing;

// The Controls page, the panel's first page: a fixed stack of, from the
// top, the row of toggle buttons, night mode, brightness, music, the file
// shelf and the shortcuts. A slot whose pane does not exist is left out of
// the stack and takes no space. The page owns its panes; each pane keeps
// itself current. The page only restyles the toggle row on theme changes
// and passes on what the panel tells it (the panel to resize through, and
// whether the panel is shown).
//
// The toggles are checkable FlatButtons named for screen readers "Do Not
// Disturb", "Wi-Fi", "Bluetooth" and "Hide desktop icons"; each stays
// disabled until its service is there, and its checked state shows that
// service's state.
class ControlsViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlsViewController)

public:
    static constexpr int kToggleRowHeight = 64;
    static constexpr int kToggleSize = 50;

    // A page whose music pane follows the players on the session bus.
    explicit ControlsViewController(QObject *parent = nullptr);
    // A page whose music pane gets its players from the factory.
    explicit ControlsViewController(MusicViewController::AgentFactory agentFactory, QObject *parent = nullptr);
    ~ControlsViewController() override;

    QWidget *view() const { return m_view; }
    // Panes made by whoever builds the page; taken before setUp() into
    // their slots, owned from then on.
    void setNightModeController(NightModeController *nightMode);
    void setBrightnessController(BrightnessController *brightness);

    // Builds the stack. Runs once, after the panel has taken the page.
    void setUp();
    // The file shelf's pane, made by whoever builds the panel (pages do not
    // know each other); set before setUp(). The page takes the view.
    void setShelfView(QWidget *view) { m_shelfView = view; }

    void setPanel(PaneResizing *panel);
    // The panel opened (true) or started to close (false).
    void setPanelShown(bool shown);

    void themeUpdate();

    // The pane views in stack order (toggle row first).
    QList<QWidget *> paneViews() const;

    QWidget *toggleView() const { return m_toggleView; }
    FlatButton *doNotDisturbButton() const { return m_doNotDisturbButton; }
    FlatButton *wifiButton() const { return m_wifiButton; }
    FlatButton *bluetoothButton() const { return m_bluetoothButton; }
    FlatButton *desktopButton() const { return m_desktopButton; }
    MusicViewController *musicController() const { return m_musicController; }
    NightModeController *nightModeController() const { return m_nightModeController; }
    BrightnessController *brightnessController() const { return m_brightnessController; }

private:
    FlatButton *addToggle(const QString &name, const QString &image);

    QPointer<QWidget> m_view;
    QVBoxLayout *m_stack = nullptr;
    bool m_assembled = false;

    QPointer<QWidget> m_toggleView;
    FlatButton *m_doNotDisturbButton = nullptr;
    FlatButton *m_wifiButton = nullptr;
    FlatButton *m_bluetoothButton = nullptr;
    FlatButton *m_desktopButton = nullptr;
    MusicViewController *m_musicController = nullptr;
    NightModeController *m_nightModeController = nullptr;
    BrightnessController *m_brightnessController = nullptr;
    QPointer<QWidget> m_shelfView;
};

} // namespace lumadeck
