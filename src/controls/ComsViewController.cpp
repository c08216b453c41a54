/*
 * Opens or closes the radios strip to follow the Wi-Fi and Bluetooth buttons. A toggle of either
 * button runs comsPress() and each global update runs globalUpdate(); both go through
 * reevaluate(), which rewrites the label, and opens or closes the strip and fades the tint only
 * when m_showing changes. The height goes to the layout constraint directly, or through the panel
 * once setPanel() has given one. Outside a button press the fade jumps to its end, so the tint
 * lands at once.
 */
#include "controls/ComsViewController.h"

#include "controls/MusicViewController.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "ui/FlatButton.h"
#include "ui/LayoutConstraint.h"
#include "ui/MainTextField.h"
#include "ui/PaneResizing.h"
#include "ui/TintedView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace lumadeck {

namespace {

// A switch counts as on while its service is there and on.
bool isOn(const FlatButton *button)
{
    // A missing or disabled button counts as off whatever its state.
    return button && button->isEnabled() && button->state();
}

} // namespace

ComsViewController::ComsViewController(FlatButton *wifiButton, FlatButton *bluetoothButton, QObject *parent)
    : QObject(parent)
    , m_wifiButton(wifiButton)
    , m_bluetoothButton(bluetoothButton)
    , m_view(new QWidget)
{
    m_view->setObjectName(QStringLiteral("ComsViewController"));
    m_view->setAccessibleName(tr("Communications"));
    m_view->setFixedWidth(MusicViewController::kPaneWidth);
    // The height constraint starts at 0, the collapsed strip.
    m_height = LayoutConstraint::fix(m_view, LayoutConstraint::Attribute::Height, 0);

    // The band fills the strip and is revealed from the top as it opens.
    m_tintView = new TintedView(m_view);
    m_tintView->setGeometry(0, 0, MusicViewController::kPaneWidth, kExpandedHeight);
    m_tintOpacity = new QGraphicsOpacityEffect(m_tintView);
    // The tint band starts invisible.
    m_tintOpacity->setOpacity(0);
    m_tintView->setGraphicsEffect(m_tintOpacity);
    m_label = new MainTextField(m_view);
    m_label->setGeometry(0, 0, MusicViewController::kPaneWidth, kExpandedHeight);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(12);
    m_label->setFont(font);
    m_label->setAccessibleDescription(tr("Radios on"));

    for (FlatButton *button : {wifiButton, bluetoothButton}) {
        // A missing button gets no connection.
        if (!button)
            continue;
        connect(button, &QAbstractButton::toggled, this, &ComsViewController::comsPress);
    }
    NotificationCenter::defaultCenter()->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });
}

ComsViewController::~ComsViewController()
{
    if (m_view && !m_view->parent())
        delete m_view;
}

void ComsViewController::globalUpdate()
{
    reevaluate(false);
}

void ComsViewController::comsPress()
{
    reevaluate(true);
}

void ComsViewController::reevaluate(bool animated)
{
    const bool wifi = isOn(m_wifiButton);
    const bool bluetooth = isOn(m_bluetoothButton);
    // With both off the text is left as it was while the strip closes.
    if (wifi && bluetooth)
        m_label->setText(tr("Wi-Fi and Bluetooth are on"));
    else if (wifi)
        m_label->setText(tr("Wi-Fi is on"));
    else if (bluetooth)
        m_label->setText(tr("Bluetooth is on"));

    // Only a change of m_showing resizes and fades, so repeated updates do not restart the fade.
    if ((wifi || bluetooth) && !m_showing) {
        m_showing = true;
        resize(kExpandedHeight);
        animateTint(true);
    } else if (!wifi && !bluetooth && m_showing) {
        m_showing = false;
        resize(0);
        animateTint(false);
    }
    // Without animation a running fade jumps to its end; a finished one has deleted itself and the
    // QPointer is null.
    if (!animated && m_tintAnimation)
        m_tintAnimation->setCurrentTime(m_tintAnimation->totalDuration());
}

void ComsViewController::resize(int height)
{
    // Without the panel (not yet set up) the strip changes on its own; the
    // panel animates it only while it is on screen.
    if (m_panel)
        m_panel->resizeView(m_view, height, {});
    else
        m_height->setConstant(height);
}

void ComsViewController::animateTint(bool on)
{
    // Stopping the running fade deletes it, because it was started with DeleteWhenStopped.
    if (m_tintAnimation)
        m_tintAnimation->stop();
    auto *animation = new QPropertyAnimation(m_tintOpacity, "opacity", this);
    animation->setDuration(kTintMs);
    // Each fade runs from one end to the other, not from the current opacity, so reversing
    // mid-fade jumps to the start value.
    animation->setStartValue(on ? 0.0 : 1.0);
    animation->setEndValue(on ? 1.0 : 0.0);
    m_tintAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

int ComsViewController::height() const
{
    // The constraint's constant, rounded to whole points.
    return qRound(m_height->constant());
}

qreal ComsViewController::tintOpacity() const
{
    return m_tintOpacity->opacity();
}

QString ComsViewController::text() const
{
    return m_label->text();
}

} // namespace lumadeck
