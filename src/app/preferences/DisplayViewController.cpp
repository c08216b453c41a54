/*
 * Lets the user choose the panel's screen, side and slide duration. The constructor writes any
 * missing keys, builds the controls and fills them from the settings store, and it follows later
 * edits of the store. Each change from a control runs in the same order: close the panel through
 * livePanel(), store what is already known, and after kReplaceDelayMs let later() store the rest,
 * place the panel and open it again. m_screens and the screen popup are filled together by
 * loadScreens(), so index i of one is item i of the other; screenPress() and screenUpdate() rely
 * on that.
 */
#include "app/preferences/DisplayViewController.h"

#include "app/preferences/HelpButton.h"
#include "app/preferences/PositionFields.h"
#include "app/preferences/PreferenceTexts.h"
#include "app/preferences/ScaledSlider.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "platform/ScreenIdentity.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace lumadeck {

namespace {

// Slide durations from 0.05 s (the panel's own floor) to 1 s, in hundredths.
constexpr double kShortestSlide = 0.05;
constexpr double kLongestSlide = 1.0;
constexpr int kDurationScale = 100;

// The stored side is one of these entries of keys::kSides, so the items' data matches what
// selectStoredLocation() looks up with findData().
constexpr QLatin1StringView kLeft = keys::kSides[0];
constexpr QLatin1StringView kRight = keys::kSides[1];

} // namespace

// Every control has the pane as its parent, so Qt deletes them with it; PositionFields gets the
// same store.
DisplayViewController::DisplayViewController(SettingsStore *settings, QWidget *parent)
    : PreferencePane(parent)
    , m_settings(settings)
    , m_screenLabel(new QLabel(tr("Screen:"), this))
    , m_screenButton(new QComboBox(this))
    , m_locationLabel(new QLabel(tr("Side:"), this))
    , m_locationButton(new QComboBox(this))
    , m_animationLabel(new QLabel(tr("Slide duration:"), this))
    , m_animationSlider(new ScaledSlider(kShortestSlide, kLongestSlide, kDurationScale, this))
    , m_animationDurationLabel(new QLabel(this))
    , m_resetButton(new QPushButton(tr("Reset"), this))
    , m_helpButton(new HelpButton(this))
    , m_position(new PositionFields(settings, this))
{
    setObjectName(QStringLiteral("DisplayView"));
    setAccessibleName(tr("Display"));

    // The keys are written before any control reads them, so selectStoredLocation() and
    // showStoredDuration() always find a stored value.
    if (!m_settings->contains(keys::Location))
        m_settings->setValue(keys::Location, QString(keys::Location.defaultValue));
    if (!m_settings->contains(keys::AnimationDuration))
        m_settings->setValue(keys::AnimationDuration, keys::AnimationDuration.defaultValue);

    // The stored side is the item's data, so a translated title still
    // stores "left" or "right".
    m_locationButton->addItem(tr("Left"), QString(kLeft));
    m_locationButton->addItem(tr("Right"), QString(kRight));
    // Each change of the duration moves the panel out and in again, so it
    // counts when the handle is let go, not on every step of a drag.
    m_animationSlider->setTracking(false);
    // No slot is connected yet, so setting the default here stores nothing; showStoredDuration()
    // below replaces it with the stored duration.
    m_animationSlider->setDoubleValue(keys::AnimationDuration.defaultValue);
    buildLayout();

    connect(qGuiApp, &QGuiApplication::screenAdded, this, &DisplayViewController::screenUpdate);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &DisplayViewController::screenUpdate);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &DisplayViewController::screenUpdate);
    // activated is emitted only for a choice the user makes, so the setCurrentIndex() calls in
    // loadScreens() and screenUpdate() never reach screenPress().
    connect(m_screenButton, &QComboBox::activated, this, &DisplayViewController::screenPress);
    connect(m_locationButton, &QComboBox::activated, this, &DisplayViewController::locationPress);
    // valueChanged is also emitted when the program sets the value, which is why every
    // program-side setDoubleValue() runs under a QSignalBlocker.
    connect(m_animationSlider, &QSlider::valueChanged, this, &DisplayViewController::animationDurationPress);
    connect(m_resetButton, &QPushButton::clicked, this, &DisplayViewController::resetPress);

    selectStoredLocation();
    showStoredDuration();
    // The settings file may be edited while the pane is open.
    connect(m_settings, &SettingsStore::valueChanged, this, [this](const QString &key) {
        // Only these two keys are shown by this pane; changes to any other key are ignored here.
        if (key == keys::Location.name)
            selectStoredLocation();
        else if (key == keys::AnimationDuration.name)
            showStoredDuration();
    });

    // Listed now as well as on showing, so the popup is never empty.
    loadScreens();
    // indexOf() gives -1 when the selected screen is not listed, and setCurrentIndex(-1) leaves
    // the popup with no item selected.
    m_screenButton->setCurrentIndex(int(m_screens.indexOf(selectedScreen())));
}

void DisplayViewController::buildLayout()
{
    m_screenButton->setAccessibleName(tr("Screen of the panel"));
    m_locationButton->setAccessibleName(tr("Side of the panel"));
    m_animationSlider->setAccessibleName(tr("Slide duration"));
    m_animationSlider->setAccessibleDescription(tr("How long the panel takes to slide in and out"));
    m_animationDurationLabel->setAccessibleName(tr("Slide duration in seconds"));
    m_resetButton->setAccessibleName(tr("Reset side and slide duration"));
    m_resetButton->setToolTip(tr("Restore the left side and the default slide duration"));
    m_screenLabel->setBuddy(m_screenButton);
    m_locationLabel->setBuddy(m_locationButton);
    m_animationLabel->setBuddy(m_animationSlider);
    for (QLabel *caption : {m_screenLabel, m_locationLabel, m_animationLabel})
        caption->setAccessibleName(caption->text());
    // Room is kept for a figure as wide as "0.00s", so the slider keeps its width as the text
    // changes.
    m_animationDurationLabel->setMinimumWidth(
        m_animationDurationLabel->fontMetrics().horizontalAdvance(QStringLiteral("0.00s")));
    m_animationDurationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *duration = new QHBoxLayout;
    duration->addWidget(m_animationSlider, 1);
    duration->addWidget(m_animationDurationLabel);

    auto *form = new QFormLayout;
    form->addRow(m_screenLabel, m_screenButton);
    form->addRow(m_locationLabel, m_locationButton);
    form->addRow(m_animationLabel, duration);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_resetButton);
    buttons->addStretch();
    buttons->addWidget(m_helpButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(12);
    layout->addWidget(m_position);
    layout->addStretch();
    layout->addLayout(buttons);
}

QIcon DisplayViewController::toolbarItemImage() const
{
    // The theme icon is used where the desktop theme has one; otherwise the bundled image is
    // shown.
    return QIcon::fromTheme(QStringLiteral("video-display"), QIcon(QStringLiteral(":/icons/menubar.svg")));
}

QString DisplayViewController::toolbarItemLabel() const
{
    //: Toolbar item name for Display preference pane
    return tr("Display");
}

QScreen *DisplayViewController::selectedScreen() const
{
    return ScreenIdentity::selectedScreen(m_settings);
}

// A screen that has gone away since the last loadScreens() appears as nullptr, so indexes still
// match the popup.
QList<QScreen *> DisplayViewController::screens() const
{
    QList<QScreen *> result;
    for (const QPointer<QScreen> &screen : m_screens)
        result << screen.data();
    return result;
}

void DisplayViewController::loadScreens()
{
    m_screens.clear();
    // Blocks the popup's index-change signals while it is emptied and refilled.
    const QSignalBlocker blocker(m_screenButton);
    m_screenButton->clear();
    const QList<QScreen *> current = QGuiApplication::screens();
    for (QScreen *screen : current) {
        m_screens << screen;
        m_screenButton->addItem(ScreenIdentity::name(screen));
    }
}

// The screens are listed again each time the pane is shown, so names and selection match the
// screens attached at that moment.
void DisplayViewController::showEvent(QShowEvent *event)
{
    loadScreens();
    m_screenButton->setCurrentIndex(int(m_screens.indexOf(selectedScreen())));
    PreferencePane::showEvent(event);
}

void DisplayViewController::selectStoredLocation()
{
    // A stored value that is no item's data gives -1, and the popup then keeps its current item.
    const int index = m_locationButton->findData(m_settings->read(keys::Location));
    if (index >= 0)
        m_locationButton->setCurrentIndex(index);
}

void DisplayViewController::showStoredDuration()
{
    {
        const QSignalBlocker blocker(m_animationSlider);
        // Blocked so that showing the stored duration does not store it again and move the panel
        // out and in.
        m_animationSlider->setDoubleValue(m_settings->read(keys::AnimationDuration));
    }
    // The figure is taken from the slider, so it shows what the slider actually holds.
    m_animationDurationLabel->setText(durationText(m_animationSlider->doubleValue()));
}

void DisplayViewController::storeLocationFromPopup()
{
    m_settings->setValue(keys::Location, m_locationButton->currentData().toString());
}

// Does nothing when there is no live panel; with open false the panel is placed but stays closed.
void DisplayViewController::placePanel(bool open)
{
    if (PanelControlling *panel = livePanel()) {
        panel->windowLocationUpdate();
        if (open)
            panel->animatePanel(true);
    }
}

// Each call starts its own timer, so two quick changes run two delayed steps.
void DisplayViewController::later(std::function<void()> step)
{
    // The panel is fetched again when the step runs; the pane going away
    // cancels the step.
    QTimer::singleShot(kReplaceDelayMs, this, std::move(step));
}

void DisplayViewController::screenPress(int index)
{
    // The index must lie within m_screens and its screen must still exist, since the QPointer
    // turns null when the screen is destroyed.
    if (index < 0 || index >= m_screens.size() || !m_screens.at(index))
        return;
    if (PanelControlling *panel = livePanel())
        panel->animatePanel(false);
    m_settings->setValue(keys::Screen, double(ScreenIdentity::displayID(m_screens.at(index))));
    later([this] { placePanel(true); });
}

// The side is stored only in the delayed step, right before placePanel(); the reset button is
// enabled again there as well.
void DisplayViewController::locationPress()
{
    if (PanelControlling *panel = livePanel())
        panel->animatePanel(false);
    later([this] {
        storeLocationFromPopup();
        placePanel(true);
        m_resetButton->setEnabled(true);
    });
}

// The slider stays disabled until the delayed step has run, so no second change lands while the
// panel is sliding. The panel gets the new duration before it is closed.
void DisplayViewController::animationDurationPress()
{
    const double value = m_animationSlider->doubleValue();
    m_settings->setValue(keys::AnimationDuration, value);
    m_animationSlider->setEnabled(false);
    m_animationDurationLabel->setText(durationText(value));
    if (PanelControlling *panel = livePanel()) {
        panel->setAnimationDuration(value);
        panel->animatePanel(false);
    }
    later([this] {
        storeLocationFromPopup();
        placePanel(true);
        m_animationSlider->setEnabled(true);
    });
}

// The duration is stored at once under a blocked slider; the popup is moved to the left item, but
// that side is stored only in the delayed step, and the reset button stays disabled until that
// step.
void DisplayViewController::resetPress()
{
    m_resetButton->setEnabled(false);
    m_settings->setValue(keys::AnimationDuration, keys::AnimationDuration.defaultValue);
    {
        const QSignalBlocker blocker(m_animationSlider);
        m_animationSlider->setDoubleValue(keys::AnimationDuration.defaultValue);
    }
    m_animationDurationLabel->setText(durationText(m_animationSlider->doubleValue()));
    m_locationButton->setCurrentIndex(m_locationButton->findData(QString(kLeft)));
    if (PanelControlling *panel = livePanel()) {
        panel->setAnimationDuration(m_animationSlider->doubleValue());
        panel->animatePanel(false);
    }
    later([this] {
        storeLocationFromPopup();
        placePanel(true);
        m_resetButton->setEnabled(true);
    });
}

// With no screens left the list is cleared and nothing is stored. Example: the panel is on B of
// [A, B] and B is unplugged; the list becomes [A], indexOf() gives -1, so A is selected and its id
// is stored, the panel closes and is placed on A without opening.
void DisplayViewController::screenUpdate()
{
    loadScreens();
    if (m_screens.isEmpty())
        return;
    PanelControlling *panel = livePanel();
    // Before the panel has placed itself it has no screen yet; it will take
    // the selected one.
    QScreen *current = panel && panel->panelScreen() ? panel->panelScreen() : selectedScreen();
    const qsizetype index = m_screens.indexOf(current);
    if (index >= 0) {
        m_screenButton->setCurrentIndex(int(index));
        return;
    }
    m_screenButton->setCurrentIndex(0);
    m_settings->setValue(keys::Screen, double(ScreenIdentity::displayID(m_screens.constFirst())));
    if (panel)
        panel->animatePanel(false);
    // The panel stays closed on its new screen.
    later([this] { placePanel(false); });
}

} // namespace lumadeck
