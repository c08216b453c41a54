#pragma once

#include "core/Color.h"
#include "platform/GammaRamps.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumadeck {

// Per channel: output = min + (max - min) x input^gamma, input and output
// 0..1. The nine values are what the screen's ramps are made from.
struct TransferFormula {
    double redMin = 0, redMax = 1, redGamma = 1;
    double greenMin = 0, greenMax = 1, greenGamma = 1;
    double blueMin = 0, blueMax = 1, blueGamma = 1;

    // The ramps of n entries this formula gives.
    GammaRamps ramps(int size) const;
    // "redMin", "redMax", "redGamma", "greenMin", ... "blueGamma".
    QVariantMap toDictionary() const;
    friend bool operator==(const TransferFormula &, const TransferFormula &) = default;
};

// Owner of the panel screen's colour output, shared by night mode and the
// software dimming of the brightness pane. Keeps the formula last set
// (neutral at first) and builds the screen's ramps from it.
//
// The screen is always given back: the ramps found at start are saved and
// written back by restore(), which the application calls when night mode
// and dimming end, on quit and on SIGTERM, SIGINT and SIGHUP. Before the
// first change they are also written to a file in the state folder (under
// $XDG_RUNTIME_DIR); start() finds that file when a previous run died while
// the screen was tinted and gives those ramps back first.
class GammaController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GammaController)

public:
    static constexpr double kNeutralKelvin = 6500.0;

    GammaController(std::unique_ptr<GammaDevice> device, const QString &stateFolder, QObject *parent = nullptr);
    ~GammaController() override;

    // True when the screen has ramps to set.
    bool isAvailable() const;
    QString deviceName() const;

    void start();
    // The panel moved to another screen: the one it leaves gets its own
    // colours back, and the new one shows the same tint and dimming. A
    // device with the name of the present one changes nothing.
    void setDevice(std::unique_ptr<GammaDevice> device);

    double brightnessLevel() const { return m_brightnessLevel; }
    Color gammaColor() const { return m_gammaColor; }

    // Channel maxima scaled by level, mins and gammas kept.
    void setGammaBrightness(double level);
    // The colour of kelvin (never above 6500 K) at the current brightness.
    void setColorTemp(double kelvin);
    // The formula last set, maxima divided by the brightness level.
    TransferFormula getDisplayGamma() const;
    // The temperature of the colour of the current maxima.
    double getCurrentTemp() const;

    // Night mode ended: the colour goes back to neutral. At full brightness
    // that is restore(); a screen the brightness pane dims stays dimmed.
    void clearColorTemp();
    // Writes the saved ramps back and forgets every change: neutral
    // formula, full brightness. Does nothing when nothing was changed.
    void restore();
    // True while the screen shows something other than the saved ramps.
    bool isChanged() const { return m_changed; }
    QString savedRampsPath() const;

Q_SIGNALS:
    // The ramps could not be written (the server refused them).
    void failed(const QString &message);

private:
    bool apply(const TransferFormula &formula);
    bool saveOriginal();

    std::unique_ptr<GammaDevice> m_device;
    QString m_stateFolder;
    GammaRamps m_original;
    TransferFormula m_formula;
    double m_brightnessLevel = 1.0;
    Color m_gammaColor;
    bool m_changed = false;
};

} // namespace lumadeck
