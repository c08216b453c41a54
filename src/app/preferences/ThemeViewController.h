#pragma once

#include "app/preferences/PreferencePane.h"
#include "themes/Theme.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace lumadeck {

class ColorWell;
class NotificationCenter;
class SettingsStore;
class ThemeBrowserController;
class ThemeListModel;
class ThemeManager;
class ThemeUploadController;

// The Theme pane: the list of themes (choosing one applies it at once), the
// selected theme's colours, material, graph edges and vibrancy edited live,
// Save / Save as / Reset / Delete, theme files (Export... / Import...), the
// theme server's browser and upload sheets, and the switch and service of
// the public-address lookup.
//
// Every edit changes the selected theme in place and posts "themeUpdate",
// so the panel follows at once; the list redraws the edited row 0.1 s
// after the last edit, with "*" while the theme has unsaved changes.
class ThemeViewController final : public PreferencePane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeViewController)

public:
    static constexpr int kRowRefreshDelayMs = 100;

    // The colour controls, in the order the pane shows them.
    enum class Well {
        Panel,
        Tint,
        Control,
        Active,
        Button,
        ButtonDetail,
        ActiveButtonDetail,
        Knob,
        Graph,
        Label,
        SecondaryLabel,
    };
    static constexpr int kWellCount = 11;

    ThemeViewController(ThemeManager *themes, SettingsStore *settings, NotificationCenter *center,
                        QWidget *parent = nullptr);
    ~ThemeViewController() override;

    QString identifier() const override { return QStringLiteral("theme"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    // Shows the selected theme in the controls and sets what is enabled.
    void showTheme();
    // Selects a row as the user would (the row's theme becomes the
    // selected theme). Group rows and rows past the list are refused.
    bool selectRow(int row);
    int selectedRow() const;

    void colorDidChange(Well well, const Color &color);
    void materialPress();
    void graphBorderStylePress();
    void vibrantPress();
    void saveMenuPress();
    void saveAsMenuPress();
    void resetPress();
    void removePress();
    void browsePress();
    void uploadPress();
    void exportPress();
    void importPress();

    QListView *tableView() const { return m_tableView; }
    ThemeListModel *model() const { return m_model; }
    ColorWell *colorWell(Well well) const { return m_wells.at(std::size_t(well)); }
    QComboBox *materialButton() const { return m_materialButton; }
    QComboBox *graphBorderStyleButton() const { return m_graphBorderStyleButton; }
    QCheckBox *vibrantLabelsButton() const { return m_vibrantLabelsButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *saveAsButton() const { return m_saveAsButton; }
    QPushButton *resetButton() const { return m_resetButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *browseButton() const { return m_browseButton; }
    QPushButton *shareButton() const { return m_shareButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QPushButton *importButton() const { return m_importButton; }
    QCheckBox *ipLookupButton() const { return m_ipLookupButton; }
    QLineEdit *ipLookupHostField() const { return m_ipLookupHostField; }
    QLabel *ipLookupHostError() const { return m_ipLookupHostError; }
    ThemeBrowserController *browserController() const { return m_browserController; }
    ThemeUploadController *uploadController() const { return m_uploadController; }
    // The dialog on screen, if any (tests answer it).
    QDialog *saveAsDialog() const { return m_saveAsDialog; }
    QMessageBox *deleteDialog() const { return m_deleteDialog; }
    QFileDialog *fileDialog() const { return m_fileDialog; }
    // True while a theme file is being read or written.
    bool fileBusy() const { return m_fileBusy; }

private:
    void buildLayout();
    void buildLookupControls();
    void tableViewSelectionDidChange();
    // Selects the row of the selected theme without selecting it anew.
    void showSelection();
    void themeUpdate();
    void themeDownload();
    void refreshSelectedRow();
    void updateEnabledButtons();
    void saveAsConfirmed(const QString &name);
    void removeConfirmed(const ThemePtr &theme, int row);
    void edited();
    void ipLookupPress();
    void ipLookupHostPress();
    // The lookup's switch and service as stored.
    void showLookupSwitch();
    void showLookupHost();
    QFileDialog *openFileDialog(bool save);

    ThemeManager *m_themes;
    SettingsStore *m_settings;
    NotificationCenter *m_center;
    ThemeListModel *m_model;
    QListView *m_tableView;
    std::array<ColorWell *, kWellCount> m_wells{};
    QComboBox *m_materialButton;
    QComboBox *m_graphBorderStyleButton;
    QCheckBox *m_vibrantLabelsButton;
    QPushButton *m_saveButton;
    QPushButton *m_saveAsButton;
    QPushButton *m_resetButton;
    QPushButton *m_removeButton;
    QPushButton *m_browseButton;
    QPushButton *m_shareButton;
    QPushButton *m_exportButton;
    QPushButton *m_importButton;
    QCheckBox *m_ipLookupButton = nullptr;
    QLineEdit *m_ipLookupHostField = nullptr;
    QLabel *m_ipLookupHostError = nullptr;
    ThemeBrowserController *m_browserController;
    ThemeUploadController *m_uploadController;
    QPointer<QDialog> m_saveAsDialog;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QFileDialog> m_fileDialog;
    QTimer m_lastChangeTimer;
    bool m_showingSelection = false;
    bool m_fileBusy = false;
};

} // namespace lumadeck
