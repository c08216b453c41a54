/*
 * Drives one GammaDevice with ramps built from a TransferFormula, and keeps the screen's original
 * ramps so they can be written back. start() finds the original ramps in one of three places: a
 * file left by a run that died, the device's current ramps, or neutral ramps. apply() saves the
 * original to disk before the first change and then records the formula, and restore() writes the
 * original back and deletes the file. Brightness and colour temperature both live in the channel
 * maxima: m_formula stores colour × level, and getDisplayGamma() divides the level out again.
 */
#include "platform/GammaController.h"

#include "core/ColorTemperature.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcGamma, "lumadeck.gamma")

namespace lumadeck {

namespace {

// Entry i takes the input i/(size-1), clamps the result to 0..1, and scales it to 16 bits. For
// example, size 3 with min 0, max 0.5 and gamma 1 gives 0, 16384 and 32768. Size 1 gives just max,
// and size 0 gives an empty list.
QList<quint16> channel(int size, double min, double max, double gamma)
{
    QList<quint16> values;
    values.reserve(size);
    for (int i = 0; i < size; ++i) {
        const double input = size > 1 ? double(i) / (size - 1) : 1.0;
        const double output = std::clamp(min + (max - min) * std::pow(input, gamma), 0.0, 1.0);
        values << quint16(std::lround(output * 65535.0));
    }
    return values;
}

// The default formula (min 0, max 1, gamma 1) gives a straight ramp from 0 to 65535.
GammaRamps neutralRamps(int size)
{
    return TransferFormula().ramps(size);
}

} // namespace

GammaRamps TransferFormula::ramps(int size) const
{
    return {channel(size, redMin, redMax, redGamma), channel(size, greenMin, greenMax, greenGamma),
            channel(size, blueMin, blueMax, blueGamma)};
}

QVariantMap TransferFormula::toDictionary() const
{
    return {{QStringLiteral("redMin"), redMin},      {QStringLiteral("redMax"), redMax},
            {QStringLiteral("redGamma"), redGamma},  {QStringLiteral("greenMin"), greenMin},
            {QStringLiteral("greenMax"), greenMax},  {QStringLiteral("greenGamma"), greenGamma},
            {QStringLiteral("blueMin"), blueMin},    {QStringLiteral("blueMax"), blueMax},
            {QStringLiteral("blueGamma"), blueGamma}};
}

GammaController::GammaController(std::unique_ptr<GammaDevice> device, const QString &stateFolder, QObject *parent)
    : QObject(parent)
    , m_device(std::move(device))
    , m_stateFolder(stateFolder)
    , m_gammaColor(colorWithColorTemperature(kNeutralKelvin))
{}

GammaController::~GammaController()
{
    restore();
}

bool GammaController::isAvailable() const
{
    return m_device && m_device->rampSize() > 0;
}

QString GammaController::deviceName() const
{
    return m_device ? m_device->name() : QString();
}

QString GammaController::savedRampsPath() const
{
    QString name = deviceName();
    // Replacing slashes keeps the device name a single file name: a name "a/b" becomes
    // "gamma-a_b", and an empty name becomes "gamma-screen".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return m_stateFolder + QStringLiteral("/gamma-") + (name.isEmpty() ? QStringLiteral("screen") : name);
}

void GammaController::start()
{
    if (!isAvailable())
        return;
    const int size = m_device->rampSize();
    QFile left(savedRampsPath());
    if (left.open(QIODevice::ReadOnly)) {
        // A previous run died while the screen was tinted: what it saved is
        // what the screen looked like before, so that goes back first.
        const auto ramps = GammaRamps::fromText(left.read(4 << 20));
        left.close();
        // The saved ramps are trusted only if they parse, match this device's ramp size and can be
        // written. Either way the file is removed below, so an unusable file is not tried again.
        if (ramps && ramps->size() == size && m_device->write(*ramps)) {
            qCInfo(lcGamma).noquote() << "Gave back the screen colours of" << deviceName()
                                      << "that an earlier run left tinted";
            m_original = *ramps;
        } else {
            qCWarning(lcGamma).noquote() << "Ignoring unusable saved screen colours in" << left.fileName();
        }
        QFile::remove(left.fileName());
    }
    if (!m_original.isValid()) {
        const auto current = m_device->read();
        // A read that fails or has the wrong size falls back to neutral ramps, so m_original is
        // always valid afterwards.
        m_original = current && current->size() == size ? *current : neutralRamps(size);
    }
}

void GammaController::setDevice(std::unique_ptr<GammaDevice> device)
{
    // A null device, or one with the present device's name, leaves everything as it is.
    if (!device || (m_device && device->name() == m_device->name()))
        return;
    // The tint is captured before restore(), because restore() resets the formula, level and
    // colour.
    const bool changed = m_changed;
    const TransferFormula formula = m_formula;
    const double level = m_brightnessLevel;
    const Color color = m_gammaColor;
    restore();
    m_device = std::move(device);
    // Clearing m_original makes start() read the new device's own ramps.
    m_original = GammaRamps();
    start();
    // Level and colour are carried over only if the formula could be applied. Otherwise they keep
    // restore()'s defaults, which match the untouched screen.
    if (changed && apply(formula)) {
        m_brightnessLevel = level;
        m_gammaColor = color;
    }
}

bool GammaController::saveOriginal()
{
    if (!QDir().mkpath(m_stateFolder)) {
        qCWarning(lcGamma).noquote() << "Cannot create" << m_stateFolder << "to keep the screen colours";
        return false;
    }
    QSaveFile file(savedRampsPath());
    // QSaveFile replaces the file only on commit, so a failed write never leaves a half-written
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_original.toText()) < 0 || !file.commit()) {
        qCWarning(lcGamma).noquote() << "Cannot save the screen colours to" << file.fileName() << ":"
                                     << file.errorString();
        return false;
    }
    return true;
}

bool GammaController::apply(const TransferFormula &formula)
{
    if (!isAvailable())
        return false;
    // start() runs here if the original ramps are not yet known.
    if (!m_original.isValid())
        start();
    // The way back is on disk before the screen changes, so that even a
    // crash cannot leave it tinted for good. Without it nothing changes.
    if (!m_changed && !saveOriginal())
        return false;
    if (!m_device->write(formula.ramps(m_device->rampSize()))) {
        Q_EMIT failed(tr("The screen colours of %1 could not be changed.").arg(deviceName()));
        // The first write failed, so the screen was never changed, and the file saved just before
        // is removed.
        if (!m_changed)
            QFile::remove(savedRampsPath());
        return false;
    }
    // m_formula and m_changed are updated only after a successful write.
    m_formula = formula;
    m_changed = true;
    return true;
}

void GammaController::setGammaBrightness(double level)
{
    if (!std::isfinite(level))
        return;
    level = std::clamp(level, 0.0, 1.0);
    // The current formula is taken before the level is updated, so the old level is the one
    // divided out. For example, stored maxima of 0.45 at level 0.5 become 0.9, and at a new level
    // of 0.8 they become 0.72.
    const TransferFormula current = getDisplayGamma();
    m_brightnessLevel = level;
    TransferFormula formula = current;
    formula.redMax = current.redMax * level;
    formula.greenMax = current.greenMax * level;
    formula.blueMax = current.blueMax * level;
    apply(formula);
}

void GammaController::setColorTemp(double kelvin)
{
    if (std::isnan(kelvin))
        return;
    // Temperatures above 6500 K are capped there; lower values are passed on.
    kelvin = std::min(kelvin, kNeutralKelvin);
    m_gammaColor = colorWithColorTemperature(kelvin);
    TransferFormula formula = getDisplayGamma();
    // Channel maxima are the colour's components times the current level, so a dimmed screen stays
    // dimmed when its tint changes.
    formula.redMax = m_gammaColor.red() * m_brightnessLevel;
    formula.greenMax = m_gammaColor.green() * m_brightnessLevel;
    formula.blueMax = m_gammaColor.blue() * m_brightnessLevel;
    apply(formula);
}

TransferFormula GammaController::getDisplayGamma() const
{
    TransferFormula formula = m_formula;
    // At level 0 the maxima are left undivided, which avoids a division by zero; all three are
    // then 0.
    if (m_brightnessLevel > 0) {
        formula.redMax /= m_brightnessLevel;
        formula.greenMax /= m_brightnessLevel;
        formula.blueMax /= m_brightnessLevel;
    }
    return formula;
}

double GammaController::getCurrentTemp() const
{
    const TransferFormula formula = getDisplayGamma();
    return temperatureFromColor(Color::fromRgb(formula.redMax, formula.greenMax, formula.blueMax, 1.0));
}

void GammaController::clearColorTemp()
{
    // At full brightness a neutral colour is the saved screen itself. When dimmed, only the colour
    // goes back to neutral, at the current level.
    if (m_brightnessLevel >= 1.0)
        restore();
    else
        setColorTemp(kNeutralKelvin);
}

void GammaController::restore()
{
    // m_changed is set only by apply() after a successful write to the device, so m_device is
    // present whenever the code continues past here.
    if (!m_changed)
        return;
    // If the write fails, the saved file is kept so that a later start() can still give those
    // ramps back. The state below is reset in both cases.
    if (!m_device->write(m_original))
        qCWarning(lcGamma).noquote() << "Could not give back the screen colours of" << deviceName();
    else
        QFile::remove(savedRampsPath());
    m_changed = false;
    m_formula = TransferFormula();
    m_brightnessLevel = 1.0;
    m_gammaColor = colorWithColorTemperature(kNeutralKelvin);
}

} // namespace lumadeck
