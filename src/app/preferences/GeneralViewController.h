#pragma once

#include "app/preferences/PreferencePane.h"
#include "platform/GlobalShortcutBinder.h"
#include "platform/StartAtLoginController.h"

#include <QKeySequence>
#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lumadeck {

class HelpButton;
class ScaledSlider;
class SettingsStore;
class ShortcutRecorder;

// The General pane: screen-edge activation, sensitivities, start at login,
// automatic updates and the global shortcut.
//
// Creating it writes the missing defaults of the keys it owns and, the first
// time Lumadeck runs (no "bootOverride" stored yet, no autostart entry),
// switches start at login on and records that in "bootOverride". It then
// binds the stored global shortcut; each press shows the panel
// when it is closed and hides it when it is open.
//
// Every control stores its setting at once and passes the new value to the
// screen-edge tracker.
class GeneralViewController final : public PreferencePane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralViewController)

public:
    // binder: null for the platform's own.
    explicit GeneralViewController(SettingsStore *settings, StartAtLoginController startup = StartAtLoginController(),
                                   std::unique_ptr<GlobalShortcutBinder> binder = {}, QWidget *parent = nullptr);
    ~GeneralViewController() override;

    QString identifier() const override { return QStringLiteral("general"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    StartAtLoginController &startupController() { return m_startupController; }
    GlobalShortcutBinder *shortcutBinder() const { return m_binder.get(); }

    // Brings every control in line with the stored settings.
    void updateUI();

    void sensitivityPress();
    void hideSensitivityPress();
    void activationPointPress();
    void enableMousePress(bool checked);
    void bootLaunchPress(bool checked);
    void autoUpdatePress(bool checked);
    void resetPress();
    // The global shortcut was pressed.
    void shortcutPress();

    ScaledSlider *mouseSensSlider() const { return m_mouseSensSlider; }
    ScaledSlider *mouseHideSlider() const { return m_mouseHideSlider; }
    QLabel *sensitivityLabel() const { return m_sensitivityLabel; }
    QLabel *mouseHideSensLabel() const { return m_mouseHideSensLabel; }
    QLabel *mouseSensLabel() const { return m_mouseSensLabel; }
    QLabel *mouseHideLabel() const { return m_mouseHideLabel; }
    QLabel *mouseActivationLabel() const { return m_mouseActivationLabel; }
    QComboBox *mouseActivationButton() const { return m_mouseActivationButton; }
    QCheckBox *enableMouseButton() const { return m_enableMouseButton; }
    QCheckBox *bootLaunchButton() const { return m_bootLaunchButton; }
    QCheckBox *autoUpdateButton() const { return m_autoUpdateButton; }
    ShortcutRecorder *shortcutView() const { return m_shortcutView; }
    QLabel *shortcutStatusLabel() const { return m_shortcutStatusLabel; }
    QPushButton *resetButton() const { return m_resetButton; }
    HelpButton *helpButton() const { return m_helpButton; }

private:
    void writeMissingDefaults();
    void buildLayout();
    // The captions and figures that fade with screen-edge activation.
    QList<QLabel *> activationLabels() const;
    void setLabelsDimmed(bool dimmed);
    void bindStoredShortcut();
    QKeySequence storedShortcut() const;
    void shortcutRecorded(const QKeySequence &shortcut);
    void recordingChanged(bool recording);
    bool switchStartAtLogin(bool enabled);
    // Shows a state the program set, without it counting as the user's
    // change.
    static void showChecked(QCheckBox *box, bool checked);

    SettingsStore *m_settings;
    StartAtLoginController m_startupController;
    std::unique_ptr<GlobalShortcutBinder> m_binder;

    QCheckBox *m_enableMouseButton;
    QLabel *m_mouseActivationLabel = nullptr;
    QComboBox *m_mouseActivationButton;
    QLabel *m_mouseSensLabel = nullptr;
    ScaledSlider *m_mouseSensSlider;
    QLabel *m_sensitivityLabel;
    QLabel *m_mouseHideLabel = nullptr;
    ScaledSlider *m_mouseHideSlider;
    QLabel *m_mouseHideSensLabel;
    QCheckBox *m_bootLaunchButton;
    QCheckBox *m_autoUpdateButton;
    QLabel *m_shortcutLabel = nullptr;
    ShortcutRecorder *m_shortcutView;
    QLabel *m_shortcutStatusLabel;
    QPushButton *m_resetButton;
    HelpButton *m_helpButton;
};

} // namespace lumadeck
