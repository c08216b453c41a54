/*
 * Tests the processor and memory panes, each driven by fake sources and one shared ProcessFeed
 * whose scans fill both panes' top-four process lists. Each pane samples its source on update(),
 * keeps a bounded history in usageArray() that its graph draws, and sets its figure labels. The
 * feed scans once when constructed, and each later scan() pushes a snapshot to every pane built on
 * it. A pane hidden with setShown(false) keeps collecting but leaves its labels and graph alone
 * until shown again. The feed can also pause scanning, and on resume it uses an injected clock to
 * pick its next interval.
 */
#include "charts/YBGraphView.h"
#include "stats/CPUViewController.h"
#include "stats/ProcessFeed.h"
#include "stats/RAMViewController.h"

#include "FakeSources.h"
#include "StatsTestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Byte sizes below are written in mebibytes; one MiB is 1048576 bytes.
constexpr quint64 MiB = 1024 * 1024;

// The first field is always 1 here; only name, processor share and resident bytes vary between
// test rows.
ProcessFigure process(const QString &name, double cpu, quint64 resident = 0)
{
    return ProcessFigure{1, name, cpu, resident};
}

// Sizes are given in MiB and stored in bytes, so memory(10000, 1250, 6300) means 10000 MiB in
// total. With no availableMiB the field stays unset, which is how a reading without an available
// figure is built.
MemoryUsage memory(quint64 totalMiB, quint64 inactiveMiB, std::optional<quint64> availableMiB)
{
    MemoryUsage usage;
    usage.total = totalMiB * MiB;
    usage.inactive = inactiveMiB * MiB;
    if (availableMiB)
        usage.available = *availableMiB * MiB;
    return usage;
}

// Reads labels 0 to 3 in row order, so a comparison also checks where each text appears.
QStringList texts(const std::array<QLabel *, 4> &labels)
{
    QStringList list;
    for (const QLabel *label : labels)
        list << label->text();
    return list;
}
} // namespace

class TestProcessPanes final : public QObject
{
    Q_OBJECT

    TemporarySettings m_settings;

    // Takes auto so one helper serves both pane types; both expose nameLabel(int) and
    // usageLabel(int) for rows 0 to 3.
    static std::array<QLabel *, 4> names(const auto &pane)
    {
        return {pane.nameLabel(0), pane.nameLabel(1), pane.nameLabel(2), pane.nameLabel(3)};
    }
    static std::array<QLabel *, 4> usages(const auto &pane)
    {
        return {pane.usageLabel(0), pane.usageLabel(1), pane.usageLabel(2), pane.usageLabel(3)};
    }

private Q_SLOTS:
    // Building the pane takes one reading at once, but the 2000 ms timer starts only in
    // viewDidLoad. No sample is stored before the first tick, so the graph shows no series yet.
    void cpuSamplesAfterEachTickOnly()
    {
        fakes::Cpu cpu;
        fakes::Processes processes;
        ProcessFeed feed(&processes);
        CPUViewController pane(&cpu, &feed);
        QCOMPARE(cpu.calls, 1); // the starting point of the shares
        QVERIFY(!pane.timer().isActive());

        pane.viewDidLoad();
        QVERIFY(pane.timer().isActive());
        QCOMPARE(pane.timer().interval(), 2000);
        QCOMPARE(cpu.calls, 1); // no sample before the first tick
        QVERIFY(pane.usageArray().isEmpty());
        QVERIFY(pane.graphView()->series().isEmpty()); // "Loading..."
    }

    void cpuSample()
    {
        fakes::Cpu cpu;
        fakes::Processes processes;
        ProcessFeed feed(&processes);
        CPUViewController pane(&cpu, &feed);

        // Figure labels truncate rather than round: 12.7 becomes "12%" and 30.2 becomes "30%". The
        // stored load for this sample is 50.0.
        cpu.queue.push_back(CpuUsage{12.7, 30.2, 50.0, 7.1});
        pane.update();
        QCOMPARE(pane.systemLabel()->text(), u"12%"_s);
        QCOMPARE(pane.userLabel()->text(), u"30%"_s);
        QCOMPARE(pane.usageArray(), QList<double>{50.0}); // nice counts as load
        QCOMPARE(pane.graphView()->graphs().size(), 1);
        QCOMPARE(pane.graphView()->graphs().first(), GraphValues{50.0});

        // No reading: everything stays.
        cpu.queue.push_back(std::nullopt);
        // A nullopt reading is skipped, so labels and history keep the previous sample.
        pane.update();
        QCOMPARE(pane.systemLabel()->text(), u"12%"_s);
        QCOMPARE(pane.usageArray().size(), 1);

        // These 20 samples bring the total to 21, but the history holds only 20. The oldest value,
        // 50.0, is dropped, and the i = 2 sample, 2.0, becomes the first.
        for (int i = 2; i <= 21; ++i) {
            cpu.queue.push_back(CpuUsage{1, 1, 100.0 - i, 0});
            pane.update();
        }
        QCOMPARE(pane.usageArray().size(), 20);
        QCOMPARE(pane.usageArray().first(), 2.0);
        QCOMPARE(pane.graphView()->series().size(), 20);
    }

    void cpuProcessList()
    {
        fakes::Cpu cpu;
        fakes::Processes processes;
        ProcessFeed feed(&processes);
        CPUViewController pane(&cpu, &feed);
        // The feed scanned once when it was constructed, before any snapshot was set.
        QCOMPARE(processes.scans, 1);

        // Digits in a name are part of the name, never of the share.
        processes.snapshot.byCpu = {process(u"Safari"_s, 12.3), process(u"Web Content Helper"_s, 7.0),
                                    process(u"app2"_s, 4.5), process(u"kworker/0:1"_s, 0.1 + 0.2 + 1e-9),
                                    process(u"fifth"_s, 0.1)};
        processes.snapshot.byMemory = {process(u"big"_s, 0, 900 * MiB)};
        // Only four rows exist, so "fifth" is never shown. Shares get one decimal: 7.0 shows as
        // "7.0%", and 0.1 + 0.2 + 1e-9 shows as "0.3%".
        feed.scan();
        QCOMPARE(texts(names(pane)), (QStringList{u"Safari"_s, u"Web Content Helper"_s, u"app2"_s, u"kworker/0:1"_s}));
        QCOMPARE(texts(usages(pane)), (QStringList{u"12.3%"_s, u"7.0%"_s, u"4.5%"_s, u"0.3%"_s}));

        // The first scan of a feed has no shares: the list stays.
        processes.snapshot.byCpu.clear();
        feed.scan();
        // The empty byCpu list left the rows from the previous scan in place.
        QCOMPARE(pane.nameLabel(0)->text(), u"Safari"_s);

        // A short list blanks the rows it does not fill.
        processes.snapshot.byCpu = {process(u"only"_s, 149.96)};
        feed.scan();
        QCOMPARE(texts(names(pane)), (QStringList{u"only"_s, QString(), QString(), QString()}));
        // 149.96 rounds to "150.0%", so shares above 100 are not capped. The three unfilled rows
        // get empty text in both columns.
        QCOMPARE(texts(usages(pane)), (QStringList{u"150.0%"_s, QString(), QString(), QString()}));
    }

    void memorySample()
    {
        fakes::Memory source;
        // Cached is 1250 / 10000 = 12.5 %, shown truncated as "12%". Pressure is the used share,
        // (10000 − 6300) / 10000 = 37 %.
        source.current = memory(10000, 1250, 6300); // 63 % free
        fakes::Processes processes;
        ProcessFeed feed(&processes);
        RAMViewController pane(&source, &feed);
        // The total is read at construction.
        QCOMPARE(pane.totalRam(), 10000 * MiB);
        // Sampling starts with the pane; the first sample after one tick.
        QVERIFY(pane.timer().isActive());
        QCOMPARE(pane.timer().interval(), 2000);
        QVERIFY(pane.usageArray().isEmpty());

        pane.update();
        QCOMPARE(pane.cachedLabel()->text(), u"12%"_s);
        QCOMPARE(pane.pressureLabel()->text(), u"37%"_s);
        QCOMPARE(pane.usageArray().size(), 1);
        QVERIFY(qAbs(pane.usageArray().first() - 37.0) < 1e-9);

        // Without the kernel's estimate the pressure is unknown: no figure
        // and a gap in the graph, never 0 %.
        source.current = memory(16384, 4096, std::nullopt);
        // Cached is 4096 / 16384 = 25 %. The missing available figure stores NaN in the history,
        // and the graph gets a nullopt point.
        pane.update();
        QCOMPARE(pane.pressureLabel()->text(), u"\u2014"_s);
        QCOMPARE(pane.cachedLabel()->text(), u"25%"_s);
        QCOMPARE(pane.usageArray().size(), 2);
        QVERIFY(std::isnan(pane.usageArray().last()));
        QCOMPARE(pane.graphView()->graphs().first(), (GraphValues{37.0, std::nullopt}));
        // The description reports 37 % from the earlier sample, even though the newest point is a
        // gap.
        QCOMPARE(pane.graphView()->accessibleDescription(), u"Line graph, latest value 37%"_s);

        // Unreadable: nothing changes, nothing is added.
        source.current.reset();
        // A reset reading means no reading at all, which is not the same as a reading with no
        // available figure.
        pane.update();
        QCOMPARE(pane.cachedLabel()->text(), u"25%"_s);
        QCOMPARE(pane.usageArray().size(), 2);

        source.current = memory(16384, 0, 8192);
        // These 20 updates on top of the 2 stored samples make 22. The memory history keeps 21,
        // one more than the processor pane's 20.
        for (int i = 3; i <= 22; ++i)
            pane.update();
        QCOMPARE(pane.usageArray().size(), 21);
        QCOMPARE(pane.graphView()->series().size(), 21);
    }

    void memoryProcessList()
    {
        fakes::Memory source;
        source.current = memory(16384, 0, 8192);
        fakes::Processes processes;
        // The list is set before the feed exists, so the feed's constructor scan already carries
        // it.
        processes.snapshot.byMemory = {process(u"first"_s, 0, 1024 * MiB)};
        ProcessFeed feed(&processes);
        RAMViewController pane(&source, &feed);
        // The first scan's list shows at once.
        QCOMPARE(pane.nameLabel(0)->text(), u"first"_s);
        // 1024 MiB of a 16384 MiB total is 6.25 %, shown as "6%".
        QCOMPARE(pane.usageLabel(0)->text(), u"6%"_s);

        processes.snapshot.byMemory = {process(u"qemu-system-x86"_s, 0, 8192 * MiB), process(u"tab 2"_s, 0, 1024 * MiB),
                                       process(u"tiny"_s, 0, 4096)};
        processes.snapshot.byCpu = {process(u"busy"_s, 99.0)};
        feed.scan();
        // 8192 / 16384 shows "50%", and 4096 bytes rounds down to "0%". The unfilled fourth row
        // reads "Unknown" with an empty share, unlike the processor pane's blank rows.
        QCOMPARE(texts(names(pane)), (QStringList{u"qemu-system-x86"_s, u"tab 2"_s, u"tiny"_s, u"Unknown"_s}));
        QCOMPARE(texts(usages(pane)), (QStringList{u"50%"_s, u"6%"_s, u"0%"_s, QString()}));
    }

    void eachPaneShowsItsOwnList()
    {
        fakes::Cpu cpu;
        fakes::Memory memorySource;
        memorySource.current = memory(1000, 0, 500);
        fakes::Processes processes;
        ProcessFeed feed(&processes);
        CPUViewController cpuPane(&cpu, &feed);
        RAMViewController ramPane(&memorySource, &feed);
        processes.snapshot.byCpu = {process(u"spinner"_s, 97.5)};
        processes.snapshot.byMemory = {process(u"hoarder"_s, 0.5, 500 * MiB)};
        feed.scan();
        // Two scans in total, one at construction and one here, and both panes draw from them.
        QCOMPARE(processes.scans, 2); // one scan for both panes
        QCOMPARE(cpuPane.nameLabel(0)->text(), u"spinner"_s);
        QCOMPARE(ramPane.nameLabel(0)->text(), u"hoarder"_s);
        // The memory pane uses resident bytes, here 500 of 1000 MiB, and ignores the process's
        // processor share of 0.5.
        QCOMPARE(ramPane.usageLabel(0)->text(), u"50%"_s);
    }

    // The lists only feed labels: no scans while nobody can see them.
    // Resuming scans at once; after a long pause that scan is only the new
    // starting point of the processor shares, and the next one comes soon.
    void feedPausesWhileInactive_data()
    {
        QTest::addColumn<std::chrono::nanoseconds>("pause");
        QTest::addColumn<bool>("sharesKept");
        // After ten minutes the resume scan carries no processor shares, and the next scan is set
        // kSettleMs ahead. After one second the shares are kept and the normal kIntervalMs
        // applies.
        QTest::newRow("long pause") << std::chrono::nanoseconds(10min) << false;
        QTest::newRow("brief pause") << std::chrono::nanoseconds(1s) << true;
    }

    void feedPausesWhileInactive()
    {
        QFETCH(std::chrono::nanoseconds, pause);
        QFETCH(bool, sharesKept);
        fakes::Processes processes;
        std::chrono::nanoseconds now = 100s;
        // The lambda reads now by reference, so moving now moves the feed's clock without any real
        // waiting.
        ProcessFeed feed(&processes, [&now] { return now; });
        // The feed is made inactive before start(), so start() leaves the timer stopped.
        feed.setActive(false);
        feed.start();
        QVERIFY(!feed.timer().isActive());
        QCOMPARE(processes.scans, 1); // the starting point, at creation

        now += pause;
        processes.snapshot.byCpu = {process(u"spinner"_s, 97.5)};
        processes.snapshot.byMemory = {process(u"hoarder"_s, 0.5, 500 * MiB)};
        // The spy is attached only now, so it sees the resume scan alone and not the one at
        // construction.
        QSignalSpy scanned(&feed, &ProcessFeed::scanned);
        // Activation scans synchronously; the counts below hold with no event loop turn in
        // between.
        feed.setActive(true);
        QCOMPARE(processes.scans, 2);
        QCOMPARE(scanned.count(), 1);
        // The signal's first argument carries the ProcessSnapshot inside a QVariant.
        const auto snapshot = scanned.constFirst().constFirst().value<ProcessSnapshot>();
        QCOMPARE(snapshot.byMemory.size(), 1);
        QCOMPARE(snapshot.byCpu.size(), sharesKept ? 1 : 0);
        QVERIFY(feed.timer().isActive());
        QCOMPARE(feed.timer().interval(), sharesKept ? ProcessFeed::kIntervalMs : ProcessFeed::kSettleMs);

        feed.scan(); // what the timer does
        QCOMPARE(feed.last().byCpu.size(), 1);
        // Once a scan with shares has been taken, the interval returns to kIntervalMs.
        QCOMPARE(feed.timer().interval(), ProcessFeed::kIntervalMs);

        feed.setActive(false);
        QVERIFY(!feed.timer().isActive());
    }

    // A pane that is not shown keeps its labels and graph as they are and
    // only collects samples; shown again, everything catches up at once.
    void hiddenPanesOnlyCollect()
    {
        fakes::Cpu cpu;
        fakes::Memory memorySource;
        memorySource.current = memory(1000, 100, 500);
        fakes::Processes processes;
        ProcessFeed feed(&processes);
        CPUViewController cpuPane(&cpu, &feed);
        RAMViewController ramPane(&memorySource, &feed);
        // Both panes are hidden before any sample arrives, so their labels still show the initial
        // em dash.
        cpuPane.setShown(false);
        ramPane.setShown(false);

        for (int i = 0; i < 3; ++i) {
            cpu.queue.push_back(CpuUsage{10.0 + i, 20, 60, 0});
            cpuPane.update();
            ramPane.update();
        }
        processes.snapshot.byCpu = {process(u"spinner"_s, 97.5)};
        processes.snapshot.byMemory = {process(u"hoarder"_s, 0.5, 500 * MiB)};
        feed.scan();
        // Three updates while hidden still store three samples in each history.
        QCOMPARE(cpuPane.usageArray().size(), 3);
        QCOMPARE(ramPane.usageArray().size(), 3);
        for (QLabel *label :
             {cpuPane.systemLabel(), cpuPane.userLabel(), ramPane.pressureLabel(), ramPane.cachedLabel()})
            QCOMPARE(label->text(), u"\u2014"_s);
        QCOMPARE(cpuPane.nameLabel(0)->text(), QString());
        // The hidden processor pane's first row is still empty, while the memory pane shows the
        // "Unknown" it puts in unfilled rows.
        QCOMPARE(ramPane.nameLabel(0)->text(), u"Unknown"_s);
        QVERIFY(cpuPane.graphView()->series().isEmpty());
        QVERIFY(ramPane.graphView()->series().isEmpty());

        cpuPane.setShown(true);
        ramPane.setShown(true);
        // The last sample had i = 2, so the system share is 10 + 2 = 12. Memory has 500 of 1000
        // MiB available, giving "50%" pressure, and 100 MiB inactive, giving "10%" cached.
        QCOMPARE(cpuPane.systemLabel()->text(), u"12%"_s);
        QCOMPARE(ramPane.pressureLabel()->text(), u"50%"_s);
        QCOMPARE(ramPane.cachedLabel()->text(), u"10%"_s);
        QCOMPARE(cpuPane.nameLabel(0)->text(), u"spinner"_s);
        QCOMPARE(ramPane.nameLabel(0)->text(), u"hoarder"_s);
        QCOMPARE(cpuPane.graphView()->series().size(), 3);
        QCOMPARE(ramPane.graphView()->series().size(), 3);
    }

    void figuresAreDescribed()
    {
        fakes::Cpu cpu;
        fakes::Memory memorySource;
        fakes::Processes processes;
        ProcessFeed feed(&processes);
        CPUViewController cpuPane(&cpu, &feed);
        RAMViewController ramPane(&memorySource, &feed);
        QStringList expectedCpu{u"CPU system share"_s, u"CPU user share"_s};
        QStringList expectedRam{u"Memory pressure"_s, u"Cached memory"_s};
        for (int n = 1; n <= 4; ++n) {
            expectedCpu << u"Top CPU process %1"_s.arg(n) << u"Top CPU process %1 share"_s.arg(n);
            expectedRam << u"Top memory process %1"_s.arg(n) << u"Top memory process %1 share"_s.arg(n);
        }
        // Both lists are sorted to match the order in which describedLabels returns its keys.
        expectedCpu.sort();
        expectedRam.sort();
        QCOMPARE(describedLabels(cpuPane.view()).keys(), expectedCpu);
        QCOMPARE(describedLabels(ramPane.view()).keys(), expectedRam);
        // The text is the name: a label with its own fixed name would hide
        // the figure from a screen reader.
        cpu.queue.push_back(CpuUsage{3, 4, 93, 0});
        cpuPane.update();
        // The system label carries a figure after the update, yet its accessibleName stays empty.
        QVERIFY(cpuPane.systemLabel()->accessibleName().isEmpty());
    }
};

// QTEST_MAIN provides an application object, which the panes' QLabel widgets require.
QTEST_MAIN(TestProcessPanes)
#include "tst_processpanes.moc"
