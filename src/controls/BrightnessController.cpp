/*
 * Builds the brightness pane and keeps its slider and the backend in use in step. The constructor
 * connects every backend's readings and failures, lays out the two icons and the slider, and picks
 * a backend; only readings from the backend in use reach levelRead(). While the panel is shown the
 * timer calls updateStatus(), each read answers through levelRead(), and a drag goes to
 * sliderPress(), which writes the level. m_previousValue holds the last level in percent, so an
 * unchanged read does nothing and a reset to -1 lets the next read through.
 */
#include "controls/BrightnessController.h"

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "platform/Brightness.h"
#include "ui/GlowImageView.h"
#include "ui/LayoutConstraint.h"
#include "ui/TemplateImage.h"
#include "ui/VibrantSlider.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcBrightnessPane, "lumadeck.brightness")

namespace lumadeck {

namespace {

constexpr int kPaneWidth = 270;
constexpr QSize kIconSize(16, 16);

} // namespace

BrightnessController::BrightnessController(const QList<BrightnessBackend *> &backends, QObject *parent)
    : QObject(parent)
    , m_backends(backends)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &BrightnessController::updateStatus);
    // A refusal is logged once, not at every step of a drag.
    auto lastFailure = std::make_shared<QString>();
    for (BrightnessBackend *backend : std::as_const(m_backends)) {
        connect(backend, &BrightnessBackend::levelRead, this, [this, backend](double level) {
            // Readings from a backend that is not the one in use are ignored.
            if (backend == m_backend)
                levelRead(level);
        });
        connect(backend, &BrightnessBackend::failed, this, [lastFailure](const QString &message) {
            if (message == *lastFailure)
                return;
            *lastFailure = message;
            qCWarning(lcBrightnessPane).noquote() << message;
        });
    }

    auto *view = new QWidget;
    m_view = view;
    view->setObjectName(QStringLiteral("BrightnessController"));
    view->setAccessibleName(tr("Brightness"));
    view->setFixedWidth(kPaneWidth);
    LayoutConstraint::fix(view, LayoutConstraint::Attribute::Height, kHeight);
    // Without an application object the icons are made at ratio 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    m_brightnessLowView = new GlowImageView(view);
    m_brightnessLowView->setImage(templateImage(QStringLiteral("brightness-low"), kIconSize, ratio));
    m_brightnessLowView->setAccessibleName(tr("Dim"));
    // The 20-pixel icons are centred vertically: (44 - 20) / 2 = 12.
    m_brightnessLowView->setGeometry(14, (kHeight - 20) / 2, 20, 20);
    m_brightnessHighView = new GlowImageView(view);
    m_brightnessHighView->setImage(templateImage(QStringLiteral("brightness-high"), kIconSize, ratio));
    m_brightnessHighView->setAccessibleName(tr("Bright"));
    m_brightnessHighView->setGeometry(kPaneWidth - 34, (kHeight - 20) / 2, 20, 20);
    m_slider = new VibrantSlider(view);
    m_slider->setAccessibleName(tr("Brightness"));
    m_slider->setAccessibleDescription(tr("percent"));
    m_slider->setRange(1, 100);
    m_slider->setValue(100);
    // The slider fills the space between the icons: from 39, 270 - 78 = 192 pixels wide.
    m_slider->setGeometry(39, (kHeight - VibrantSlider::kKnobSize) / 2, kPaneWidth - 78, VibrantSlider::kKnobSize);
    connect(m_slider, &VibrantSlider::userChanged, this, &BrightnessController::sliderPress);
    // The icons glow while the knob is held.
    connect(m_slider, &QAbstractSlider::sliderPressed, this, [this] {
        m_brightnessLowView->animateGlow(true);
        m_brightnessHighView->animateGlow(true);
    });
    connect(m_slider, &QAbstractSlider::sliderReleased, this, [this] {
        m_brightnessLowView->animateGlow(false);
        m_brightnessHighView->animateGlow(false);
    });

    chooseBackend();
    NotificationCenter::defaultCenter()->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });
    observeThemeUpdate(this, [this] { m_slider->update(); });
}

BrightnessController::~BrightnessController()
{
    // The view is deleted here only if it was never given a parent; once parented, the parent
    // deletes it and the QPointer turns null.
    if (m_view && !m_view->parent())
        delete m_view;
}

void BrightnessController::chooseBackend()
{
    BrightnessBackend *chosen = nullptr;
    for (BrightnessBackend *backend : std::as_const(m_backends)) {
        if (backend->isAvailable()) {
            chosen = backend;
            break;
        }
    }
    // The same backend as before needs no reset.
    if (chosen == m_backend)
        return;
    m_backend = chosen;
    m_view->setEnabled(chosen != nullptr);
    // The slider's minimum follows the backend, or 1 when there is none.
    m_slider->setMinimum(chosen ? chosen->minimumPercent() : 1);
    // -1 matches no reading, so the next read moves the slider.
    m_previousValue = -1;
    if (m_panelShown)
        updateStatus();
}

void BrightnessController::globalUpdate()
{
    chooseBackend();
    updateStatus();
}

void BrightnessController::setPanelShown(bool shown)
{
    m_panelShown = shown;
    // Done once, on the first show; the loop stops at the backend in use, so only backends ahead
    // of it are prepared, and all of them when none is in use.
    if (shown && !m_prepared) {
        // Nothing is probed before anyone looks: finding monitors over
        // DDC/CI loads a library and walks the I2C buses.
        m_prepared = true;
        for (BrightnessBackend *backend : std::as_const(m_backends)) {
            if (backend == m_backend)
                break;
            backend->prepare();
        }
    }
    if (shown) {
        updateStatus();
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void BrightnessController::updateStatus()
{
    if (m_backend)
        m_backend->read();
}

void BrightnessController::levelRead(double level)
{
    // The backend reports a fraction; 0.456 becomes 45.6 and the knob animates to 46, while the
    // unrounded value is kept for the comparison.
    const double current = level * 100;
    if (current == m_previousValue)
        return;
    m_previousValue = current;
    m_slider->animateToValue(int(std::lround(current)));
}

void BrightnessController::sliderPress(int percent)
{
    // Recorded first, so that the next read does not pull the knob back.
    m_previousValue = percent;
    if (m_backend)
        m_backend->set(percent / 100.0);
}

} // namespace lumadeck
