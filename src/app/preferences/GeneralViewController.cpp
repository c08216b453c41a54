/*
 * Edits the screen-edge activation, the show and hide sensitivities, start at login, automatic
 * update checks and the global shortcut. The constructor writes missing defaults, handles the
 * first-start switch of start at login, builds the grid, connects every control and the shortcut
 * binder, binds the stored shortcut and fills the controls through updateUI(), which runs again
 * when a shown key changes in the store. Each handler stores its value and, when liveTracker() or
 * livePanel() returns an object, passes the value on. Values set by the program go through
 * QSignalBlocker or showChecked(), so they never loop back into the handlers. The binder holds at
 * most one grab: it is released while recording and taken again from the stored text.
 */
#include "app/preferences/GeneralViewController.h"

#include "app/preferences/HelpButton.h"
#include "app/preferences/PreferenceTexts.h"
#include "app/preferences/ScaledSlider.h"
#include "app/preferences/ShortcutRecorder.h"
#include "core/Alerts.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "platform/GlobalShortcutBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The warning about an unreadable stored shortcut goes to this category and can be filtered by its
// name.
Q_LOGGING_CATEGORY(lcGeneral, "lumadeck.preferences")

namespace lumadeck {

namespace {

// Sensitivities are stored as doubles from 0 to 1; the sliders move in
// thousandths so any stored value shows as its own percentage.
constexpr int kSensitivityScale = 1000;
// Opacity of the activation captions and figures while screen-edge activation is off.
constexpr qreal kDimmedOpacity = 0.5;

// The buddy links the caption to its control for mnemonics and screen readers.
QLabel *captionFor(QWidget *control, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(control);
    label->setAccessibleName(text);
    return label;
}

} // namespace

// A null binder is replaced by GlobalShortcutBinder::create(); the caption labels start null and
// are made in the body, because captionFor() needs their controls to exist first.
GeneralViewController::GeneralViewController(SettingsStore *settings, StartAtLoginController startup,
                                             std::unique_ptr<GlobalShortcutBinder> binder, QWidget *parent)
    : PreferencePane(parent)
    , m_settings(settings)
    , m_startupController(std::move(startup))
    , m_binder(binder ? std::move(binder) : GlobalShortcutBinder::create())
    , m_enableMouseButton(new QCheckBox(tr("Show the panel when the mouse touches the screen edge"), this))
    , m_mouseActivationButton(new QComboBox(this))
    , m_mouseSensSlider(new ScaledSlider(0.0, 1.0, kSensitivityScale, this))
    , m_sensitivityLabel(new QLabel(this))
    , m_mouseHideSlider(new ScaledSlider(0.0, 1.0, kSensitivityScale, this))
    , m_mouseHideSensLabel(new QLabel(this))
    , m_bootLaunchButton(new QCheckBox(tr("Start Lumadeck at login"), this))
    , m_autoUpdateButton(new QCheckBox(tr("Check for updates automatically"), this))
    , m_shortcutView(new ShortcutRecorder(this))
    , m_shortcutStatusLabel(new QLabel(this))
    , m_resetButton(new QPushButton(tr("Reset"), this))
    , m_helpButton(new HelpButton(this))
{
    setObjectName(QStringLiteral("GeneralView"));
    setAccessibleName(tr("General"));

    writeMissingDefaults();
    // Start at login is switched on by itself once, on the first start, and
    // "bootOverride" records that. From then on only the user changes it,
    // here or in the desktop's own start-up settings (which edit the same
    // entry). An entry already there is a choice made before.
    if (!m_settings->read(keys::BootOverride)) {
        // hasEntry() short-circuits, so an existing entry is not written again. When switching on
        // fails, "bootOverride" stays unset and the next construction tries again and shows the
        // alert again.
        if (m_startupController.hasEntry() || switchStartAtLogin(true))
            m_settings->setValue(keys::BootOverride, true);
    }

    // The captions must exist before buildLayout(), which places them and gives each label from
    // activationLabels() its opacity effect.
    m_mouseActivationLabel = captionFor(m_mouseActivationButton, tr("Activation point:"), this);
    m_mouseSensLabel = captionFor(m_mouseSensSlider, tr("Show sensitivity:"), this);
    m_mouseHideLabel = captionFor(m_mouseHideSlider, tr("Hide sensitivity:"), this);
    m_shortcutLabel = captionFor(m_shortcutView, tr("Global shortcut:"), this);
    buildLayout();

    // The stored value is the item's data; the title may be translated.
    m_mouseActivationButton->addItem(tr("Screen side"), QString(keys::ActivationPoint.defaultValue));

    connect(m_mouseSensSlider, &QSlider::valueChanged, this, &GeneralViewController::sensitivityPress);
    connect(m_mouseHideSlider, &QSlider::valueChanged, this, &GeneralViewController::hideSensitivityPress);
    connect(m_mouseActivationButton, &QComboBox::activated, this, &GeneralViewController::activationPointPress);
    // toggled, not clicked: a screen reader's Toggle action emits only
    // toggled. The pane's own setChecked() calls block the signal.
    connect(m_enableMouseButton, &QCheckBox::toggled, this, &GeneralViewController::enableMousePress);
    connect(m_bootLaunchButton, &QCheckBox::toggled, this, &GeneralViewController::bootLaunchPress);
    connect(m_autoUpdateButton, &QCheckBox::toggled, this, &GeneralViewController::autoUpdatePress);
    connect(m_resetButton, &QPushButton::clicked, this, &GeneralViewController::resetPress);
    connect(m_shortcutView, &ShortcutRecorder::shortcutRecorded, this, &GeneralViewController::shortcutRecorded);
    // A rejection message from the recorder is shown as it is in the status label.
    connect(m_shortcutView, &ShortcutRecorder::rejected, m_shortcutStatusLabel, &QLabel::setText);
    connect(m_shortcutView, &ShortcutRecorder::recordingChanged, this, &GeneralViewController::recordingChanged);
    connect(m_binder.get(), &GlobalShortcutBinder::activated, this, &GeneralViewController::shortcutPress);

    // The shortcut is bound before updateUI(); neither the shortcut key nor "bootOverride" is
    // watched below.
    bindStoredShortcut();
    updateUI();
    // The settings file may be edited while the pane is open.
    connect(m_settings, &SettingsStore::valueChanged, this, [this](const QString &key) {
        // Only keys that the controls show refresh them; a change to any other key is ignored.
        for (QLatin1StringView shown :
             {keys::MouseActivation.name, keys::ActivationPoint.name, keys::MouseShowSensitivity.name,
              keys::MouseHideSensitivity.name, keys::AutomaticChecks.name}) {
            if (key == shown) {
                updateUI();
                return;
            }
        }
    });
}

GeneralViewController::~GeneralViewController() = default;

void GeneralViewController::writeMissingDefaults()
{
    // Only missing keys are written: a stored 0 or false is the user's choice,
    // and an unusable value stays for the user to see (it reads as the
    // default).
    if (!m_settings->contains(keys::MouseActivation))
        m_settings->setValue(keys::MouseActivation, keys::MouseActivation.defaultValue);
    if (!m_settings->contains(keys::ActivationPoint))
        m_settings->setValue(keys::ActivationPoint, QString(keys::ActivationPoint.defaultValue));
    if (!m_settings->contains(keys::MouseShowSensitivity))
        m_settings->setValue(keys::MouseShowSensitivity, keys::MouseShowSensitivity.defaultValue);
    if (!m_settings->contains(keys::MouseHideSensitivity))
        m_settings->setValue(keys::MouseHideSensitivity, keys::MouseHideSensitivity.defaultValue);
}

void GeneralViewController::buildLayout()
{
    m_enableMouseButton->setAccessibleName(m_enableMouseButton->text());
    m_mouseActivationButton->setAccessibleName(tr("Activation point"));
    m_mouseSensSlider->setAccessibleName(tr("Show sensitivity"));
    m_mouseSensSlider->setAccessibleDescription(tr("How soon the panel opens when the mouse rests at the edge"));
    m_sensitivityLabel->setAccessibleName(tr("Show sensitivity in percent"));
    m_mouseHideSlider->setAccessibleName(tr("Hide sensitivity"));
    m_mouseHideSlider->setAccessibleDescription(tr("How far the mouse may move away before the panel closes"));
    m_mouseHideSensLabel->setAccessibleName(tr("Hide sensitivity in percent"));
    m_bootLaunchButton->setAccessibleName(m_bootLaunchButton->text());
    m_autoUpdateButton->setAccessibleName(m_autoUpdateButton->text());
    m_shortcutStatusLabel->setAccessibleName(tr("Global shortcut status"));
    m_shortcutStatusLabel->setWordWrap(true);
    m_resetButton->setAccessibleName(tr("Reset screen-edge activation"));
    m_resetButton->setToolTip(tr("Restore the screen-edge settings and start at login"));

    // Room is kept for "100%", so the sliders keep their width as the figures change.
    for (QLabel *value : {m_sensitivityLabel, m_mouseHideSensLabel}) {
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Each label owns its own opacity effect; setLabelsDimmed() later changes only its opacity.
    for (QLabel *label : activationLabels())
        label->setGraphicsEffect(new QGraphicsOpacityEffect(label));

    // Three columns: caption, control and figure. Check boxes and full-width controls span all
    // three, the rows with a minimum height of 12 make the gaps, and only the control column
    // stretches.
    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(m_enableMouseButton, row++, 0, 1, 3);
    grid->addWidget(m_mouseActivationLabel, row, 0);
    grid->addWidget(m_mouseActivationButton, row++, 1, 1, 2);
    grid->addWidget(m_mouseSensLabel, row, 0);
    grid->addWidget(m_mouseSensSlider, row, 1);
    grid->addWidget(m_sensitivityLabel, row++, 2);
    grid->addWidget(m_mouseHideLabel, row, 0);
    grid->addWidget(m_mouseHideSlider, row, 1);
    grid->addWidget(m_mouseHideSensLabel, row++, 2);
    grid->setRowMinimumHeight(row++, 12);
    grid->addWidget(m_bootLaunchButton, row++, 0, 1, 3);
    grid->addWidget(m_autoUpdateButton, row++, 0, 1, 3);
    grid->setRowMinimumHeight(row++, 12);
    grid->addWidget(m_shortcutLabel, row, 0);
    grid->addWidget(m_shortcutView, row++, 1, 1, 2);
    grid->addWidget(m_shortcutStatusLabel, row++, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_resetButton);
    buttons->addStretch();
    buttons->addWidget(m_helpButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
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

// Used both to install the effects and to dim them; it is called only after the captions exist,
// since before that three of the entries are null.
QList<QLabel *> GeneralViewController::activationLabels() const
{
    return {m_mouseSensLabel, m_sensitivityLabel, m_mouseActivationLabel, m_mouseHideSensLabel, m_mouseHideLabel};
}

void GeneralViewController::setLabelsDimmed(bool dimmed)
{
    for (QLabel *label : activationLabels()) {
        // A label without an opacity effect is skipped.
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(label->graphicsEffect()))
            effect->setOpacity(dimmed ? kDimmedOpacity : 1.0);
    }
}

void GeneralViewController::updateUI()
{
    // While activation is off, the controls stay visible with their stored values but are
    // disabled, and their captions are dimmed.
    const bool active = m_settings->read(keys::MouseActivation);
    m_mouseSensSlider->setEnabled(active);
    m_mouseActivationButton->setEnabled(active);
    m_mouseHideSlider->setEnabled(active);
    setLabelsDimmed(!active);

    {
        // Showing the stored values is not a change by the user.
        const QSignalBlocker showBlocker(m_mouseSensSlider);
        const QSignalBlocker hideBlocker(m_mouseHideSlider);
        m_mouseSensSlider->setDoubleValue(m_settings->read(keys::MouseShowSensitivity));
        m_mouseHideSlider->setDoubleValue(m_settings->read(keys::MouseHideSensitivity));
    }
    // A stored activation point that is no item's data gives -1 and leaves the current item
    // selected.
    const int index = m_mouseActivationButton->findData(m_settings->read(keys::ActivationPoint));
    if (index >= 0)
        m_mouseActivationButton->setCurrentIndex(index);
    showChecked(m_enableMouseButton, active);
    // The box shows what the autostart entry says, not a stored key.
    showChecked(m_bootLaunchButton, m_startupController.startAtLogin());
    // "automaticChecks" has no default written; a missing value shows as unchecked.
    showChecked(m_autoUpdateButton, m_settings->read(keys::AutomaticChecks).value_or(false));
    // The figures are taken from the sliders after they have been set, so they show what the
    // sliders hold.
    m_sensitivityLabel->setText(percentageText(m_mouseSensSlider->doubleValue()));
    m_mouseHideSensLabel->setText(percentageText(m_mouseHideSlider->doubleValue()));
}

void GeneralViewController::sensitivityPress()
{
    const double value = m_mouseSensSlider->doubleValue();
    m_sensitivityLabel->setText(percentageText(value));
    m_settings->setValue(keys::MouseShowSensitivity, value);
    if (TrackingControlling *tracker = liveTracker())
        tracker->setShowSensitivity(value);
}

void GeneralViewController::hideSensitivityPress()
{
    const double value = m_mouseHideSlider->doubleValue();
    m_mouseHideSensLabel->setText(percentageText(value));
    m_settings->setValue(keys::MouseHideSensitivity, value);
    // Only the hide sensitivity also makes the tracker recompute its tracking rect.
    if (TrackingControlling *tracker = liveTracker()) {
        tracker->setHideSensitivity(value);
        tracker->updateTrackingRect();
    }
}

void GeneralViewController::activationPointPress()
{
    // Stores the item's data, not its possibly translated title.
    m_settings->setValue(keys::ActivationPoint, m_mouseActivationButton->currentData().toString());
}

void GeneralViewController::enableMousePress(bool checked)
{
    m_settings->setValue(keys::MouseActivation, checked);
    if (TrackingControlling *tracker = liveTracker()) {
        if (checked)
            tracker->enableTracking();
        else
            tracker->disableTracking();
    }
    // Enables or disables the sliders and popup and fades the captions to match the new state.
    updateUI();
}

void GeneralViewController::showChecked(QCheckBox *box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

bool GeneralViewController::switchStartAtLogin(bool enabled)
{
    // On failure the user sees a critical alert with the controller's error text, and the caller
    // gets false.
    if (m_startupController.setStartAtLogin(enabled))
        return true;
    Alerts::showWithTitle(tr("Error"), m_startupController.errorString(), AlertStyle::Critical);
    return false;
}

void GeneralViewController::bootLaunchPress(bool checked)
{
    switchStartAtLogin(checked);
    // Set even when the switch failed, so after any click the first-start switch never runs again.
    m_settings->setValue(keys::BootOverride, true);
    // Shows what the autostart entry now says, also when it could not be
    // written.
    showChecked(m_bootLaunchButton, m_startupController.startAtLogin());
}

void GeneralViewController::autoUpdatePress(bool checked)
{
    m_settings->setValue(keys::AutomaticChecks, checked);
}

// Restores the screen-edge keys and switches start at login on; automatic checks and the shortcut
// are not changed. updateUI() then shows the restored values.
void GeneralViewController::resetPress()
{
    m_settings->setValue(keys::MouseShowSensitivity, keys::MouseShowSensitivity.defaultValue);
    m_settings->setValue(keys::MouseHideSensitivity, keys::MouseHideSensitivity.defaultValue);
    m_settings->setValue(keys::MouseActivation, keys::MouseActivation.defaultValue);
    m_settings->setValue(keys::ActivationPoint, QString(keys::ActivationPoint.defaultValue));
    switchStartAtLogin(true);
    if (TrackingControlling *tracker = liveTracker()) {
        tracker->enableTracking();
        tracker->setShowSensitivity(keys::MouseShowSensitivity.defaultValue);
        tracker->setHideSensitivity(keys::MouseHideSensitivity.defaultValue);
    }
    updateUI();
}

QKeySequence GeneralViewController::storedShortcut() const
{
    // A missing key reads as an empty text, which gives an empty sequence and so an empty result.
    const QString text = m_settings->read(keys::GlobalShortcut).value_or(QString());
    const QKeySequence shortcut = QKeySequence::fromString(text, QKeySequence::PortableText);
    // Text that does not parse yields Qt::Key_unknown. Only the first combination is kept:
    // "Ctrl+A, B" gives Ctrl+A.
    if (shortcut.isEmpty() || shortcut[0].key() == Qt::Key_unknown)
        return {};
    return QKeySequence(shortcut[0]);
}

void GeneralViewController::bindStoredShortcut()
{
    const QKeySequence shortcut = storedShortcut();
    m_shortcutView->showShortcut(shortcut);
    if (shortcut.isEmpty()) {
        // A value that does not read as a shortcut stays stored, untouched,
        // until the user records a new one.
        if (m_settings->contains(keys::GlobalShortcut)) {
            // Text that is no combination; the settings already named a
            // value that is not text at all.
            if (const std::optional<QString> text = m_settings->read(keys::GlobalShortcut))
                qCWarning(lcGeneral) << "The stored global shortcut" << *text
                                     << "is not a key combination; no shortcut is bound";
            m_shortcutStatusLabel->setText(tr("The stored shortcut could not be read. Record a new one."));
        }
        // Binding the empty sequence releases any combination grabbed before.
        m_binder->bind({});
        return;
    }
    // A successful bind clears an earlier message; a failed one shows the binder's own error text.
    if (m_binder->bind(shortcut))
        m_shortcutStatusLabel->clear();
    else
        m_shortcutStatusLabel->setText(m_binder->errorString());
}

void GeneralViewController::shortcutRecorded(const QKeySequence &shortcut)
{
    // An empty shortcut also comes here: binding it releases the grab, and the key is then removed
    // from the store.
    if (!m_binder->bind(shortcut)) {
        // Keep what worked before: the old combination stays stored and
        // bound, and the recorder shows it again.
        const QString message = m_binder->errorString();
        const QKeySequence previous = storedShortcut();
        // The earlier combination is read again from the store, which is not written when binding
        // fails.
        m_binder->bind(previous);
        m_shortcutView->showShortcut(previous);
        m_shortcutStatusLabel->setText(message);
        return;
    }
    if (shortcut.isEmpty())
        m_settings->remove(keys::GlobalShortcut);
    else
        m_settings->setValue(keys::GlobalShortcut, shortcut.toString(QKeySequence::PortableText));
    m_shortcutStatusLabel->clear();
}

void GeneralViewController::recordingChanged(bool recording)
{
    // While the recorder listens, the grab would swallow the very keys it
    // waits for; it is taken again when recording ends.
    if (recording)
        m_binder->bind({});
    else
        bindStoredShortcut();
}

// Does nothing when there is no live panel.
void GeneralViewController::shortcutPress()
{
    // Whether the panel is on screen decides, not the "hiding" flag: that is
    // false both right after start-up and while the panel is open, so the
    // first press would otherwise hide the closed panel.
    if (PanelControlling *panel = livePanel())
        panel->animatePanel(!panel->isShown());
}

} // namespace lumadeck
