#pragma once

#include "platform/Brightness.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace lumadeck {

class BrightnessBackend;
class GlowImageView;
class VibrantSlider;

// The brightness pane of the Controls page: a slider in percent between a
// dim and a bright sun. It works through the first backend that is
// available (backlight, external monitors, software dimming, in the order
// given); the slider's minimum is that backend's. The slider follows
// changes made elsewhere (brightness keys) by reading the level every
// kPollMs, but only while the panel is shown, and at once when it opens.
class BrightnessController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrightnessController)

public:
    static constexpr int kPollMs = 200;
    static constexpr int kHeight = 44;

    // The backends are not owned; the first available one is used.
    explicit BrightnessController(const QList<BrightnessBackend *> &backends, QObject *parent = nullptr);
    ~BrightnessController() override;

    QWidget *view() const { return m_view; }

    // Picks the backend again (one that finds its displays late has just
    // answered).
    void chooseBackend();
    BrightnessBackend *backend() const { return m_backend; }

    void setPanelShown(bool shown);
    void globalUpdate();
    void updateStatus();
    void sliderPress(int percent);

    const QTimer &timer() const { return m_timer; }
    double previousValue() const { return m_previousValue; }
    VibrantSlider *slider() const { return m_slider; }
    GlowImageView *brightnessLowView() const { return m_brightnessLowView; }
    GlowImageView *brightnessHighView() const { return m_brightnessHighView; }

private:
    void levelRead(double level);

    QList<BrightnessBackend *> m_backends;
    QPointer<BrightnessBackend> m_backend;
    QTimer m_timer;
    bool m_prepared = false;
    bool m_panelShown = false;
    double m_previousValue = -1;

    QPointer<QWidget> m_view;
    GlowImageView *m_brightnessLowView = nullptr;
    GlowImageView *m_brightnessHighView = nullptr;
    VibrantSlider *m_slider = nullptr;
};

} // namespace lumadeck
