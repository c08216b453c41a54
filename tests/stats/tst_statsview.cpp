/*
 * Tests for StatsViewController and its CPU, RAM, network, power and battery pane controllers,
 * built on fake sources. makePage moves the fakes into the controller, keeping non-owning pointers
 * so each test can set their answers and read their counters later. The tests cover the pane list,
 * which depends on when the battery's open answer arrives; which timers run from creation and
 * which from setUp; what a hidden page skips and what showing it refreshes; the accessible
 * descriptions of the figures; recolouring of the graphs on a theme update; and the labels of the
 * power and battery panes.
 */
#include "charts/OGBar.h"
#include "charts/YBGraphView.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "stats/BatteryViewController.h"
#include "stats/CPUViewController.h"
#include "stats/DiskViewController.h"
#include "stats/NetworkViewController.h"
#include "stats/PowerViewController.h"
#include "stats/RAMViewController.h"
#include "stats/StatsViewController.h"
#include "themes/ThemeManager.h"

#include "FakeSources.h"
#include "StatsTestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {
// Baseline discharging battery. Its charge of 80.6 shows as "80%", 4500 of a 5000 design capacity
// gives "90%", and 135 minutes to empty reads "2 hours, 15 minutes".
BatteryStatus onBattery()
{
    BatteryStatus status;
    status.charge = 80.6;
    status.cycleCount = 312;
    status.maxCapacity = 4500;
    status.designCapacity = 5000;
    status.condition = u"Good"_s;
    status.minutesToEmpty = 135;
    status.minutesToFull = 0;
    return status;
}
} // namespace

class TestStatsView final : public QObject
{
    Q_OBJECT

    TemporarySettings m_settings;

    // The first five members are non-owning pointers to fakes whose unique_ptrs were moved into
    // page. The power and battery fakes keep their concrete types so tests can reach fields the
    // interfaces do not have.
    struct Page {
        CpuUsageSource *cpu;
        MemorySource *memory;
        ProcessSource *processes;
        fakes::Power *power;
        fakes::Battery *battery;
        std::unique_ptr<StatsViewController> page;
    };

    // IP lookup is switched off and the clock is fixed at zero. Each fake's pointer is taken
    // before the sources are moved, because get() on a moved-from unique_ptr returns null.
    Page makePage()
    {
        m_settings.store()->setValue("ipLookupEnabled"_L1, false);
        StatsSources sources;
        sources.cpu = std::make_unique<fakes::Cpu>();
        sources.memory = std::make_unique<fakes::Memory>();
        sources.processes = std::make_unique<fakes::Processes>();
        sources.network = std::make_unique<fakes::Network>();
        auto power = std::make_unique<fakes::Power>();
        auto battery = std::make_unique<fakes::Battery>();
        Page page{sources.cpu.get(), sources.memory.get(), sources.processes.get(),
                  power.get(),       battery.get(),        nullptr};
        sources.power = std::move(power);
        sources.battery = std::move(battery);
        sources.clock = [] { return std::chrono::nanoseconds(0); };
        sources.settings = m_settings.store();
        page.page = std::make_unique<StatsViewController>(std::move(sources));
        return page;
    }

    // The expected order is CPU, RAM, network and power, then battery only when one was found. The
    // disk pane is never in the list.
    static QList<QWidget *> expectedPanes(const StatsViewController &page, bool battery)
    {
        QList<QWidget *> panes{page.cpuController()->view(), page.ramController()->view(),
                               page.networkController()->view(), page.powerController()->view()};
        if (battery)
            panes << page.batteryController()->view();
        return panes;
    }

private Q_SLOTS:
    // The battery's open answer can arrive before setUp or only after the panel is shown. Every
    // combination must end with the same pane list.
    void pageOrder_data()
    {
        QTest::addColumn<bool>("answerBeforeAssembly");
        QTest::addColumn<bool>("hasBattery");
        QTest::newRow("no battery, answer first") << true << false;
        QTest::newRow("no battery, answer later") << false << false;
        QTest::newRow("battery, answer first") << true << true;
        QTest::newRow("battery, answer later") << false << true;
    }

    void pageOrder()
    {
        QFETCH(bool, answerBeforeAssembly);
        QFETCH(bool, hasBattery);
        Page page = makePage();
        // The fake counts open requests, and constructing the page has already made one.
        QCOMPARE(page.battery->opens, 1); // opened when the page is created
        if (answerBeforeAssembly)
            page.battery->answerOpen(hasBattery);
        page.page->setUp();
        page.page->setPanelShown(true);
        if (!answerBeforeAssembly)
            page.battery->answerOpen(hasBattery);

        QCOMPARE(page.page->paneViews(), expectedPanes(*page.page, hasBattery));
        QVERIFY(!page.page->paneViews().contains(page.page->diskController()->view()));
        // The battery pane's timer runs only when the open answer reported a battery.
        QCOMPARE(page.page->batteryController()->timer().isActive(), hasBattery);

        // Decided once: a later answer changes nothing.
        page.battery->answerOpen(!hasBattery);
        QCOMPARE(page.page->paneViews(), expectedPanes(*page.page, hasBattery));
    }

    // The RAM timer starts when the page is constructed, and the CPU, network and power timers
    // start in setUp. The power pane reads once during setUp at a 3000 ms interval. Its sample
    // reaches usageArray asynchronously, hence QTRY_COMPARE.
    void everyPaneSamplesFromAssembly()
    {
        Page page = makePage();
        page.power->status = PowerStatus{18.0, 12000, -1500, u"BAT0"_s};
        QVERIFY(page.page->ramController()->timer().isActive()); // from creation
        QVERIFY(!page.page->cpuController()->timer().isActive());
        QCOMPARE(page.power->reads, 0);
        page.page->setUp();
        QVERIFY(page.page->cpuController()->timer().isActive());
        QVERIFY(page.page->networkController()->timer().isActive());
        QVERIFY(page.page->powerController()->timer().isActive());
        QCOMPARE(page.page->powerController()->timer().interval(), 3000);
        QCOMPARE(page.power->reads, 1); // the power pane samples at once
        QTRY_COMPARE(page.page->powerController()->usageArray(), QList<double>{18.0});
    }

    // Not shown, the page samples into the histories only: no label text
    // and no graph reload (so no accessibility event either), no process
    // scan, no address lookup, no battery read. Shown, every pane is up to
    // date at once.
    void hiddenPageOnlyCollects()
    {
        Page page = makePage();
        QVERIFY(!page.page->isPanelShown());
        auto *cpu = static_cast<fakes::Cpu *>(page.cpu);
        auto *memory = static_cast<fakes::Memory *>(page.memory);
        auto *processes = static_cast<fakes::Processes *>(page.processes);
        page.power->status = PowerStatus{18.0, 12000, -1500, u"BAT0"_s};
        // 750 of 1000 is in use, which the shown page reports as "75%" memory pressure.
        memory->current = MemoryUsage{};
        memory->current->total = 1000;
        memory->current->available = 250;
        page.battery->current = onBattery();
        page.battery->answerOpen(true);
        page.page->setUp();
        const QMap<QString, QString> before = describedLabels(page.page->view());
        const int scansBefore = processes->scans;

        for (int i = 0; i < 3; ++i) {
            cpu->queue.push_back(CpuUsage{5, 10, 80, 5});
            page.page->cpuController()->update();
            page.page->ramController()->update();
            page.page->networkController()->update();
            page.page->powerController()->update();
        }
        // Power holds four samples, the one taken in setUp plus three manual updates. CPU and RAM
        // hold only the three updates. QTRY_COMPARE waits for the asynchronous power samples.
        QTRY_COMPARE(page.page->powerController()->usageArray().size(), 4);
        QCOMPARE(page.page->cpuController()->usageArray().size(), 3);
        QCOMPARE(page.page->ramController()->usageArray().size(), 3);
        // While hidden, the histories grow but no label text changes.
        QCOMPARE(describedLabels(page.page->view()), before);
        for (const YBGraphView *graph : page.page->view()->findChildren<YBGraphView *>())
            QVERIFY(graph->series().isEmpty());
        QVERIFY(!page.page->networkController()->lookupTimer().isActive());
        QVERIFY(!page.page->batteryController()->timer().isActive());
        QCOMPARE(page.battery->refreshes, 0);
        QCOMPARE(processes->scans, scansBefore);

        // Showing the page brings everything up to date at once. It runs exactly one process scan
        // and one battery refresh, loads each graph with its whole history (3 CPU points, 4 power
        // points), and starts the battery and address lookup timers.
        page.page->setPanelShown(true);
        const QMap<QString, QString> shown = describedLabels(page.page->view());
        QCOMPARE(shown.value(u"CPU user share"_s), u"10%"_s);
        QCOMPARE(shown.value(u"Memory pressure"_s), u"75%"_s);
        QCOMPARE(shown.value(u"Power draw"_s), u"18 W"_s);
        // 80.6 is truncated to "80%".
        QCOMPARE(shown.value(u"Battery charge"_s), u"80%"_s);
        QCOMPARE(page.page->cpuController()->graphView()->series().size(), 3);
        QCOMPARE(page.page->powerController()->graphView()->series().size(), 4);
        QCOMPARE(processes->scans, scansBefore + 1);
        QCOMPARE(page.battery->refreshes, 1);
        QVERIFY(page.page->batteryController()->timer().isActive());
        QVERIFY(page.page->networkController()->lookupTimer().isActive());

        // Hiding the page stops the battery and lookup timers again, so neither polls while
        // unseen.
        page.page->setPanelShown(false);
        QVERIFY(!page.page->batteryController()->timer().isActive());
        QVERIFY(!page.page->networkController()->lookupTimer().isActive());
    }

    // describedLabels maps each label's description to its text. Its keys come back sorted, so the
    // expected list is sorted before comparing. There are 15 fixed figures, plus 16 process
    // labels: four top processes each for CPU and memory, each with a name and a share.
    void everyFigureIsDescribed()
    {
        Page page = makePage();
        page.battery->answerOpen(true);
        page.page->setUp();
        page.page->setPanelShown(true);
        QStringList expected{u"CPU system share"_s, u"CPU user share"_s,    u"Memory pressure"_s,   u"Cached memory"_s,
                             u"Download rate"_s,    u"Upload rate"_s,       u"Public IP address"_s, u"Location"_s,
                             u"Power draw"_s,       u"Battery charge"_s,    u"Power mode"_s,        u"Time remaining"_s,
                             u"Charge cycles"_s,    u"Battery condition"_s, u"Battery capacity"_s};
        for (int n = 1; n <= 4; ++n) {
            expected << u"Top CPU process %1"_s.arg(n) << u"Top CPU process %1 share"_s.arg(n)
                     << u"Top memory process %1"_s.arg(n) << u"Top memory process %1 share"_s.arg(n);
        }
        expected.sort();
        QCOMPARE(describedLabels(page.page->view()).keys(), expected);
    }

    void themeChangeRecoloursEveryGraphAtOnce()
    {
        Page page = makePage();
        page.page->setUp();
        // The five graphs exist after setUp alone; the panel need not be shown.
        const QList<YBGraphView *> graphs = page.page->view()->findChildren<YBGraphView *>();
        QCOMPARE(graphs.size(), 5); // CPU, memory, down, up, power

        // The theme editor changes the selected theme in place and posts
        // "themeUpdate".
        const ThemePtr theme = ThemeManager::shared()->theme();
        // The theme is changed in place, so only the ThemeUpdate notification can tell the graphs.
        theme->setActiveColor(Color::fromRgb(0.9, 0.1, 0.2));
        theme->setGraphColor(Color::fromRgb(0.2, 0.6, 0.4));
        theme->setGraphBorderStyle(BorderStyle::darker);
        NotificationCenter::defaultCenter()->post(notifications::ThemeUpdate);
        // Every graph must take the active colour at 0.2 alpha for its title, and for its edge the
        // graph colour tinted darker, as the darker border style gives.
        const QColor title = Color::fromRgb(0.9, 0.1, 0.2, 0.2).toQColor();
        const QColor edge = Color::fromRgb(0.2, 0.6, 0.4).tintedWithDarker(true, 1.0).toQColor();
        for (const YBGraphView *graph : graphs) {
            QCOMPARE(graph->titleColor(), title);
            QCOMPARE(graph->edgeColor(), edge);
        }
        QCOMPARE(page.page->cpuController()->colorForGraph(nullptr, 0),
                 std::optional(QColor::fromRgbF(0.2f, 0.6f, 0.4f)));
    }

    // A watts value of -1 marks a row with no sample. The label drops the fraction (7.9 → "7 W").
    // In these rows the scale maximum is the watts rounded up to a multiple of 10 (18 → 20, 7.9 →
    // 10, 0 → 0). With no power supply the label shows an em dash.
    void powerSamples_data()
    {
        QTest::addColumn<std::optional<PowerStatus>>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("watts"); // -1: no sample
        QTest::addColumn<float>("scaleMax");
        QTest::newRow("discharging") << std::optional(PowerStatus{0, 12000, -1500, {}}) << u"18 W"_s << 18.0 << 20.0f;
        QTest::newRow("charging") << std::optional(PowerStatus{0, 12000, 1500, {}}) << u"18 W"_s << 18.0 << 20.0f;
        QTest::newRow("power only") << std::optional(PowerStatus{7.9, std::nullopt, std::nullopt, {}}) << u"7 W"_s
                                    << 7.9 << 10.0f;
        QTest::newRow("nothing flows") << std::optional(PowerStatus{0, 12000, 0, {}}) << u"0 W"_s << 0.0 << 0.0f;
        QTest::newRow("no power supply") << std::optional<PowerStatus>() << u"\u2014"_s << -1.0 << 0.0f;
    }

    void powerSamples()
    {
        QFETCH(std::optional<PowerStatus>, status);
        QFETCH(QString, label);
        QFETCH(double, watts);
        QFETCH(float, scaleMax);
        fakes::Power source;
        source.status = status;
        PowerViewController pane(&source);
        pane.view()->resize(250, 60);
        // viewDidLoad triggers the first read, and the spy waits until the fake emits sampled.
        QSignalSpy sampled(&source, &PowerSource::sampled);
        pane.viewDidLoad();
        QVERIFY(sampled.wait(1000));
        QCOMPARE(pane.usageLabel()->text(), label);
        if (watts < 0) {
            QVERIFY(pane.usageArray().isEmpty());
            QVERIFY(pane.graphView()->series().isEmpty()); // "Loading..."
            return;
        }
        QCOMPARE(pane.usageArray().size(), 1);
        // The sample is compared within 1e-9 instead of exactly.
        QVERIFY(qAbs(pane.usageArray().first() - watts) < 1e-9);
        QCOMPARE(pane.graphView()->scale().max, scaleMax);
        QVERIFY(!pane.graphView()->isPercentage());
        QCOMPARE(pane.graphView()->title(), u"Watt"_s);
    }

    // The labels are listed in the order charge, mode, remaining, cycles, condition, capacity. The
    // sparse row leaves the later figures unset and gives a design capacity of 0, so those labels
    // keep their em dash. With neither AC nor charging set, its mode reads "Discharging".
    void batteryLabels_data()
    {
        QTest::addColumn<BatteryStatus>("status");
        QTest::addColumn<QStringList>("labels"); // charge, mode, remaining, cycles, condition, capacity

        QTest::newRow("on battery") << onBattery() << QStringList{u"80%"_s, u"Discharging"_s, u"2 hours, 15 minutes"_s,
                                                                  u"312"_s, u"Good"_s,        u"90%"_s};
        BatteryStatus estimating = onBattery();
        estimating.minutesToEmpty = 0;
        QTest::newRow("estimating") << estimating << QStringList{u"80%"_s, u"Discharging"_s, u"Calculating..."_s,
                                                                 u"312"_s, u"Good"_s,        u"90%"_s};
        BatteryStatus full = onBattery();
        full.acPowered = true;
        full.charge = 100;
        full.minutesToEmpty = 0;
        QTest::newRow("AC, full") << full << QStringList{u"100%"_s, u"AC Powered"_s, u"Fully charged"_s,
                                                         u"312"_s,  u"Good"_s,       u"90%"_s};
        BatteryStatus charging = onBattery();
        charging.acPowered = true;
        charging.charging = true;
        charging.minutesToFull = 42;
        QTest::newRow("AC, charging") << charging << QStringList{u"80%"_s, u"AC Powered"_s, u"Unknown"_s,
                                                                 u"312"_s, u"Good"_s,       u"90%"_s};
        // Missing figures leave their labels as they were.
        BatteryStatus sparse;
        sparse.charge = 55;
        sparse.maxCapacity = 4000;
        sparse.designCapacity = 0;
        QTest::newRow("sparse") << sparse << QStringList{u"55%"_s,    u"Discharging"_s, u"\u2014"_s,
                                                         u"\u2014"_s, u"\u2014"_s,      u"\u2014"_s};
    }

    // isPresent stays nullopt until the open is answered. Answering true fills the labels at once
    // and starts a 20000 ms refresh timer. The bar's grade is charge / 100, so 80.6 gives 0.806.
    void batteryLabels()
    {
        QFETCH(BatteryStatus, status);
        QFETCH(QStringList, labels);
        fakes::Battery battery;
        battery.current = status;
        BatteryViewController pane(&battery);
        QCOMPARE(pane.isPresent(), std::nullopt);
        battery.answerOpen(true);
        QCOMPARE(pane.isPresent(), std::optional(true));
        QCOMPARE(pane.timer().interval(), 20000);
        QVERIFY(pane.timer().isActive());
        QCOMPARE((QStringList{pane.currentChargeLabel()->text(), pane.currentModeLabel()->text(),
                              pane.remainingLabel()->text(), pane.cyclesLabel()->text(), pane.conditionLabel()->text(),
                              pane.capacityLabel()->text()}),
                 labels);
        QCOMPARE(pane.bar()->grade(), float(*status.charge / 100.0));
    }

    // A pushed status updates the labels straight away, without waiting for the timer. 79.2 shows
    // as "79%".
    void batteryFollowsPushedChanges()
    {
        fakes::Battery battery;
        battery.current = onBattery();
        BatteryViewController pane(&battery);
        battery.answerOpen(true);
        BatteryStatus later = onBattery();
        later.charge = 79.2;
        later.condition = u"Overheat"_s;
        battery.push(later);
        QCOMPARE(pane.currentChargeLabel()->text(), u"79%"_s);
        QCOMPARE(pane.conditionLabel()->text(), u"Overheat"_s);
    }

    // Once the open answer says there is no battery, pushed statuses are ignored and the timer
    // never starts, so the charge label keeps its em dash.
    void noBatteryNeverSamples()
    {
        fakes::Battery battery;
        battery.current = onBattery();
        BatteryViewController pane(&battery);
        battery.answerOpen(false);
        battery.push(onBattery());
        QCOMPARE(pane.isPresent(), std::optional(false));
        QVERIFY(!pane.timer().isActive());
        QCOMPARE(pane.currentChargeLabel()->text(), u"\u2014"_s);
    }
};

QTEST_MAIN(TestStatsView)
#include "tst_statsview.moc"
