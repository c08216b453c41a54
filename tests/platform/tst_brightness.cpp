/*
 * Checks the brightness backends against fake sysfs trees in a temporary folder and a private
 * system bus, and checks software dimming against an in-memory gamma device. For the sysfs
 * backlight, a mocked logind answers SetBrightness by writing the value into the backlight file,
 * so a level set through the bus can be read back from disk. Further cases cover a change refused
 * because no logind answers, DDC/CI detection with no monitors at all, and gamma dimming held to
 * its 15 percent floor.
 */
#include "platform/Brightness.h"
#include "platform/DdcBrightness.h"
#include "platform/GammaController.h"

#include "MockSystemBus.h"
#include "TestFiles.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

using lumadeck::test::writeFile;

// Trims so that the trailing newline in the fixture files does not count. A file that cannot be
// opened yields an empty array, which fails the comparison instead of aborting the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// A gamma device that keeps its ramps in memory, with 16 entries per channel. write always
// succeeds and read returns what was last written, so the test can inspect what GammaDimming
// produced.
class FakeRamps final : public GammaDevice
{
public:
    QString name() const override { return u"screen"_s; }
    int rampSize() const override { return 16; }
    std::optional<GammaRamps> read() const override { return ramps; }
    bool write(const GammaRamps &r) override
    {
        ramps = r;
        return true;
    }
    // Default-constructed until the first write, so read returns whatever GammaController last
    // wrote.
    GammaRamps ramps;
};

} // namespace

class TestBrightness final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // broken/ has a brightness file but no max_brightness, so it is not expected among the
    // devices.
    void backlightThroughLogind()
    {
        const QString sys = m_dir.filePath(u"sys"_s);
        const QString backlight = sys + u"/class/backlight/"_s;
        writeFile(backlight + u"acpi_video0/max_brightness"_s, "15\n");
        writeFile(backlight + u"acpi_video0/brightness"_s, "15\n");
        writeFile(backlight + u"intel_backlight/max_brightness"_s, "19200\n");
        writeFile(backlight + u"intel_backlight/brightness"_s, "4800\n");
        // Not a backlight one can set: no maximum.
        writeFile(backlight + u"broken/brightness"_s, "3\n");

        MockSystemBus bus;
        QVERIFY(bus.start());
        QVERIFY(bus.startScript(u"-m"_s,
                                {u"dbusmock"_s, u"--system"_s, u"org.freedesktop.login1"_s,
                                 u"/org/freedesktop/login1/session/auto"_s, u"org.freedesktop.login1.Session"_s},
                                u"org.freedesktop.login1"_s));
        // logind writes the value to the device, as the real one does.
        QDBusMessage add =
            QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1/session/auto"_s,
                                           u"org.freedesktop.DBus.Mock"_s, u"AddMethod"_s);
        // AddMethod takes an interface ("" for the mock's main one), a name, the in and out
        // signatures, and Python code. The code writes args[2] into the brightness file of the
        // device that args[1] names, so the value the backend passes reaches the fixture tree.
        add.setArguments({u""_s, u"SetBrightness"_s, u"ssu"_s, u""_s,
                          u"open('%1' + args[1] + '/brightness', 'w').write(str(args[2]))"_s.arg(backlight)});
        QCOMPARE(bus.connection().call(add).type(), QDBusMessage::ReplyMessage);

        SysfsBacklight device(sys, bus.connection());
        // The broken entry is left out. The order here is the order that read relies on.
        QCOMPARE(device.devices(), (QStringList{u"acpi_video0"_s, u"intel_backlight"_s}));
        QVERIFY(device.isAvailable());
        QCOMPARE(device.minimumPercent(), 1);

        QSignalSpy levels(&device, &BrightnessBackend::levelRead);
        // acpi_video0 is at 15/15 = 1.0 and intel_backlight is at 4800/19200 = 0.25. The expected
        // 0.25 shows which device was used.
        device.read();
        QCOMPARE(levels.size(), 1);
        // The last device listed gives the level.
        QCOMPARE(levels.at(0).at(0).toDouble(), 0.25);

        // Every device gets the same level.
        device.set(0.6);
        // QTRY because the change goes out as a D-Bus call that the mock carries out later. 0.6 ×
        // 19200 = 11520 and 0.6 × 15 = 9.
        QTRY_COMPARE(readFile(backlight + u"intel_backlight/brightness"_s), QByteArray("11520"));
        QTRY_COMPARE(readFile(backlight + u"acpi_video0/brightness"_s), QByteArray("9"));
        // Reads back 11520/19200 = 0.6 from the last device.
        device.read();
        QCOMPARE(levels.at(1).at(0).toDouble(), 0.6);
    }

    void refusedChangeIsReported()
    {
        const QString sys = m_dir.filePath(u"sys2"_s);
        writeFile(sys + u"/class/backlight/panel/max_brightness"_s, "100\n");
        writeFile(sys + u"/class/backlight/panel/brightness"_s, "50\n");
        // The bus has no org.freedesktop.login1, so the SetBrightness call gets an error reply.
        MockSystemBus bus; // no logind on it
        QVERIFY(bus.start());
        SysfsBacklight device(sys, bus.connection());
        QSignalSpy failed(&device, &BrightnessBackend::failed);
        device.set(0.2);
        // Reported once, asynchronously, and the message names the device.
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(u"panel"_s));
        // The file still holds 50, so nothing was written around logind.
        QCOMPARE(readFile(sys + u"/class/backlight/panel/brightness"_s), QByteArray("50"));
    }

    void ddcWithoutMonitorsIsNotAvailable()
    {
        // No monitor answers DDC/CI here (no I2C buses); finding none must
        // neither block nor claim one.
        DdcBrightness ddc;
        QSignalSpy detected(&ddc, &DdcBrightness::detected);
        QSignalSpy levels(&ddc, &BrightnessBackend::levelRead);
        ddc.detect();
        // Up to 30 s for the probe. The signal's argument is the number of monitors found.
        QTRY_COMPARE_WITH_TIMEOUT(detected.size(), 1, 30000);
        QCOMPARE(detected.at(0).at(0).toInt(), 0);
        QVERIFY(!ddc.isAvailable());
        ddc.read();
        ddc.set(0.5);
        // Gives any queued levelRead a chance to arrive before the count is checked.
        QTest::qWait(200);
        QCOMPARE(levels.size(), 0);
    }

    void noBacklightMeansSoftwareDimmingFrom15Percent()
    {
        // A folder that does not exist and a connection named "none" that was never opened: no
        // devices can be found.
        SysfsBacklight none(m_dir.filePath(u"empty"_s), QDBusConnection(u"none"_s));
        QVERIFY(!none.isAvailable());

        auto ramps = std::make_unique<FakeRamps>();
        // The raw pointer is kept before ownership moves into GammaController, so the ramps can
        // still be inspected afterwards.
        FakeRamps *screen = ramps.get();
        GammaController gamma(std::move(ramps), m_dir.filePath(u"state"_s));
        gamma.start();
        GammaDimming dimming(&gamma);
        QVERIFY(dimming.isAvailable());
        QCOMPARE(dimming.minimumPercent(), 15);
        QSignalSpy levels(&dimming, &BrightnessBackend::levelRead);
        dimming.set(0.5);
        dimming.read();
        QCOMPARE(levels.at(0).at(0).toDouble(), 0.5);
        // At level 0.5, the top of the red ramp is expected to be 32768, which is half of 65536.
        QCOMPARE(screen->ramps.red.constLast(), quint16(32768));
        // Never darker than the minimum.
        dimming.set(0.0);
        dimming.read();
        // A request for 0 is raised to minimumPercent, 15 / 100 = 0.15.
        QCOMPARE(levels.at(1).at(0).toDouble(), 0.15);
    }
};

// A QCoreApplication event loop is enough for the spies and the QTRY waits.
QTEST_GUILESS_MAIN(TestBrightness)
#include "tst_brightness.moc"
