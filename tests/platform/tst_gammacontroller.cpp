/*
 * Tests the colour temperature conversions, GammaController, which writes temperature and
 * brightness to a GammaDevice as gamma ramps, and the XRandR device. Most tests hand the
 * controller a FakeDevice whose ramps live in m_screen, reset to a calibrated curve before each
 * test, so writes can be checked as plain lists; the last entry of a channel is its maximum. While
 * tinted, the controller keeps the screen's original ramps in a file under the temporary
 * directory, and the tests check that restore, destruction, a device switch and a later start each
 * put them back and delete the file. The last test uses a real Xvfb server.
 */
#include "core/ColorTemperature.h"
#include "platform/GammaController.h"
#include "platform/XRandrGamma.h"

#include "XvfbServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace lumadeck;

namespace {

// Entries per channel of FakeDevice; every ramp built here has this length.
constexpr int kSize = 256;

// Ramps of a screen that keeps what it is given; it can be told to refuse.
class FakeDevice final : public GammaDevice
{
public:
    // The screen is borrowed: it must outlive the device, here m_screen or a local of
    // theTintMovesWithThePanel.
    explicit FakeDevice(GammaRamps *screen, const QString &name = QStringLiteral("DP-1"))
        : m_screen(screen)
        , m_name(name)
    {}
    QString name() const override { return m_name; }
    int rampSize() const override { return kSize; }
    // Reading always succeeds and returns the current screen contents.
    std::optional<GammaRamps> read() const override { return *m_screen; }
    bool write(const GammaRamps &ramps) override
    {
        // Every attempt is counted, refused ones too; a refused write leaves the screen untouched
        // and returns false.
        ++writes;
        if (refuse)
            return false;
        *m_screen = ramps;
        return true;
    }
    int writes = 0;
    bool refuse = false;

private:
    GammaRamps *m_screen;
    QString m_name;
};

// A calibration curve a colour manager might have left: anything but the
// neutral ramp.
GammaRamps calibrated()
{
    GammaRamps ramps;
    // A different slope per channel, e.g. entry 255 is red 51000, green 53550, blue 48450, all
    // within quint16.
    for (int i = 0; i < kSize; ++i) {
        ramps.red << quint16(i * 200);
        ramps.green << quint16(i * 210);
        ramps.blue << quint16(i * 190);
    }
    return ramps;
}

// Last entry of a channel, its value at full input; the channel must not be empty.
int top(const QList<quint16> &channel)
{
    return channel.constLast();
}

} // namespace

class TestGammaController final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    GammaRamps m_screen;
    FakeDevice *m_device = nullptr;
    std::unique_ptr<GammaController> m_gamma;

    // The raw pointer is taken before ownership moves into the controller so tests can set refuse
    // and read writes; it is valid only while m_gamma lives. Saved ramps go under <tmp>/lumadeck.
    void create()
    {
        auto device = std::make_unique<FakeDevice>(&m_screen);
        m_device = device.get();
        m_gamma = std::make_unique<GammaController>(std::move(device), m_dir.path() + QStringLiteral("/lumadeck"));
    }

private Q_SLOTS:
    // Each test starts from the calibrated screen and a fresh controller; cleanup destroys it,
    // which also gives a tinted screen back.
    void init()
    {
        m_screen = calibrated();
        create();
    }

    void cleanup() { m_gamma.reset(); }

    void colourTemperatureConversions_data()
    {
        QTest::addColumn<double>("kelvin");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        // Expected channels on a 0 to 255 scale: red stays 255 up to 6500 K, blue reaches 0 at
        // 1900 K, and above 6500 K red falls while blue stays full.
        QTest::newRow("6500 K") << 6500.0 << 255.0 << 254.1101 << 255.0;
        QTest::newRow("1900 K, no blue") << 1900.0 << 255.0 << 131.7661 << 0.0;
        QTest::newRow("3400 K") << 3400.0 << 255.0 << 189.6503 << 135.1720;
        QTest::newRow("10000 K, blue full") << 10000.0 << 201.7043 << 203.4918 << 255.0;
    }

    void colourTemperatureConversions()
    {
        QFETCH(double, kelvin);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        const Color color = colorWithColorTemperature(kelvin);
        // Tolerance 0.01 on the 0 to 255 scale.
        QVERIFY(std::abs(color.red() * 255 - red) < 0.01);
        QVERIFY(std::abs(color.green() * 255 - green) < 0.01);
        QVERIFY(std::abs(color.blue() * 255 - blue) < 0.01);
        QCOMPARE(color.alpha(), 1.0f);
        // Back again within the 20 K the night mode animation settles for,
        // except above 6500 K where red and blue are no longer both full.
        if (kelvin <= 6500)
            QVERIFY2(std::abs(temperatureFromColor(color) - kelvin) < 20,
                     qPrintable(QString::number(temperatureFromColor(color))));
        // Red and blue both full reads as 6500 K, even with green as low as 0.2.
        QCOMPARE(temperatureFromColor(Color::fromRgb(1, 0.2, 1)), 6500.0);
    }

    void temperatureSetsTheRampMaximaAndNeverGoesAbove6500()
    {
        m_gamma->start();
        m_gamma->setColorTemp(1900);
        QCOMPARE(top(m_screen.red), 65535);
        // 131.7661 of 255 scaled to 16 bits: 131.7661 / 255 * 65535 ≈ 33863.9, rounded to 33864.
        QCOMPARE(top(m_screen.green), int(std::lround(131.7661 / 255 * 65535)));
        QCOMPARE(top(m_screen.blue), 0);
        // The bottom of the ramp stays 0.
        QCOMPARE(m_screen.red.constFirst(), quint16(0));
        QVERIFY(std::abs(m_gamma->getCurrentTemp() - 1900) < 20);

        // 9000 K is not applied as such: blue stays full and the current temperature reads 6500.
        m_gamma->setColorTemp(9000);
        QCOMPARE(top(m_screen.blue), 65535);
        QCOMPARE(m_gamma->getCurrentTemp(), 6500.0);
    }

    void brightnessScalesTheMaximaAndKeepsTheTemperature()
    {
        m_gamma->start();
        m_gamma->setColorTemp(3400);
        m_gamma->setGammaBrightness(0.5);
        // Brightness 0.5 halves the written maxima, red 0.5 * 65535 = 32767.5 rounded to 32768,
        // while the formula's redMax stays 1.0: dimming is applied on write, not stored in the
        // formula.
        QCOMPARE(top(m_screen.red), int(std::lround(0.5 * 65535)));
        QVERIFY(std::abs(m_gamma->getDisplayGamma().redMax - 1.0) < 1e-6);
        QVERIFY(std::abs(m_gamma->getCurrentTemp() - 3400) < 20);
        // A temperature set while dimmed stays dimmed.
        m_gamma->setColorTemp(6500);
        QCOMPARE(top(m_screen.blue), int(std::lround(0.5 * 65535)));
        const QVariantMap formula = m_gamma->getDisplayGamma().toDictionary();
        QCOMPARE(formula.size(), 9);
        QCOMPARE(formula.value(QStringLiteral("blueMax")).toDouble(), 1.0);
    }

    void theScreenIsGivenBack()
    {
        m_gamma->start();
        const QString saved = m_gamma->savedRampsPath();
        // Nothing is saved before the first tint.
        QVERIFY(!QFile::exists(saved));
        m_gamma->setColorTemp(2500);
        // The way back is on disk while the screen is tinted.
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(GammaRamps::fromText(file.readAll()), std::optional<GammaRamps>(calibrated()));
        file.close();

        // restore writes the original ramps back, deletes the file and resets the temperature to
        // 6500.
        m_gamma->restore();
        QCOMPARE(m_screen, calibrated());
        QVERIFY(!QFile::exists(saved));
        QVERIFY(!m_gamma->isChanged());
        QCOMPARE(m_gamma->getCurrentTemp(), 6500.0);

        // Going away gives it back too.
        m_gamma->setColorTemp(2000);
        // Destroying the controller while tinted restores without an explicit restore call.
        m_gamma.reset();
        QCOMPARE(m_screen, calibrated());
    }

    // The panel moves to another screen while it is tinted and dimmed.
    void theTintMovesWithThePanel()
    {
        m_gamma->start();
        m_gamma->setGammaBrightness(0.5);
        m_gamma->setColorTemp(3000);
        const TransferFormula formula = m_gamma->getDisplayGamma();
        const QString firstSaved = m_gamma->savedRampsPath();

        GammaRamps second = calibrated();
        std::reverse(second.red.begin(), second.red.end());
        const GammaRamps secondOwn = second;
        // Switching devices gives the first screen its ramps back and deletes its saved file, then
        // applies the same formula and brightness to the new device and saves its ramps.
        m_gamma->setDevice(std::make_unique<FakeDevice>(&second, QStringLiteral("HDMI-1")));
        QCOMPARE(m_screen, calibrated());
        QVERIFY(!QFile::exists(firstSaved));
        QCOMPARE(m_gamma->deviceName(), QStringLiteral("HDMI-1"));
        QVERIFY(m_gamma->isChanged());
        QCOMPARE(m_gamma->brightnessLevel(), 0.5);
        QCOMPARE(m_gamma->getDisplayGamma(), formula);
        TransferFormula shown = formula;
        shown.redMax *= 0.5;
        shown.greenMax *= 0.5;
        shown.blueMax *= 0.5;
        // The new screen shows the formula with every maximum halved by the 0.5 brightness, built
        // at kSize entries.
        QCOMPARE(second, shown.ramps(kSize));
        QVERIFY(QFile::exists(m_gamma->savedRampsPath()));

        m_gamma->restore();
        // Red was reversed so the second screen differs from the first; restore must return the
        // second screen's own ramps.
        QCOMPARE(second, secondOwn);
    }

    void aTintLeftByACrashedRunIsRepairedAtStart()
    {
        m_gamma->start();
        m_gamma->setColorTemp(1900);
        const QString saved = m_gamma->savedRampsPath();
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray left = file.readAll();
        file.close();
        const GammaRamps tinted = m_screen;
        m_gamma.reset();
        // Had the process died instead, no restore would have run: the tint
        // stays on the screen and the saved ramps on disk.
        m_screen = tinted;
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(left);
        file.close();
        QVERIFY(m_screen != calibrated());

        // A new controller that finds the saved file at start writes those ramps back and removes
        // the file.
        create();
        m_gamma->start();
        QCOMPARE(m_screen, calibrated());
        QVERIFY(!QFile::exists(saved));
        // And what it saved is what the next restore gives back.
        m_gamma->setColorTemp(3000);
        m_gamma->restore();
        QCOMPARE(m_screen, calibrated());
    }

    void unusableSavedFileIsIgnored()
    {
        // Creates the save directory so the file can be written before start.
        QDir().mkpath(m_dir.path() + QStringLiteral("/lumadeck"));
        QFile file(m_gamma->savedRampsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Malformed content: start must neither write it to the device nor keep the file.
        file.write("3\n1 2\nbanana\n");
        file.close();
        m_gamma->start();
        QCOMPARE(m_device->writes, 0);
        QCOMPARE(m_screen, calibrated());
        QVERIFY(!QFile::exists(m_gamma->savedRampsPath()));
    }

    void refusedRampsChangeNothing()
    {
        m_gamma->start();
        m_device->refuse = true;
        QSignalSpy failed(m_gamma.get(), &GammaController::failed);
        // A refused write emits failed once and leaves everything as before: not changed, 6500 K,
        // no saved file.
        m_gamma->setColorTemp(2000);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!m_gamma->isChanged());
        QCOMPARE(m_gamma->getCurrentTemp(), 6500.0);
        QVERIFY(!QFile::exists(m_gamma->savedRampsPath()));
    }

    void xrandrRampsOnARealServer()
    {
        test::XvfbServer server;
        const int display = server.start();
        QVERIFY(display >= 0);
        const QByteArray name = ':' + QByteArray::number(display);
        xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        {
            // An output name that does not exist still gives a valid device, named "screen".
            XRandrGamma device(connection, QStringLiteral("no such output"));
            QVERIFY(device.isValid());
            QCOMPARE(device.name(), QStringLiteral("screen"));
            QVERIFY(device.rampSize() > 0);
            const GammaRamps warm = TransferFormula{0, 1, 1, 0, 0.8, 1, 0, 0.3, 1}.ramps(device.rampSize());
            QVERIFY(device.write(warm));
            // Written ramps must read back exactly at the device's own ramp size.
            QCOMPARE(device.read(), std::optional<GammaRamps>(warm));
            // Ramps one entry longer than the device's size are refused.
            QVERIFY(!device.write(TransferFormula().ramps(device.rampSize() + 1)));
        }
        // Disconnects only after the inner scope has destroyed the device that uses this
        // connection.
        xcb_disconnect(connection);
    }
};

QTEST_GUILESS_MAIN(TestGammaController)
#include "tst_gammacontroller.moc"
