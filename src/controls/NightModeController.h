#pragma once

#include "platform/LocationSource.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace lumadeck {

class FlatButton;
class GammaController;
class GammaOwners;
class LayoutConstraint;
class PaneResizing;
class SettingsStore;
class VibrantSlider;

// The night mode pane of the Controls page: an on/off switch, a switch for
// following the sun, and a temperature slider (1900 to 6500 K) with its
// label. Warms the panel screen through the gamma controller: by hand to
// the slider's temperature, or automatically along the night curve at the
// user's position, re-aimed every 10 minutes. A new target is approached
// in 20 K steps every 20 ms. Switching off gives the screen's own colours
// back at once.
//
// The pane shows its switch row and grows by kBodyHeight while night mode
// is on. "nightModeEnabled", "nightModeAuto" and "nightModeTemp" keep the
// state across starts.
class NightModeController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NightModeController)

public:
    static constexpr int kHeaderHeight = 44;
    static constexpr int kBodyHeight = 80;
    static constexpr int kMinimumKelvin = 1900;
    static constexpr int kMaximumKelvin = 6500;
    static constexpr int kStepKelvin = 20;
    static constexpr int kAnimationMs = 20;
    static constexpr int kAutoRefreshMs = 600 * 1000;

    using Clock = std::function<double()>; // seconds since 1970

    // None of the objects is owned; owners may be null.
    NightModeController(GammaController *gamma, LocationSource *location, GammaOwners *owners, SettingsStore *settings,
                        QObject *parent = nullptr);
    ~NightModeController() override;

    QWidget *view() const { return m_view; }
    void setPanel(PaneResizing *panel) { m_panel = panel; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    void globalUpdate();
    void updateUI();
    void restoreSettings();

    void buttonPress(bool on);
    void autoPress(bool on);
    void sliderPress(int kelvin);
    void setColorTemp(double kelvin);
    void animateColorTemp(double kelvin);
    void updateTemperature();
    void setLocalizedTemperature();
    void checkGammaOwners();
    void invalidateTimers();

    double targetTemp() const { return m_targetTemp; }
    int manualKelvin() const { return m_manualKelvin; }
    std::optional<Coordinates> location() const { return m_location; }
    bool isAnimating() const { return m_timer.isActive(); }
    bool isAutoTimerActive() const { return m_autoTimer.isActive(); }
    int height() const;

    FlatButton *button() const { return m_button; }
    FlatButton *autoButton() const { return m_autoButton; }
    VibrantSlider *slider() const { return m_slider; }
    QLabel *temperatureLabel() const { return m_temperatureLabel; }

private:
    void buildView();
    void themeUpdate();
    void tick();
    void located(const Coordinates &coordinates);
    void resizeTo(int height);

    GammaController *m_gamma;
    LocationSource *m_locationSource;
    GammaOwners *m_owners;
    SettingsStore *m_settings;
    PaneResizing *m_panel = nullptr;
    Clock m_clock;

    double m_targetTemp = kMaximumKelvin;
    // The temperature chosen by hand (slider or settings).
    int m_manualKelvin = kMaximumKelvin;
    QTimer m_timer;
    QTimer m_autoTimer;
    std::optional<Coordinates> m_location;

    QPointer<QWidget> m_view;
    LayoutConstraint *m_height = nullptr;
    FlatButton *m_button = nullptr;
    FlatButton *m_autoButton = nullptr;
    VibrantSlider *m_slider = nullptr;
    QLabel *m_temperatureLabel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_autoTitle = nullptr;
};

} // namespace lumadeck
