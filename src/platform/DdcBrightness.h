#pragma once

#include "platform/Brightness.h"

#include <QThread>

#include <atomic>

namespace lumadeck {

// External monitors that answer DDC/CI, through libddcutil (VCP feature
// 0x10, brightness). Finding the monitors and every read and write take
// tens of milliseconds on the I2C bus, so all of it runs on a thread of
// its own; answers come back as queued signals. All monitors found get the
// same level; the last one gives the level read.
class DdcBrightness final : public BrightnessBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DdcBrightness)

public:
    explicit DdcBrightness(QObject *parent = nullptr);
    ~DdcBrightness() override;

    // Looks for monitors; detected() follows.
    void detect();
    void prepare() override { detect(); }
    bool isAvailable() const override { return m_displays.load() > 0; }
    void read() override;
    void set(double level) override;

Q_SIGNALS:
    void detected(int displays);

private:
    QThread m_thread;
    QObject *m_worker;
    std::atomic<int> m_displays{0};
};

} // namespace lumadeck
