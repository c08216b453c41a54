/*
 * Tests a scanner that walks a /proc-like tree, parses each pid's stat line and returns a snapshot
 * of two short lists: processes by CPU share and by resident memory. Its options inject the root
 * folder, a clock, ticks per second and a page size. FakeProc uses them to write stat files and
 * move time by hand. A CPU share needs two scans: the first only stores a baseline for each pid,
 * and later scans divide the tick difference by the measured time between scans. A pid whose start
 * time changed, or that was gone for a scan, gets a fresh baseline. parseStat is also tested alone
 * on captured and hand-made lines.
 */
#include "platform/ProcProcessScanner.h"

#include "ProcFixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A fixed page size goes into the options, so expected bytes are pages × 4096 whatever the host
// uses.
constexpr long pageSize = 4096;

// One stat line as the kernel writes it, with the fields the scanner reads.
QByteArray statLine(qint64 pid, const QByteArray &name, quint64 utime, quint64 stime, quint64 startTime,
                    qint64 residentPages = 10)
{
    // Fields follow the kernel's order: utime and stime are fields 14 and 15, starttime is field
    // 22 and rss is field 24. The rows below show that the parser sums utime and stime into
    // cpuTicks. For example, statLine(7, "x)", 3, 4, 99) gives 3 + 4 = 7.
    return QByteArray::number(pid) + " (" + name + ") S 1 " + QByteArray::number(pid) + ' ' + QByteArray::number(pid) +
           " 0 -1 4194304 10 0 0 0 " + QByteArray::number(utime) + ' ' + QByteArray::number(stime) + " 0 0 20 0 1 0 " +
           QByteArray::number(startTime) + " 1000000 " + QByteArray::number(residentPages) +
           " 18446744073709551615 1 1 0 0\n";
}

// A fake /proc whose processes the test changes between scans, and a clock
// the test moves by hand. Ticks are 100 per second.
struct FakeProc {
    // root is declared before scanner, so root.path() is already set when the scanner's
    // initializer runs.
    QTemporaryDir root;
    // The clock lambda captures this, so a test moves `now` and the scanner sees the new time on
    // its next scan.
    std::chrono::nanoseconds now{1h};
    // The options are root, clock, 100 ticks per second and the page size.
    ProcProcessScanner scanner{ProcessScannerOptions{root.path(), [this] { return now; }, 100, pageSize}};

    // All CPU time goes into utime and stime is 0, so the parsed cpuTicks equals the cpuTicks
    // argument.
    void set(qint64 pid, const QByteArray &name, quint64 cpuTicks, quint64 startTime = 1, qint64 pages = 10)
    {
        const QString dir = QString::number(pid);
        QVERIFY(fixtures::write(root.path(), dir + u"/stat"_s, statLine(pid, name, cpuTicks, 0, startTime, pages)));
    }
    // Deleting the pid's folder stands for a process that has exited.
    void remove(qint64 pid) { QVERIFY(QDir(root.filePath(QString::number(pid))).removeRecursively()); }
};

QStringList names(const QList<ProcessFigure> &list)
{
    QStringList result;
    for (const ProcessFigure &p : list)
        result << p.name;
    return result;
}

// -1 means the pid is not in the list at all, which is kept apart from a real 0.0 share.
double shareOf(const QList<ProcessFigure> &list, qint64 pid)
{
    for (const ProcessFigure &p : list) {
        if (p.pid == pid)
            return p.cpuPercent;
    }
    return -1;
}

} // namespace

class TestProcProcessScanner final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseStat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint64>("cpuTicks");
        QTest::addColumn<quint64>("startTime");
        QTest::addColumn<quint64>("residentPages");

        // The expected cpuTicks is utime 252 plus stime 1148 from the captured line.
        QTest::newRow("captured init") << fixtures::contents(u"proc-captured/1/stat"_s) << true
                                       << QByteArray("process_api") << quint64(252 + 1148) << quint64(25)
                                       << quint64(4165);
        // With "a) b (c" and "x)", taking the first closing parenthesis would cut the name short.
        // The expected names show the name runs to the last one.
        QTest::newRow("captured, parentheses and spaces in the name")
            << fixtures::contents(u"proc-captured/9935/stat"_s) << true << QByteArray("a) b (c") << quint64(0)
            << quint64(367156) << quint64(411);
        QTest::newRow("name ending in a parenthesis")
            << statLine(7, "x)", 3, 4, 99) << true << QByteArray("x)") << quint64(7) << quint64(99) << quint64(10);
        QTest::newRow("line break in the name") << statLine(7, "two\nlines", 3, 4, 99) << true
                                                << QByteArray("two\nlines") << quint64(7) << quint64(99) << quint64(10);
        // rss is -3 here, and cpuTicks is 1 + 2 = 3.
        QTest::newRow("negative rss reads as none")
            << statLine(7, "n", 1, 2, 5, -3) << true << QByteArray("n") << quint64(3) << quint64(5) << quint64(0);
        // rss is the final token, so the number must end at the end of the text. cpuTicks is 10 +
        // 20 = 30.
        QTest::newRow("rss ends the line, no trailing newline")
            << QByteArray("5 (x) S 1 5 5 0 -1 0 0 0 0 0 10 20 0 0 20 0 1 0 7 1 42") << true << QByteArray("x")
            << quint64(30) << quint64(7) << quint64(42);
        QTest::newRow("empty name") << statLine(7, "", 1, 1, 5) << true << QByteArray() << quint64(2) << quint64(5)
                                    << quint64(10);
        QTest::newRow("short line") << QByteArray("400 (short) S 1 400 400\n") << false << QByteArray() << quint64(0)
                                    << quint64(0) << quint64(0);
        QTest::newRow("ends before starttime") << QByteArray("5 (x) S 1 5 5 0 -1 0 0 0 0 0 10 20 0 0 20 0 1 0\n")
                                               << false << QByteArray() << quint64(0) << quint64(0) << quint64(0);
        // The line stops after vsize (1000), one field short of rss, so the whole line is
        // rejected.
        QTest::newRow("ends before rss") << QByteArray("5 (x) S 1 5 5 0 -1 0 0 0 0 0 10 20 0 0 20 0 1 0 7 1000\n")
                                         << false << QByteArray() << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("letters for rss") << QByteArray("5 (x) S 1 5 5 0 -1 0 0 0 0 0 10 20 0 0 20 0 1 0 7 1000 x\n")
                                         << false << QByteArray() << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("no closing parenthesis") << QByteArray("5 (x S 1 5 5 0 -1 0 0 0 0 0 10 20 0 0 20 0 1 0 7 1 1\n")
                                                << false << QByteArray() << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("closing before opening")
            << QByteArray("5 x) (y\n") << false << QByteArray() << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("letters for utime") << QByteArray("5 (x) S 1 5 5 0 -1 0 0 0 0 0 ab 20 0 0 20 0 1 0 7 1 1\n")
                                           << false << QByteArray() << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << quint64(0) << quint64(0) << quint64(0);
    }

    void parseStat()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const auto fields = ProcProcessScanner::parseStat({text.constData(), std::size_t(text.size())});
        // For an invalid row only the absence of a result is checked, and the remaining columns
        // are never fetched.
        QCOMPARE(fields.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QByteArray, name);
        QFETCH(quint64, cpuTicks);
        QFETCH(quint64, startTime);
        QFETCH(quint64, residentPages);
        QCOMPARE(QByteArray(fields->name.data(), qsizetype(fields->name.size())), name);
        QCOMPARE(fields->cpuTicks, cpuTicks);
        QCOMPARE(fields->startTime, startTime);
        QCOMPARE(fields->residentPages, residentPages);
    }

    // The hand-made tree: a process whose stat vanished (200), a stat cut
    // short before rss (300), a malformed stat (400) and a folder that is not
    // a pid (12abc) are skipped without a message; a negative rss (500)
    // counts as no memory.
    void oddTree()
    {
        std::chrono::nanoseconds now{10s};
        ProcProcessScanner scanner({fixtures::path(u"proc-odd"_s), [&now] { return now; }, 100, pageSize});
        ProcessSnapshot first = scanner.scan();
        // The first scan has no earlier baseline, so only the memory list is filled.
        QVERIFY(first.byCpu.isEmpty()); // no interval yet
        QCOMPARE(names(first.byMemory),
                 (QStringList{u"a) b (c"_s, u"Web Content"_s, u"kworker/0:1-events"_s, u"negative rss"_s}));
        QCOMPARE(first.byMemory[0].pid, 101);
        // 1000 pages × 4096 gives 4,096,000 bytes.
        QCOMPARE(first.byMemory[0].residentBytes, quint64(1000 * pageSize));
        QCOMPARE(first.byMemory[1].residentBytes, quint64(250 * pageSize));
        QCOMPARE(first.byMemory[2].residentBytes, quint64(0));
        QCOMPARE(first.byMemory[3].pid, 500);
        QCOMPARE(first.byMemory[3].residentBytes, quint64(0));

        // Two seconds at 100 ticks per second makes a 200-tick interval for the next scan.
        now += 2s;
        const ProcessSnapshot second = scanner.scan();
        // Nothing ran: all shares are 0 and ties go to the lower pid.
        QCOMPARE(names(second.byCpu),
                 (QStringList{u"Web Content"_s, u"a) b (c"_s, u"kworker/0:1-events"_s, u"negative rss"_s}));
        for (const ProcessFigure &p : second.byCpu)
            QCOMPARE(p.cpuPercent, 0.0);
    }

    void sharesOverTheMeasuredInterval()
    {
        FakeProc proc;
        proc.set(10, "steady", 1000);
        proc.set(11, "threads", 500);
        proc.set(12, "idle", 70);
        proc.set(13, "backwards", 900);
        proc.set(14, "reused", 100, 5);
        proc.set(15, "gone", 100);
        // This first scan only records a baseline for pids 10 to 15.
        QVERIFY(proc.scanner.scan().byCpu.isEmpty());

        proc.now += 2500ms; // measured, not the nominal 2 s: 250 ticks
        proc.set(10, "steady", 1000 + 125);
        proc.set(11, "threads", 500 + 400); // two processors busy most of the time
        proc.set(13, "backwards", 800);
        proc.set(14, "reused", 5000, 6); // a new process under an old pid
        proc.remove(15);
        proc.set(16, "new", 9000);
        const ProcessSnapshot snapshot = proc.scanner.scan();
        // 2.5 s is 250 ticks. steady ran 125 ticks: 125/250 = 50%. threads ran 400: 160%, above
        // 100 because the share adds up more than one processor. idle did not change and gets 0.
        // backwards dropped from 900 to 800 and is reported as 0, not negative. idle and backwards
        // tie at 0 and are ordered by pid, 12 before 13. Pid 14 changed its start time, pid 15
        // vanished and pid 16 is new, so none of them is in the CPU list.
        QCOMPARE(names(snapshot.byCpu), (QStringList{u"threads"_s, u"steady"_s, u"idle"_s, u"backwards"_s}));
        QCOMPARE(shareOf(snapshot.byCpu, 11), 160.0);
        QCOMPARE(shareOf(snapshot.byCpu, 10), 50.0);
        QCOMPARE(shareOf(snapshot.byCpu, 12), 0.0);
        QCOMPARE(shareOf(snapshot.byCpu, 13), 0.0);
        // The reused pid and the newcomer have no interval of their own yet,
        // but they count for memory.
        QCOMPARE(snapshot.byMemory.size(), 4);

        // A pid that vanished is forgotten: if it shows up again it starts
        // from a new baseline instead of the stale one.
        proc.now += 2s;
        // Pid 15 was dropped in the last scan, so now it only gets a baseline and is absent from
        // byCpu. Pid 14's baseline from the previous scan (5000, start time 6) gives 20 ticks over
        // 200 = 10%.
        proc.set(15, "gone", 300);
        proc.set(14, "reused", 5000 + 20, 6);
        const ProcessSnapshot third = proc.scanner.scan();
        QCOMPARE(shareOf(third.byCpu, 15), -1.0);
        QCOMPARE(shareOf(third.byCpu, 14), 10.0);
    }

    void memoryListIsTheLargestFour()
    {
        FakeProc proc;
        // Pids 102 and 104 tie at 40 pages. The expected list keeps p2, the lower pid, as the
        // fourth entry.
        const quint64 pages[] = {5, 900, 40, 7000, 40, 3, 600};
        for (int i = 0; i < 7; ++i)
            proc.set(100 + i, "p" + QByteArray::number(i), 0, 1, pages[i]);
        const ProcessSnapshot snapshot = proc.scanner.scan();
        QCOMPARE(names(snapshot.byMemory), (QStringList{u"p3"_s, u"p1"_s, u"p6"_s, u"p2"_s}));
        // 7000 pages × 4096 gives 28,672,000 bytes.
        QCOMPARE(snapshot.byMemory[0].residentBytes, quint64(7000 * pageSize));
    }

    // The CPU and memory panes tick together: a second call in the same
    // moment reuses the scan instead of measuring a near-zero interval.
    void callsCloseTogetherShareOneScan()
    {
        FakeProc proc;
        proc.set(10, "a", 0);
        proc.scanner.scan();
        proc.now += 2s;
        proc.set(10, "a", 100);
        // 100 ticks over 200 gives 50%.
        QCOMPARE(shareOf(proc.scanner.scan().byCpu, 10), 50.0);
        proc.now += 10ms;
        proc.set(10, "a", 150);
        // Only 10 ms later, the earlier result is returned and the new 150 ticks are ignored.
        QCOMPARE(shareOf(proc.scanner.scan().byCpu, 10), 50.0);
        proc.now += 2s - 10ms;
        // The interval is measured from the scan at 50%, not the reused call: (150 − 100) / 200
        // ticks = 25%.
        QCOMPARE(shareOf(proc.scanner.scan().byCpu, 10), 25.0);
    }

    void missingRootGivesEmptyLists()
    {
        QTemporaryDir dir;
        // The root names a path that is never created. The scan logs a warning and returns both
        // lists empty.
        ProcProcessScanner scanner({dir.filePath(u"absent"_s), {}, 0, 0});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"absent: cannot open"_s));
        const ProcessSnapshot snapshot = scanner.scan();
        QVERIFY(snapshot.byCpu.isEmpty());
        QVERIFY(snapshot.byMemory.isEmpty());
    }

    // The real /proc, scanned twice: full lists, ordered, with plausible
    // figures.
    void realProc()
    {
        ProcProcessScanner scanner;
        scanner.scan();
        QTest::qWait(1000); // long enough that tick rounding stays small
        const ProcessSnapshot snapshot = scanner.scan();
        // Both lists must be full, which assumes the host runs at least listLength processes.
        QCOMPARE(snapshot.byCpu.size(), ProcessSnapshot::listLength);
        QCOMPARE(snapshot.byMemory.size(), ProcessSnapshot::listLength);
        for (int i = 1; i < ProcessSnapshot::listLength; ++i) {
            QCOMPARE_GE(snapshot.byCpu[i - 1].cpuPercent, snapshot.byCpu[i].cpuPercent);
            QCOMPARE_GE(snapshot.byMemory[i - 1].residentBytes, snapshot.byMemory[i].residentBytes);
        }
        const double processors = double(::sysconf(_SC_NPROCESSORS_ONLN));
        for (const ProcessFigure &p : snapshot.byCpu) {
            QCOMPARE_GE(p.cpuPercent, 0.0);
            // Shares may reach 100% per online processor, with 20% slack for tick rounding over a
            // roughly one-second interval.
            QCOMPARE_LE(p.cpuPercent, 100.0 * processors * 1.2);
            QVERIFY(!p.name.isEmpty());
        }
        QCOMPARE_GT(snapshot.byMemory[0].residentBytes, quint64(0));
    }
};

QTEST_GUILESS_MAIN(TestProcProcessScanner)
#include "tst_procprocessscanner.moc"
