#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace lumadeck {

class GammaController;

// The screen brightness, 0..1, however the machine lets us set it. Reads
// answer through levelRead(); a backend that reads slowly does so off the
// main thread.
class BrightnessBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;
    // Lowest level the slider may offer, in percent: dimming the picture in
    // software keeps it readable.
    virtual int minimumPercent() const { return 1; }
    // Looks for what it drives when that is slow or costly to find
    // (monitors over DDC/CI). The pane asks once, when it is first shown, of
    // the backends it would rather use than the one it has.
    virtual void prepare() {}
    virtual void read() = 0;
    virtual void set(double level) = 0;

Q_SIGNALS:
    void levelRead(double level);
    void failed(const QString &message);
};

// The backlights in /sys/class/backlight, read from sysfs (the last one
// listed gives the level) and set through logind's
// Session.SetBrightness("backlight", name, value), which needs no root
// (https://www.freedesktop.org/software/systemd/man/org.freedesktop.login1.html).
class SysfsBacklight final : public BrightnessBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SysfsBacklight)

public:
    explicit SysfsBacklight(const QString &sysfsRoot = QStringLiteral("/sys"),
                            const QDBusConnection &systemBus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    QStringList devices() const { return m_devices; }
    bool isAvailable() const override { return !m_devices.isEmpty(); }
    void read() override;
    void set(double level) override;

private:
    qint64 readNumber(const QString &device, const char *attribute) const;

    QString m_folder;
    QDBusConnection m_bus;
    QStringList m_devices;
};

// Dimming in software through the gamma ramps, where nothing else can.
class GammaDimming final : public BrightnessBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GammaDimming)

public:
    static constexpr int kMinimumPercent = 15;

    explicit GammaDimming(GammaController *gamma, QObject *parent = nullptr);

    bool isAvailable() const override;
    int minimumPercent() const override { return kMinimumPercent; }
    void read() override;
    void set(double level) override;

private:
    GammaController *m_gamma;
};

} // namespace lumadeck
