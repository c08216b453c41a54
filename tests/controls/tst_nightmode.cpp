/*
 * Tests the night mode controller, which tints the screen through a gamma controller, and the
 * brightness controller, which picks a backend and polls it. create() builds a fresh settings
 * store in a temporary directory, seeds it with the given keys, wraps a FakeRamps screen in a
 * GammaController, and builds the night mode pane with a fake location source and a clock that
 * returns m_now. Tests then call globalUpdate, press the buttons or set the slider, and check
 * stored settings, pane height and the temperature read back from the screen's ramps. cleanup()
 * runs after each test and destroys the pane before the gamma controller; the brightness test
 * builds its own controller from two fake backends.
 */
#include "controls/BrightnessController.h"
#include "controls/NightModeController.h"
#include "core/Alerts.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "core/SunCalc.h"
#include "platform/Brightness.h"
#include "platform/GammaController.h"
#include "ui/FlatButton.h"
#include "ui/VibrantSlider.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// A gamma device held in memory: reads return the last ramps written and every write is counted,
// so tests can see both the colour applied and how many steps an animation took.
class FakeRamps final : public GammaDevice
{
public:
    QString name() const override { return u"screen"_s; }
    int rampSize() const override { return 256; }
    std::optional<GammaRamps> read() const override { return ramps; }
    bool write(const GammaRamps &r) override
    {
        ramps = r;
        ++writes;
        return true;
    }
    // The screen's own starting ramps; the first test rebuilds the same formula to check that
    // turning night mode off restores exactly these.
    GammaRamps ramps = TransferFormula{0.1, 0.9, 1, 0.1, 0.9, 1, 0.1, 0.9, 1}.ramps(256);
    int writes = 0;
};

// Only counts position requests; tests deliver a position themselves by emitting located.
class FakeLocation final : public LocationSource
{
public:
    void request() override { ++requests; }
    int requests = 0;
};

// A brightness backend whose availability and minimum percent are chosen by the test; read() is
// counted and answers at once with the stored level, and prepare() is counted so the test sees
// which backend was prepared.
class FakeBackend final : public BrightnessBackend
{
public:
    FakeBackend(bool available, int minimum)
        : m_available(available)
        , m_minimum(minimum)
    {}
    bool isAvailable() const override { return m_available; }
    int minimumPercent() const override { return m_minimum; }
    void read() override
    {
        ++reads;
        Q_EMIT levelRead(level);
    }
    void set(double value) override { level = value; }
    void prepare() override { ++prepares; }
    // Starts at 0.4, which the pane reports as 40 once it has read it.
    double level = 0.4;
    int reads = 0;
    int prepares = 0;
    // Public and non-const so a test can make the backend become available later.
    bool m_available;
    int m_minimum;
};

} // namespace

class TestNightMode final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    // Non-owning: the FakeRamps belongs to m_gamma, so this pointer is valid only while m_gamma
    // lives.
    FakeRamps *m_screen = nullptr;
    std::unique_ptr<GammaController> m_gamma;
    FakeLocation m_location;
    std::unique_ptr<NightModeController> m_pane;
    // The instant the pane's clock returns; set before create() so automatic mode sees it from the
    // start.
    double m_now = 0;

    void create(const QJsonObject &stored = {})
    {
        const QString path = m_dir.filePath(u"defaults.json"_s);
        // Removing the file gives each test a store holding only the keys it seeds, not what an
        // earlier test wrote.
        QFile::remove(path);
        m_settings = std::make_unique<SettingsStore>(path);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_settings->setValue(QLatin1StringView(it.key().toLatin1()), it.value());
        auto ramps = std::make_unique<FakeRamps>();
        // The raw pointer is taken before ownership moves into the gamma controller.
        m_screen = ramps.get();
        m_gamma = std::make_unique<GammaController>(std::move(ramps), m_dir.filePath(u"state"_s));
        m_gamma->start();
        m_pane = std::make_unique<NightModeController>(m_gamma.get(), &m_location, nullptr, m_settings.get());
        // Replacing the clock lets automatic mode be checked at chosen points of the sun's day.
        m_pane->setClock([this] { return m_now; });
    }

    // The temperature the screen shows, from its ramps.
    double screenKelvin() const { return m_gamma->getCurrentTemp(); }

    // Up to 15 seconds, since the animated steps run in real time.
    void waitSettled() { QTRY_VERIFY_WITH_TIMEOUT(!m_pane->isAnimating(), 15000); }

private Q_SLOTS:
    void cleanup()
    {
        // The pane goes first because it holds a pointer to the gamma controller.
        m_pane.reset();
        m_gamma.reset();
    }

    void manualTemperatureIsApproachedIn20KelvinSteps()
    {
        create({{u"nightModeTemp"_s, 5000}});
        m_pane->globalUpdate();
        // With night mode off only the header is shown.
        QCOMPARE(m_pane->height(), NightModeController::kHeaderHeight);
        QTest::qWait(50); // the queued restore
        QVERIFY(!m_pane->button()->state());

        QTest::mouseClick(m_pane->button(), Qt::LeftButton);
        QVERIFY(m_pane->button()->state());
        QCOMPARE(m_settings->read(keys::NightModeEnabled), std::optional<bool>(true));
        QCOMPARE(m_pane->height(), NightModeController::kHeaderHeight + NightModeController::kBodyHeight);
        QVERIFY(m_pane->isAnimating());
        QTRY_VERIFY(screenKelvin() < 6480 && screenKelvin() > 5100); // on its way, step by step
        waitSettled();
        // The animation ends within one 20 K step of the target.
        QVERIFY(std::abs(screenKelvin() - 5000) < 20);
        QCOMPARE(m_pane->temperatureLabel()->text(), u"5000K"_s);

        // Off gives the screen's own ramps back.
        const GammaRamps before = TransferFormula{0.1, 0.9, 1, 0.1, 0.9, 1, 0.1, 0.9, 1}.ramps(256);
        QTest::mouseClick(m_pane->button(), Qt::LeftButton);
        // Compared entry by entry with the starting ramps, not with a freshly computed neutral
        // ramp.
        QCOMPARE(m_screen->ramps, before);
        QCOMPARE(m_settings->read(keys::NightModeEnabled), std::optional<bool>(false));
        QCOMPARE(m_pane->height(), NightModeController::kHeaderHeight);
    }

    void offKeepsTheSoftwareDimming()
    {
        create({{u"nightModeTemp"_s, 3000}});
        m_pane->globalUpdate();
        QTest::qWait(50); // the queued restore
        // Software dimming at half level through the same gamma controller the pane uses.
        GammaDimming dimming(m_gamma.get());
        dimming.set(0.5);
        QTest::mouseClick(m_pane->button(), Qt::LeftButton);
        waitSettled();
        QVERIFY(std::abs(screenKelvin() - 3000) < 20);

        // Night mode off: the colour is neutral again, the screen still at
        // half brightness.
        QTest::mouseClick(m_pane->button(), Qt::LeftButton);
        // Still changed, because the dimming keeps altering the ramps although the colour is
        // neutral.
        QVERIFY(m_gamma->isChanged());
        QCOMPARE(m_gamma->brightnessLevel(), 0.5);
        QVERIFY(std::abs(screenKelvin() - GammaController::kNeutralKelvin) < 20);
        // The screen's top entries sit at half of full output.
        for (const QList<quint16> *ramp : {&m_screen->ramps.red, &m_screen->ramps.green, &m_screen->ramps.blue})
            QVERIFY2(std::abs(ramp->back() - 0.5 * 65535) < 0.01 * 65535, qPrintable(QString::number(ramp->back())));
    }

    // What a screen reader finds under each name the pane promises: the
    // first node of a name is the control itself.
    void accessibleNames()
    {
        create();
        m_pane->globalUpdate();
        m_pane->view()->show();
        QList<QAccessibleInterface *> nodes;
        // std::function lets the lambda call itself; it collects every node depth first, the
        // view's own node included.
        const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            nodes << node;
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(m_pane->view()));
        const auto first = [&](const QString &name) -> QAccessibleInterface * {
            for (QAccessibleInterface *node : std::as_const(nodes)) {
                // The view's own node is skipped, so a name the container also carries cannot
                // stand in for the control.
                if (node->object() != m_pane->view() && node->text(QAccessible::Name) == name)
                    return node;
            }
            return nullptr;
        };
        for (const QString &name : {u"Night mode"_s, u"Automatic night mode"_s}) {
            QAccessibleInterface *button = first(name);
            QVERIFY2(button, qPrintable(name));
            // Both toggles must be reported to a screen reader as checkable.
            QVERIFY2(button->state().checkable, qPrintable(name));
        }
        QAccessibleInterface *slider = first(u"Night mode temperature"_s);
        QVERIFY(slider);
        QCOMPARE(slider->object(), static_cast<QObject *>(m_pane->slider()));
        QCOMPARE(slider->role(), QAccessible::Slider);
        QCOMPARE(slider->text(QAccessible::Description), u"kelvin"_s);
    }

    void aTargetWithin20KelvinIsOneStep()
    {
        create();
        m_pane->button()->setState(true);
        // Applies 4000 directly; the write count is read after it so only the animation's writes
        // are counted.
        m_pane->setColorTemp(4000);
        const int writes = m_screen->writes;
        // 15 K is less than one 20 K step, so the animation writes once and lands exactly on the
        // target.
        m_pane->animateColorTemp(4015);
        QTRY_VERIFY(!m_pane->isAnimating());
        QCOMPARE(m_screen->writes, writes + 1);
        QCOMPARE(m_pane->targetTemp(), 4015.0);
    }

    void slidingTurnsAutomaticOffAndStoresBoth()
    {
        create({{u"nightModeAuto"_s, true}, {u"nightModeEnabled"_s, true}});
        m_pane->globalUpdate();
        QTRY_VERIFY(m_pane->button()->state());
        QVERIFY(m_pane->autoButton()->state());
        // With automatic mode on, its timer is running.
        QVERIFY(m_pane->isAutoTimerActive());
        // A screen reader sets the slider as a user would.
        m_pane->slider()->setUserValue(3333);
        // A manual value turns automatic mode off: the toggle clears, the timer stops and both
        // keys are stored.
        QVERIFY(!m_pane->autoButton()->state());
        QVERIFY(!m_pane->isAutoTimerActive());
        QCOMPARE(m_settings->read(keys::NightModeAuto), std::optional<bool>(false));
        QCOMPARE(m_settings->read(keys::NightModeTemp), std::optional<double>(3333));
        // Applied at once, without animation.
        QVERIFY(!m_pane->isAnimating());
        QVERIFY(std::abs(screenKelvin() - 3333) < 20);
    }

    void restoredStateTintsAtStart()
    {
        create({{u"nightModeEnabled"_s, true}, {u"nightModeTemp"_s, 3000}});
        m_pane->globalUpdate();
        // The stored state is restored asynchronously, hence the wait before checking the button.
        QTRY_VERIFY(m_pane->button()->state());
        waitSettled();
        QVERIFY(std::abs(screenKelvin() - 3000) < 20);
    }

    // Each row pairs a place with an instant and the expected target: 1900 K with the sun down,
    // 6500 K with it up, including polar rows where the sun neither sets nor rises.
    void automaticModeFollowsTheSun_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("when");
        QTest::addColumn<double>("expected");
        QTest::newRow("London, middle of a June night") << 51.5 << -0.13 << u"middle"_s << 1900.0;
        QTest::newRow("London, June noon") << 51.5 << -0.13 << u"noon"_s << 6500.0;
        QTest::newRow("Tromsø, midnight sun") << 69.65 << 18.96 << u"middle"_s << 6500.0;
        QTest::newRow("McMurdo, polar night") << -77.85 << 166.68 << u"noon"_s << 1900.0;
    }

    void automaticModeFollowsTheSun()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, when);
        QFETCH(double, expected);
        const SunCalc day(1782043200, latitude, longitude); // 2026-06-21
        // The night row uses the nadir one day later; the noon row uses the computed day's solar
        // noon.
        m_now = when == u"noon"_s ? day.solarNoon : day.nadir + 86400;
        create({{u"nightModeEnabled"_s, true}, {u"nightModeAuto"_s, true}});
        m_pane->globalUpdate();
        QTRY_VERIFY(m_pane->button()->state());
        // No position yet: nothing changes until one arrives.
        QVERIFY(m_location.requests >= 1);
        // Delivering the row's coordinates lets the pane work out the sun's position at m_now.
        Q_EMIT m_location.located(Coordinates{latitude, longitude});
        // Either the animation has begun or the screen already sits at the target.
        QTRY_VERIFY(m_pane->isAnimating() || std::abs(screenKelvin() - expected) < 20);
        // The nadir lies within minutes of the night's middle.
        QVERIFY2(std::abs(m_pane->targetTemp() - expected) <= 10, qPrintable(QString::number(m_pane->targetTemp())));
        waitSettled();
        QVERIFY(std::abs(screenKelvin() - expected) < 20);
    }

    void brightnessPaneUsesTheFirstAvailableBackend()
    {
        FakeBackend missing(false, 1);
        FakeBackend software(true, 15);
        // Backends are listed in order of preference; the first is skipped because it is not
        // available.
        BrightnessController pane({&missing, &software});
        QCOMPARE(pane.backend(), &software);
        // The slider minimum follows the chosen backend's minimum percent.
        QCOMPARE(pane.slider()->minimum(), 15);
        QCOMPARE(pane.slider()->accessibleName(), u"Brightness"_s);

        // Read only while the panel is shown, at once when it opens. The
        // backend it would rather use is looked for then, once.
        pane.globalUpdate();
        const int reads = software.reads;
        QTest::qWait(BrightnessController::kPollMs * 2);
        QCOMPARE(software.reads, reads);
        // Nothing is prepared before the panel opens.
        QCOMPARE(missing.prepares, 0);
        pane.setPanelShown(true);
        QCOMPARE(software.reads, reads + 1);
        // Opening prepares the preferred but unavailable backend once, and never the one in use.
        QCOMPARE(missing.prepares, 1);
        QCOMPARE(software.prepares, 0);
        QTRY_VERIFY(software.reads >= reads + 3);
        // The level 0.4 read from the backend is kept as 40.
        QCOMPARE(pane.previousValue(), 40.0);
        pane.setPanelShown(false);
        const int closed = software.reads;
        QTest::qWait(BrightnessController::kPollMs * 2);
        QCOMPARE(software.reads, closed);
        pane.setPanelShown(true);
        pane.setPanelShown(false);
        // Reopening the panel does not prepare again.
        QCOMPARE(missing.prepares, 1);

        // Moving the slider records the value first.
        pane.slider()->setUserValue(70);
        QCOMPARE(pane.previousValue(), 70.0);
        // The slider value 70 reaches the backend as 0.7.
        QCOMPARE(software.level, 0.7);

        // A backend that turns up later takes over.
        missing.m_available = true;
        // Runs the selection again; the first listed backend now wins and its minimum of 1
        // replaces 15.
        pane.chooseBackend();
        QCOMPARE(pane.backend(), &missing);
        QCOMPARE(pane.slider()->minimum(), 1);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Alerts go to a presenter that discards them, so none reaches a real presenter during the
    // tests; QApplication is needed because the panes are widgets.
    Alerts::setPresenter([](const QString &, const QString &, AlertStyle) {});
    TestNightMode test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nightmode.moc"
