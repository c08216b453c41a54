/*
 * The Theme preferences pane shows a list of themes (ThemeListModel drawn by ThemeCellDelegate)
 * beside controls that edit the store's current theme in place, plus buttons to save, reset,
 * delete, export, import, browse and share, and a public-address lookup group backed by the
 * settings store. Selecting a row makes its theme current through ThemeManager::setTheme, and
 * showTheme copies its values into the controls. Each edit writes the theme and posts ThemeUpdate,
 * which this pane observes by restarting a single-shot timer, so the row's "*" and the buttons
 * refresh once edits pause. m_showingSelection marks selection changes the pane makes itself, so
 * they do not set the theme again.
 */
#include "app/preferences/ThemeViewController.h"

#include "app/preferences/BackgroundTask.h"
#include "app/preferences/ColorWell.h"
#include "app/preferences/ThemeBrowserController.h"
#include "app/preferences/ThemeCellView.h"
#include "app/preferences/ThemeListModel.h"
#include "app/preferences/ThemeUploadController.h"
#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ThemeFile.h"
#include "themes/ThemeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace lumadeck {

namespace {

// The colour controls: what each is called, what it shows and what it sets.
// The panel and label colours show their effective values and set the
// stored ones; they only mean something while vibrancy is off.
struct WellInfo {
    // Caption of the well, translated through tr().
    const char *name;
    // Object name given to the well.
    const char *outlet;
    // Getter whose value the well shows.
    Color (Theme::*shown)() const;
    // Setter the well's colour is written through.
    void (Theme::*set)(const Color &);
    // True for wells disabled while vibrancy is on.
    bool onlyWithoutVibrancy;
};

// Wells are identified by their index in this table: the constructor passes Well(i) and
// colorDidChange turns it back into i to pick the getter and setter.
constexpr WellInfo kWells[ThemeViewController::kWellCount] = {
    {QT_TRANSLATE_NOOP("ThemeViewController", "Panel"), "panelColorWell", &Theme::panelColor, &Theme::setPanelColor,
     true},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Tint"), "tintColorWell", &Theme::tintColor, &Theme::setTintColor, false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Controls"), "controlColorWell", &Theme::controlColor,
     &Theme::setControlColor, false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Active"), "activeColorWell", &Theme::activeColor, &Theme::setActiveColor,
     false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Buttons"), "buttonColorWell", &Theme::buttonColor,
     &Theme::setButtonColor, false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Button symbols"), "buttonDetailColorWell", &Theme::buttonDetailColor,
     &Theme::setButtonDetailColor, false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Active button symbols"), "activeButtonDetailColorWell",
     &Theme::activeButtonDetailColor, &Theme::setActiveButtonDetailColor, false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Slider knobs"), "knobColorWell", &Theme::knobColor, &Theme::setKnobColor,
     false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Graphs"), "graphColorWell", &Theme::graphColor, &Theme::setGraphColor,
     false},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Labels"), "labelColorWell", &Theme::labelColor, &Theme::setLabelColor,
     true},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Secondary labels"), "secondaryLabelColorWell",
     &Theme::secondaryLabelColor, &Theme::setSecondaryLabelColor, true},
};

struct MaterialChoice {
    const char *title;
    int value;
};
// Each combo entry carries its material value as item data. showTheme finds the entry by that
// data, so a material not listed here leaves no entry selected.
constexpr MaterialChoice kMaterials[] = {
    {QT_TRANSLATE_NOOP("ThemeViewController", "Light"), material::Light},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Medium Light"), material::MediumLight},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Dark"), material::Dark},
    {QT_TRANSLATE_NOOP("ThemeViewController", "Ultra Dark"), material::UltraDark},
};

// Order of the graph-edge choices in the combo.
constexpr BorderStyle kBorderStyles[] = {BorderStyle::lighter, BorderStyle::darker, BorderStyle::none};

QString fileNameFor(const Theme &theme)
{
    // Each run of characters other than word characters, hyphens and spaces becomes one space,
    // then whitespace is collapsed. For example, "Night/Owl: v2" becomes "Night Owl v2.json", and
    // a name with nothing left becomes "Theme.json".
    static const QRegularExpression unsafe(QStringLiteral("[^\\w\\- ]+"));
    QString base = theme.name();
    base.replace(unsafe, QStringLiteral(" "));
    base = base.simplified();
    return (base.isEmpty() ? QStringLiteral("Theme") : base) + QStringLiteral(".json");
}

// An address the public-address lookup can use: http(s) with a host.
bool usableLookupHost(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1StringView("http") || url.scheme() == QLatin1StringView("https"));
}

} // namespace

ThemeViewController::ThemeViewController(ThemeManager *themes, SettingsStore *settings, NotificationCenter *center,
                                         QWidget *parent)
    : PreferencePane(parent)
    , m_themes(themes)
    , m_settings(settings)
    , m_center(center)
    , m_model(new ThemeListModel(themes, this))
    , m_tableView(new QListView(this))
    , m_materialButton(new QComboBox(this))
    , m_graphBorderStyleButton(new QComboBox(this))
    , m_vibrantLabelsButton(new QCheckBox(tr("Vibrancy (translucent panel, system label colours)"), this))
    , m_saveButton(new QPushButton(tr("Save"), this))
    , m_saveAsButton(new QPushButton(tr("Save as..."), this))
    , m_resetButton(new QPushButton(tr("Reset"), this))
    , m_removeButton(new QPushButton(tr("Delete"), this))
    , m_browseButton(new QPushButton(tr("Browse Themes..."), this))
    , m_shareButton(new QPushButton(tr("Share Theme..."), this))
    , m_exportButton(new QPushButton(tr("Export..."), this))
    , m_importButton(new QPushButton(tr("Import..."), this))
    , m_browserController(new ThemeBrowserController(themes, center, this))
    , m_uploadController(new ThemeUploadController(themes, center, this))
{
    setObjectName(QStringLiteral("ThemeView"));
    setAccessibleName(tr("Theme"));

    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new ThemeCellDelegate(m_tableView));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Item sizes are not uniform because group rows and theme rows differ in height.
    m_tableView->setUniformItemSizes(false);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setMinimumWidth(210);
    m_tableView->setAccessibleName(tr("Themes"));

    // One ColorWell per kWells entry. The lambda captures the index, so each well reports through
    // colorDidChange with its own Well value.
    for (int i = 0; i < kWellCount; ++i) {
        auto *well = new ColorWell(this);
        well->setObjectName(QLatin1StringView(kWells[i].outlet));
        well->setAccessibleName(tr("%1 colour").arg(tr(kWells[i].name)));
        m_wells[std::size_t(i)] = well;
        connect(well, &ColorWell::colorChanged, this,
                [this, i](const Color &color) { colorDidChange(Well(i), color); });
    }
    for (const MaterialChoice &choice : kMaterials)
        m_materialButton->addItem(tr(choice.title), choice.value);
    for (BorderStyle style : kBorderStyles)
        m_graphBorderStyleButton->addItem(tr(qPrintable(borderStyleTitle(style))), int(style));

    buildLayout();

    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ThemeViewController::tableViewSelectionDidChange);
    // activated fires only on a user's choice, not on setCurrentIndex, so showTheme filling the
    // combos does not write back into the theme.
    connect(m_materialButton, &QComboBox::activated, this, &ThemeViewController::materialPress);
    connect(m_graphBorderStyleButton, &QComboBox::activated, this, &ThemeViewController::graphBorderStylePress);
    // toggled, not clicked: a screen reader's Toggle counts as the user's.
    connect(m_vibrantLabelsButton, &QCheckBox::toggled, this, &ThemeViewController::vibrantPress);
    connect(m_saveButton, &QPushButton::clicked, this, &ThemeViewController::saveMenuPress);
    connect(m_saveAsButton, &QPushButton::clicked, this, &ThemeViewController::saveAsMenuPress);
    connect(m_resetButton, &QPushButton::clicked, this, &ThemeViewController::resetPress);
    connect(m_removeButton, &QPushButton::clicked, this, &ThemeViewController::removePress);
    connect(m_browseButton, &QPushButton::clicked, this, &ThemeViewController::browsePress);
    connect(m_shareButton, &QPushButton::clicked, this, &ThemeViewController::uploadPress);
    connect(m_exportButton, &QPushButton::clicked, this, &ThemeViewController::exportPress);
    connect(m_importButton, &QPushButton::clicked, this, &ThemeViewController::importPress);

    // Single-shot and restarted on each ThemeUpdate, so a burst of edits refreshes the row once,
    // kRowRefreshDelayMs after the last.
    m_lastChangeTimer.setSingleShot(true);
    m_lastChangeTimer.setInterval(kRowRefreshDelayMs);
    connect(&m_lastChangeTimer, &QTimer::timeout, this, &ThemeViewController::refreshSelectedRow);
    // ThemeUpdate is also posted by this pane's own edited(); ThemeDownload makes the list reread
    // the store.
    m_center->addObserver(notifications::ThemeUpdate, this, [this] { themeUpdate(); });
    m_center->addObserver(notifications::ThemeDownload, this, [this] { themeDownload(); });

    // Selects the current theme's row under the m_showingSelection guard, then fills the controls
    // from the theme.
    showSelection();
    showTheme();
}

ThemeViewController::~ThemeViewController() = default;

void ThemeViewController::buildLayout()
{
    m_materialButton->setAccessibleName(tr("Material"));
    m_graphBorderStyleButton->setAccessibleName(tr("Graph edges"));
    m_vibrantLabelsButton->setAccessibleName(tr("Vibrancy"));
    m_vibrantLabelsButton->setToolTip(tr("A translucent panel whose labels take the system's label colours"));
    const std::pair<QPushButton *, QString> names[] = {
        {m_saveButton, tr("Save")},     {m_saveAsButton, tr("Save as")},       {m_resetButton, tr("Reset")},
        {m_removeButton, tr("Delete")}, {m_browseButton, tr("Browse themes")}, {m_shareButton, tr("Share theme")},
        {m_exportButton, tr("Export")}, {m_importButton, tr("Import")},
    };
    // None of the pane's buttons is auto-default, so Return in a field does not press one of them.
    for (const auto &[button, name] : names) {
        button->setAccessibleName(name);
        button->setAutoDefault(false);
    }
    m_saveButton->setToolTip(tr("Store the changes of this theme"));
    m_saveAsButton->setToolTip(tr("Store this theme under a new name"));
    m_resetButton->setToolTip(tr("Discard the changes not yet saved"));
    m_exportButton->setToolTip(tr("Write this theme to a file"));
    m_importButton->setToolTip(tr("Add a theme from a file"));
    m_browseButton->setToolTip(tr("Themes other people shared"));
    m_shareButton->setToolTip(tr("Upload this theme for others"));

    auto *look = new QFormLayout;
    auto *materialLabel = new QLabel(tr("Material:"), this);
    materialLabel->setBuddy(m_materialButton);
    look->addRow(materialLabel, m_materialButton);
    auto *edgeLabel = new QLabel(tr("Graph edges:"), this);
    edgeLabel->setBuddy(m_graphBorderStyleButton);
    look->addRow(edgeLabel, m_graphBorderStyleButton);
    look->addRow(m_vibrantLabelsButton);

    auto *colours = new QGridLayout;
    colours->setHorizontalSpacing(8);
    colours->setVerticalSpacing(4);
    for (int i = 0; i < kWellCount; ++i) {
        auto *caption = new QLabel(tr(kWells[i].name) + QLatin1Char(':'), this);
        caption->setBuddy(m_wells[std::size_t(i)]);
        // Two wells per grid row, each as caption then well. Well 3, for instance, goes to row 1
        // with its caption in column 2 and the well in column 3.
        const int row = i / 2;
        const int column = (i % 2) * 2;
        colours->addWidget(caption, row, column, Qt::AlignRight);
        colours->addWidget(m_wells[std::size_t(i)], row, column + 1, Qt::AlignLeft);
    }
    auto *colourBox = new QGroupBox(tr("Colours"), this);
    colourBox->setLayout(colours);

    auto *editor = new QVBoxLayout;
    editor->addLayout(look);
    editor->addWidget(colourBox);
    editor->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(m_tableView, 1);
    top->addLayout(editor);

    auto *store = new QHBoxLayout;
    for (QPushButton *button : {m_saveButton, m_saveAsButton, m_resetButton, m_removeButton})
        store->addWidget(button);
    store->addStretch();
    store->addWidget(m_exportButton);
    store->addWidget(m_importButton);

    auto *share = new QHBoxLayout;
    share->addWidget(m_browseButton);
    share->addWidget(m_shareButton);
    share->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(store);
    layout->addLayout(share);
    // Creates the lookup widgets that the group box below lays out.
    buildLookupControls();
    auto *lookup = new QGroupBox(tr("Public address"), this);
    auto *lookupLayout = new QFormLayout(lookup);
    lookupLayout->addRow(m_ipLookupButton);
    auto *hostLabel = new QLabel(tr("Lookup service:"), this);
    hostLabel->setBuddy(m_ipLookupHostField);
    lookupLayout->addRow(hostLabel, m_ipLookupHostField);
    lookupLayout->addRow(QString(), m_ipLookupHostError);
    layout->addWidget(lookup);
}

void ThemeViewController::buildLookupControls()
{
    m_ipLookupButton = new QCheckBox(tr("Look up the public address and its location"), this);
    m_ipLookupButton->setAccessibleName(tr("Look up the public address"));
    m_ipLookupButton->setToolTip(tr("The network pane asks an outside service for this machine's public address"));
    m_ipLookupHostField = new QLineEdit(this);
    m_ipLookupHostField->setAccessibleName(tr("Lookup service"));
    m_ipLookupHostField->setPlaceholderText(QString(keys::IpLookupHost.defaultValue));
    m_ipLookupHostField->setClearButtonEnabled(true);
    m_ipLookupHostError = new QLabel(this);
    m_ipLookupHostError->setAccessibleName(tr("Lookup service problem"));
    m_ipLookupHostError->setWordWrap(true);
    m_ipLookupHostError->hide();

    // Filled from the store before the signals are connected, so showing the stored values does
    // not write them back.
    showLookupSwitch();
    showLookupHost();
    connect(m_ipLookupButton, &QCheckBox::toggled, this, &ThemeViewController::ipLookupPress);
    connect(m_ipLookupHostField, &QLineEdit::editingFinished, this, &ThemeViewController::ipLookupHostPress);
    // The settings file may be edited while the pane is open.
    connect(m_settings, &SettingsStore::valueChanged, this, [this](const QString &key) {
        // Only the two lookup keys are mirrored; other keys are ignored here.
        if (key == keys::IpLookupEnabled.name)
            showLookupSwitch();
        else if (key == keys::IpLookupHost.name)
            showLookupHost();
    });
}

void ThemeViewController::showLookupSwitch()
{
    {
        // Blocked so that showing the stored switch does not run ipLookupPress and store the value
        // again.
        const QSignalBlocker shown(m_ipLookupButton);
        m_ipLookupButton->setChecked(m_settings->read(keys::IpLookupEnabled));
    }
    // The service field can only be edited while the lookup is on.
    m_ipLookupHostField->setEnabled(m_ipLookupButton->isChecked());
}

void ThemeViewController::showLookupHost()
{
    // What is stored, as it is: a value the lookup cannot use is shown with
    // the reason, so it can be put right here.
    const QString storedHost = m_settings->value(keys::IpLookupHost).toString();
    m_ipLookupHostField->setText(storedHost);
    // The error shows only when the store holds a value of its own that is unusable; with nothing
    // stored, the field shows the default as its placeholder.
    if (m_settings->contains(keys::IpLookupHost) && !usableLookupHost(storedHost)) {
        m_ipLookupHostError->setText(tr("The stored lookup service is not an http or https address, so the lookup "
                                        "is off until it is put right."));
        m_ipLookupHostError->show();
    } else {
        m_ipLookupHostError->hide();
    }
}

QIcon ThemeViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(
        QStringLiteral("preferences-desktop-theme"),
        QIcon::fromTheme(QStringLiteral("preferences-desktop-color"), QIcon(QStringLiteral(":/icons/menubar.svg"))));
}

QString ThemeViewController::toolbarItemLabel() const
{
    //: Toolbar item name for Theme preference pane
    return tr("Theme");
}

int ThemeViewController::selectedRow() const
{
    // With single selection, the first selected row is the only one; -1 when nothing is selected.
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

bool ThemeViewController::selectRow(int row)
{
    const QModelIndex index = m_model->index(row);
    // Group rows and rows without a theme return false so the caller can fall back. A successful
    // selection emits selectionChanged, which reaches tableViewSelectionDidChange.
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsSelectable))
        return false;
    m_tableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tableView->scrollTo(index);
    return true;
}

void ThemeViewController::showSelection()
{
    const int row = m_model->rowForTheme(m_themes->theme());
    // Nothing happens when the current theme's row is already selected, so no selection signal
    // fires.
    if (row == selectedRow())
        return;
    // Marked so that tableViewSelectionDidChange ignores this change and does not call setTheme
    // again.
    m_showingSelection = true;
    // A current theme that is not in the list clears the selection.
    if (row < 0)
        m_tableView->selectionModel()->clearSelection();
    else
        selectRow(row);
    m_showingSelection = false;
}

void ThemeViewController::tableViewSelectionDidChange()
{
    if (m_showingSelection)
        return;
    // No selection gives row -1 and a null theme, so the store's current theme is kept.
    const ThemePtr theme = m_model->themeForRow(selectedRow());
    if (!theme)
        return;
    m_themes->setTheme(theme);
    showTheme();
}

void ThemeViewController::showTheme()
{
    const ThemePtr theme = m_themes->theme();
    const bool vibrant = theme->enableVibrancy();
    for (int i = 0; i < kWellCount; ++i) {
        ColorWell *well = m_wells[std::size_t(i)];
        // Each well shows its getter's value, and is disabled while vibrancy is on if its entry is
        // marked onlyWithoutVibrancy.
        well->setColor(((*theme).*kWells[i].shown)());
        well->setEnabled(!(kWells[i].onlyWithoutVibrancy && vibrant));
    }
    // Signals are blocked while the combos and the switch are set from the theme, so vibrantPress,
    // tied to toggled, does not run and edit the theme again.
    const QSignalBlocker materialBlocker(m_materialButton);
    m_materialButton->setCurrentIndex(m_materialButton->findData(theme->material()));
    const QSignalBlocker edgeBlocker(m_graphBorderStyleButton);
    m_graphBorderStyleButton->setCurrentIndex(m_graphBorderStyleButton->findData(int(theme->graphBorderStyle())));
    {
        const QSignalBlocker shown(m_vibrantLabelsButton);
        m_vibrantLabelsButton->setChecked(vibrant);
    }
    updateEnabledButtons();
}

void ThemeViewController::updateEnabledButtons()
{
    const ThemePtr theme = m_themes->theme();
    // A standard theme can be saved under a new name but cannot be saved over or deleted. Reset is
    // only enabled while the theme differs from its saved state.
    const bool standard = m_themes->isStandardWithTheme(*theme);
    m_removeButton->setEnabled(!standard);
    m_saveButton->setEnabled(!standard);
    m_saveAsButton->setEnabled(true);
    m_resetButton->setEnabled(!m_themes->isSavedWithTheme(*theme));
}

void ThemeViewController::edited()
{
    // The pane hears this notification through its own observer (themeUpdate), so every edit ends
    // in the delayed row refresh.
    m_center->post(notifications::ThemeUpdate);
}

void ThemeViewController::colorDidChange(Well well, const Color &color)
{
    const int i = int(well);
    // Out-of-range wells are ignored. Otherwise the colour goes through the entry's setter on the
    // live current theme.
    if (i < 0 || i >= kWellCount)
        return;
    ((*m_themes->theme()).*kWells[i].set)(color);
    edited();
}

void ThemeViewController::materialPress()
{
    const QVariant value = m_materialButton->currentData();
    // No current entry means there is nothing to set.
    if (!value.isValid())
        return;
    m_themes->theme()->setMaterial(value.toInt());
    edited();
}

void ThemeViewController::graphBorderStylePress()
{
    const QVariant value = m_graphBorderStyleButton->currentData();
    if (!value.isValid())
        return;
    m_themes->theme()->setGraphBorderStyle(BorderStyle(value.toInt()));
    edited();
}

void ThemeViewController::vibrantPress()
{
    const ThemePtr theme = m_themes->theme();
    const bool on = m_vibrantLabelsButton->isChecked();
    theme->setEnableVibrancy(on);
    // Turning vibrancy on replaces the stored label colours with the system ones; turning it off
    // keeps what they hold.
    if (on) {
        theme->setLabelColor(Color::labelColor());
        theme->setSecondaryLabelColor(Color::secondaryLabelColor());
    }
    edited();
    // Run again to enable or disable the wells marked onlyWithoutVibrancy.
    showTheme();
}

void ThemeViewController::saveMenuPress()
{
    // Repeats the button's state check, so a standard theme is never saved over even when this is
    // called directly.
    if (!m_saveButton->isEnabled())
        return;
    // On success the row refreshes at once, not after the timer delay, so "*" and Reset clear
    // immediately.
    if (m_themes->saveWithTheme(m_themes->theme()))
        refreshSelectedRow();
}

void ThemeViewController::saveAsMenuPress()
{
    // While m_saveAsDialog still points at a dialog, that dialog is raised instead of opening a
    // second one.
    if (m_saveAsDialog) {
        m_saveAsDialog->raise();
        return;
    }
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("saveAsDialog"));
    dialog->setWindowTitle(tr("Save as"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *message = new QLabel(tr("Enter a name for your theme:"), dialog);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("themeNameField"));
    field->setPlaceholderText(tr("Theme Name"));
    field->setAccessibleName(tr("Theme name"));
    field->setMaxLength(128);
    field->setMinimumSize(200, 24);
    message->setBuddy(field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(message);
    layout->addWidget(field);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, field] { saveAsConfirmed(field->text()); });
    m_saveAsDialog = dialog;
    // open() shows the dialog window-modal and returns at once; the name is handled by
    // saveAsConfirmed when OK is pressed.
    dialog->open();
}

void ThemeViewController::saveAsConfirmed(const QString &name)
{
    // Whitespace-only names are refused with an alert; other names are saved trimmed.
    if (name.trimmed().isEmpty()) {
        Alerts::showWithTitle(tr("Error"), tr("Please enter a name for your theme."), AlertStyle::Critical);
        return;
    }
    // If saveAsTheme fails, the list and selection stay as they are.
    if (!m_themes->saveAsTheme(m_themes->theme(), name.trimmed()))
        return;
    m_model->reload();
    // The edited theme is now the last one; selecting it stores the
    // selection under its new id.
    m_showingSelection = true;
    m_tableView->selectionModel()->clear();
    m_showingSelection = false;
    // Not guarded, so tableViewSelectionDidChange runs and makes the last row's theme current.
    selectRow(m_model->rowCount() - 1);
    showTheme();
}

void ThemeViewController::resetPress()
{
    // A reset that returns false leaves the pane untouched. Otherwise the selection, the row's "*"
    // and the controls are all refreshed from the store.
    if (!m_themes->reset())
        return;
    showSelection();
    refreshSelectedRow();
    showTheme();
}

void ThemeViewController::removePress()
{
    const ThemePtr theme = m_themes->theme();
    const int row = m_model->rowForTheme(theme);
    // Ignores standard themes (button disabled), themes not in the list, and a second press while
    // the confirmation is open.
    if (!m_removeButton->isEnabled() || row < 0 || m_deleteDialog)
        return;
    auto *dialog = new QMessageBox(QMessageBox::Warning, tr("Delete theme"), tr("Delete %1?").arg(theme->name()),
                                   QMessageBox::NoButton, this);
    dialog->setObjectName(QStringLiteral("deleteDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QPushButton *remove = dialog->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    dialog->addButton(QMessageBox::Cancel);
    // Cancel is the default button, so Return does not delete.
    dialog->setDefaultButton(QMessageBox::Cancel);
    // The theme and its row are captured at the press, so the confirmation deletes that theme even
    // if the selection changes meanwhile.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, remove, theme, row] {
        if (dialog->clickedButton() == remove)
            removeConfirmed(theme, row);
    });
    m_deleteDialog = dialog;
    dialog->open();
}

void ThemeViewController::removeConfirmed(const ThemePtr &theme, int row)
{
    // If the delete fails, the list and selection stay as they are.
    if (!m_themes->deleteTheme(theme))
        return;
    // The row above takes the selection, or the one above that when the
    // row above is a group title.
    int next = row - 1;
    // Say there are s standard themes and the first custom theme, at row s + 2, is deleted.
    // Selection then tries s + 1, a group title, and steps to s, the last standard theme. Rows
    // above the deleted one keep their numbers, so they still apply after the reload.
    if (m_model->isGroupRow(next))
        next -= 1;
    m_model->reload();
    // If that row cannot be selected, the first standard theme at row 1 is tried.
    if (!selectRow(next))
        selectRow(1);
}

void ThemeViewController::browsePress()
{
    m_browserController->open();
}

void ThemeViewController::uploadPress()
{
    m_uploadController->open();
}

QFileDialog *ThemeViewController::openFileDialog(bool save)
{
    // Only one file dialog exists at a time: a previous one is rejected, and since it deletes
    // itself on close, it goes away.
    if (m_fileDialog)
        m_fileDialog->reject();
    auto *dialog = new QFileDialog(this, save ? tr("Export Theme") : tr("Import Theme"));
    dialog->setObjectName(save ? QStringLiteral("exportDialog") : QStringLiteral("importDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters({tr("Lumadeck themes (*.json)"), tr("All files (*)")});
    // Names typed without a suffix get ".json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    m_fileDialog = dialog;
    return dialog;
}

void ThemeViewController::exportPress()
{
    // m_fileBusy is true from the file choice until the background read or write reports back, and
    // refuses new imports and exports meanwhile.
    if (m_fileBusy)
        return;
    // What is exported is the theme as it is when the button is pressed.
    const Theme theme = *m_themes->theme();
    QFileDialog *dialog = openFileDialog(true);
    // The suggested file name is built from the theme's name by fileNameFor.
    dialog->selectFile(fileNameFor(theme));
    connect(dialog, &QFileDialog::fileSelected, this, [this, theme](const QString &path) {
        m_fileBusy = true;
        // The path and the theme copy are captured by value in the work function, which returns an
        // error text. The second lambda receives that text; an empty one means the file was
        // written.
        runInBackground<QString>(
            this, [path, theme] { return themefile::writeFile(path, theme); },
            [this](const QString &error) {
                m_fileBusy = false;
                if (!error.isEmpty())
                    Alerts::showWithTitle(tr("Error"), tr("Unable to export theme: %1").arg(error),
                                          AlertStyle::Critical);
            });
    });
    dialog->open();
}

void ThemeViewController::importPress()
{
    if (m_fileBusy)
        return;
    QFileDialog *dialog = openFileDialog(false);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        m_fileBusy = true;
        runInBackground<themefile::ReadResult>(
            this, [path] { return themefile::readFile(path); },
            [this](const themefile::ReadResult &result) {
                m_fileBusy = false;
                // A result without a theme is a failure, and its error text is shown.
                if (!result.theme) {
                    Alerts::showWithTitle(tr("Error"), tr("Unable to import theme: %1").arg(result.error),
                                          AlertStyle::Critical);
                    return;
                }
                // The read theme is copied into a new shared object, and that pointer is what
                // rowForTheme searches for. If it is not in the list, the row is -1 and selectRow
                // does nothing.
                const auto theme = std::make_shared<Theme>(*result.theme);
                m_themes->importTheme(theme);
                selectRow(m_model->rowForTheme(theme));
            });
    });
    dialog->open();
}

void ThemeViewController::themeUpdate()
{
    // Restarts the single-shot timer, so refreshSelectedRow runs once after edits stop.
    m_lastChangeTimer.start();
}

void ThemeViewController::refreshSelectedRow()
{
    // Stopped so that a direct call does not leave a timed refresh pending.
    m_lastChangeTimer.stop();
    showSelection();
    // Recomputes the "*" of the current theme's row; a theme not in the list gives row -1, which
    // refreshRow ignores.
    m_model->refreshRow(m_model->rowForTheme(m_themes->theme()));
    updateEnabledButtons();
}

void ThemeViewController::themeDownload()
{
    // A downloaded theme adds rows, so the whole model is reread and the current theme reselected.
    m_model->reload();
    showSelection();
}

void ThemeViewController::ipLookupPress()
{
    const bool on = m_ipLookupButton->isChecked();
    m_settings->setValue(keys::IpLookupEnabled, on);
    m_ipLookupHostField->setEnabled(on);
}

void ThemeViewController::ipLookupHostPress()
{
    const QString text = m_ipLookupHostField->text().trimmed();
    // A cleared field removes the stored value instead of storing an empty one, and hides any
    // earlier error.
    if (text.isEmpty()) {
        m_settings->remove(keys::IpLookupHost);
        m_ipLookupHostError->hide();
        return;
    }
    if (!usableLookupHost(text)) {
        m_ipLookupHostError->setText(tr("\"%1\" is not an http or https address; it was not stored.").arg(text));
        m_ipLookupHostError->show();
        return;
    }
    m_ipLookupHostError->hide();
    // Only a trimmed http or https address with a host reaches the store.
    m_settings->setValue(keys::IpLookupHost, text);
}

} // namespace lumadeck
