/*
 * Builds and drives the night mode pane, turning its two switches and its slider into colour
 * temperatures sent to the gamma controller. Each press stops both timers, stores its choice in
 * the settings store and ends in updateTemperature. That call either clears the screen's colours,
 * aims at m_manualKelvin, or in automatic mode aims at the night curve for the last known location
 * and asks for a fresh one. animateColorTemp only sets m_targetTemp and starts m_timer; tick then
 * walks the current temperature toward the target. Settings are restored in a queued call after
 * globalUpdate, and height changes go through the panel when one is set.
 */
#include "controls/NightModeController.h"

#include "core/Alerts.h"
#include "core/NightCurve.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "core/SunCalc.h"
#include "platform/GammaController.h"
#include "platform/GammaOwners.h"
#include "themes/ThemeManager.h"
#include "ui/FlatButton.h"
#include "ui/LayoutConstraint.h"
#include "ui/PaneResizing.h"
#include "ui/TemplateImage.h"
#include "ui/VibrantSlider.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QTextStream>

#include <cmath>

Q_LOGGING_CATEGORY(lcNight, "lumadeck.nightmode")

namespace lumadeck {

namespace {

constexpr int kPaneWidth = 270;
constexpr int kButtonSize = 32;

// Truncates toward zero, so 4999.7 shows as "4999K".
QString kelvinText(double kelvin)
{
    return QString::number(qint64(kelvin)) + QLatin1Char('K');
}

} // namespace

NightModeController::NightModeController(GammaController *gamma, LocationSource *location, GammaOwners *owners,
                                         SettingsStore *settings, QObject *parent)
    : QObject(parent)
    , m_gamma(gamma)
    , m_locationSource(location)
    , m_owners(owners)
    , m_settings(settings)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; })
{
    m_timer.setInterval(kAnimationMs);
    connect(&m_timer, &QTimer::timeout, this, &NightModeController::tick);
    m_autoTimer.setInterval(kAutoRefreshMs);
    connect(&m_autoTimer, &QTimer::timeout, this, &NightModeController::updateTemperature);
    if (m_locationSource)
        connect(m_locationSource, &LocationSource::located, this, &NightModeController::located);
    if (m_gamma) {
        // Logged once, not at every step of a walk.
        connect(m_gamma, &GammaController::failed, this, [lastFailure = QString()](const QString &message) mutable {
            if (message == lastFailure)
                return;
            lastFailure = message;
            qCWarning(lcNight).noquote() << message;
        });
    }
    if (m_owners) {
        connect(m_owners, &GammaOwners::found, this, [](const QStringList &found) {
            // GammaOwners may report an empty list; only a non-empty one raises the alert.
            if (!found.isEmpty())
                Alerts::showWithTitle(tr("Error"), GammaOwners::message(found), AlertStyle::Critical);
        });
    }
    buildView();
    auto *center = NotificationCenter::defaultCenter();
    center->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

NightModeController::~NightModeController()
{
    // Once the view is given a parent, that parent deletes it; the QPointer is null if it was
    // already destroyed elsewhere.
    if (m_view && !m_view->parent())
        delete m_view;
}

void NightModeController::buildView()
{
    auto *view = new QWidget;
    m_view = view;
    view->setObjectName(QStringLiteral("NightModeController"));
    view->setAccessibleName(tr("Night mode"));
    view->setFixedWidth(kPaneWidth);
    // The pane starts with only its switch row; restoreSettings or buttonPress grows it.
    m_height = LayoutConstraint::fix(view, LayoutConstraint::Attribute::Height, kHeaderHeight);
    // Falls back to a ratio of 1 when no application object exists yet.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;

    m_button = new FlatButton(view);
    m_button->setAccessibleName(tr("Night mode"));
    m_button->setToolTip(tr("Night mode"));
    m_button->setCheckable(true);
    m_button->setImage(templateImage(QStringLiteral("night"), QSize(18, 18), ratio));
    // Centres the button in the row: (44 - 32) / 2 = 6.
    m_button->setGeometry(16, (kHeaderHeight - kButtonSize) / 2, kButtonSize, kButtonSize);
    connect(m_button, &FlatButton::userToggled, this, &NightModeController::buttonPress);
    // A disabled switch also keeps restoreSettings from turning night mode on.
    if (!m_gamma || !m_gamma->isAvailable()) {
        m_button->setEnabled(false);
        m_button->setToolTip(tr("Night mode needs a screen whose colours can be set"));
    }

    m_title = new QLabel(tr("Night mode"), view);
    m_title->setGeometry(16 + kButtonSize + 10, 0, 140, kHeaderHeight);

    m_temperatureLabel = new QLabel(view);
    m_temperatureLabel->setObjectName(QStringLiteral("temperatureLabel"));
    // Read by its text ("5000K"); the name belongs to the slider below, which
    // a screen reader must find first under it.
    m_temperatureLabel->setAccessibleDescription(tr("Night mode temperature"));
    m_temperatureLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned in the last 70 px of the row: x = 270 - 16 - 70 = 184.
    m_temperatureLabel->setGeometry(kPaneWidth - 16 - 70, 0, 70, kHeaderHeight);

    m_slider = new VibrantSlider(view);
    m_slider->setAccessibleName(tr("Night mode temperature"));
    m_slider->setAccessibleDescription(tr("kelvin"));
    m_slider->setRange(kMinimumKelvin, kMaximumKelvin);
    m_slider->setSingleStep(50);
    m_slider->setPageStep(500);
    m_slider->setValue(kMaximumKelvin);
    m_slider->setGeometry(16, kHeaderHeight + 8, kPaneWidth - 32, VibrantSlider::kKnobSize);
    connect(m_slider, &VibrantSlider::userChanged, this, &NightModeController::sliderPress);

    m_autoButton = new FlatButton(view);
    m_autoButton->setAccessibleName(tr("Automatic night mode"));
    m_autoButton->setToolTip(tr("Follow the sun: warm from sunset to sunrise"));
    m_autoButton->setCheckable(true);
    m_autoButton->setImage(templateImage(QStringLiteral("night-auto"), QSize(18, 18), ratio));
    m_autoButton->setGeometry(16, kHeaderHeight + 40, 28, 28);
    connect(m_autoButton, &FlatButton::userToggled, this, &NightModeController::autoPress);

    m_autoTitle = new QLabel(tr("Follow the sun"), view);
    m_autoTitle->setGeometry(16 + 28 + 10, kHeaderHeight + 40, 180, 28);
    // Must come last, as themeUpdate touches every button and label built above.
    themeUpdate();
}

void NightModeController::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    for (FlatButton *button : {m_button, m_autoButton}) {
        button->setColor(theme->buttonColor());
        button->setActiveColor(theme->activeColor());
        button->setDetailColor(theme->buttonDetailColor());
        button->setActiveDetailColor(theme->activeButtonDetailColor());
    }
    const QColor text = theme->resolvedLabelColor().toQColor();
    for (QLabel *label : {m_title, m_autoTitle, m_temperatureLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
    m_slider->update();
}

int NightModeController::height() const
{
    // Reads the constraint, not the widget, so it gives the height the panel is resizing toward.
    return m_height ? qRound(m_height->constant()) : 0;
}

void NightModeController::resizeTo(int height)
{
    // With a panel the change goes through it; without one the constraint is set at once.
    if (m_panel)
        m_panel->resizeView(m_view, height, {});
    else
        m_height->setConstant(height);
}

void NightModeController::globalUpdate()
{
    updateUI();
    // After the current event, as the rest of start-up finishes first.
    QMetaObject::invokeMethod(this, &NightModeController::restoreSettings, Qt::QueuedConnection);
}

void NightModeController::updateUI()
{
    // Without a gamma controller the label and knob show the maximum, 6500K.
    const double kelvin = m_gamma ? m_gamma->getCurrentTemp() : double(kMaximumKelvin);
    m_temperatureLabel->setText(kelvinText(kelvin));
    m_slider->animateToValue(int(std::lround(kelvin)));
}

void NightModeController::restoreSettings()
{
    if (!m_settings)
        return;
    // Auto is restored first; its updateTemperature only clears the colours while the main switch
    // is still off.
    if (const auto automatic = m_settings->read(keys::NightModeAuto)) {
        m_autoButton->setState(*automatic);
        autoPress(*automatic);
    }
    if (const auto kelvin = m_settings->read(keys::NightModeTemp)) {
        // The temperature itself is kept apart from the knob, which is still
        // on its way there when the switch below asks for it.
        m_manualKelvin = int(std::lround(std::clamp(*kelvin, double(kMinimumKelvin), double(kMaximumKelvin))));
        m_slider->animateToValue(m_manualKelvin);
    }
    // The stored "on" is honoured only when the switch is enabled, that is, when the gamma
    // controller is available.
    if (m_settings->read(keys::NightModeEnabled).value_or(false) && m_button->isEnabled()) {
        m_button->setState(true);
        resizeTo(kHeaderHeight + kBodyHeight);
        updateTemperature();
    }
}

void NightModeController::invalidateTimers()
{
    m_timer.stop();
    m_autoTimer.stop();
}

void NightModeController::buttonPress(bool on)
{
    invalidateTimers();
    resizeTo(on ? kHeaderHeight + kBodyHeight : kHeaderHeight);
    // Kept so that the next start comes back in the same state.
    if (m_settings)
        m_settings->setValue(keys::NightModeEnabled, on);
    // invalidateTimers stopped the ten-minute auto timer too, so it is restarted here; that
    // autoPress also calls updateTemperature, which then runs once more below.
    if (m_autoButton->state())
        autoPress(true);
    if (on)
        checkGammaOwners();
    updateTemperature();
}

void NightModeController::autoPress(bool on)
{
    invalidateTimers();
    if (m_settings)
        m_settings->setValue(keys::NightModeAuto, on);
    if (on) {
        m_autoTimer.start();
        updateTemperature();
    }
}

void NightModeController::sliderPress(int kelvin)
{
    invalidateTimers();
    // Choosing a temperature by hand switches automatic mode off, on the button and in the
    // settings.
    m_autoButton->setState(false);
    autoPress(false);
    m_manualKelvin = kelvin;
    if (m_settings)
        m_settings->setValue(keys::NightModeTemp, double(kelvin));
    // Applied at once, without the stepped walk, only while night mode is on; otherwise just
    // remembered for the next switch-on.
    if (m_button->state())
        setColorTemp(kelvin);
}

void NightModeController::setColorTemp(double kelvin)
{
    if (m_gamma)
        m_gamma->setColorTemp(kelvin);
    m_temperatureLabel->setText(kelvinText(kelvin));
    m_slider->animateToValue(int(std::lround(kelvin)));
}

void NightModeController::animateColorTemp(double kelvin)
{
    // Only the upper end is clamped; a curve value below 1900 K is passed through unchanged.
    m_targetTemp = std::min(kelvin, double(kMaximumKelvin));
    qCInfo(lcNight).noquote() << "Target temp:" << m_targetTemp;
    m_timer.start();
}

void NightModeController::tick()
{
    // Without a gamma controller the current value equals the target, so the first tick finishes.
    const double current = m_gamma ? m_gamma->getCurrentTemp() : m_targetTemp;
    // Example: current 5000, target 4970: 30 > 20, so it steps to 4980; the next tick sees 10 ≤
    // 20, stops and sets 4970 exactly.
    if (std::abs(current - m_targetTemp) <= kStepKelvin) {
        m_timer.stop();
        setColorTemp(m_targetTemp);
        return;
    }
    setColorTemp(m_targetTemp > current ? current + kStepKelvin : current - kStepKelvin);
}

void NightModeController::updateTemperature()
{
    // Off: any walk is stopped, the screen's own colours come back, and updateUI shows what the
    // controller now reports.
    if (!m_button->state()) {
        m_timer.stop();
        if (m_gamma)
            m_gamma->clearColorTemp();
        updateUI();
        return;
    }
    // Automatic mode is read from the settings, while setLocalizedTemperature also requires the
    // auto button to be checked.
    if (m_settings && m_settings->read(keys::NightModeAuto).value_or(false)) {
        // A known location is used at once; the request may bring a newer one, handled in located.
        if (m_location)
            setLocalizedTemperature();
        if (m_locationSource)
            m_locationSource->request();
        return;
    }
    animateColorTemp(m_manualKelvin);
}

void NightModeController::located(const Coordinates &coordinates)
{
    m_location = coordinates;
    // A new position is only acted on while both switches are on; otherwise it is just stored.
    if (m_autoButton->state() && m_button->state())
        setLocalizedTemperature();
}

void NightModeController::setLocalizedTemperature()
{
    if (!m_location || !m_autoButton->state())
        return;
    const double now = m_clock();
    const SunCalc sun(now, m_location->latitude, m_location->longitude);
    const auto time = [](double seconds) {
        // The sun times can be NaN, for example on days with no sunrise, and are then logged as
        // "none".
        return std::isnan(seconds) ? QStringLiteral("none")
                                   : QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000)).toString(u"HH:mm:ss");
    };
    qCInfo(lcNight).noquote() << "Sunrise at" << time(sun.sunrise) << "- sunset at" << time(sun.sunsetStart)
                              << "- time is now" << time(now);
    // The curve target still goes through animateColorTemp, so the screen moves toward it in 20 K
    // steps.
    animateColorTemp(NightCurve::target(now, m_location->latitude, m_location->longitude));
}

void NightModeController::checkGammaOwners()
{
    if (m_owners)
        m_owners->find();
}

} // namespace lumadeck
