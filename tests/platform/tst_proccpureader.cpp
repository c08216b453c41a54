#include "platform/ProcCpuReader.h"

#include "ProcFixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestProcCpuReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseTicks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint64>("user");
        QTest::addColumn<quint64>("nice");
        QTest::addColumn<quint64>("system");
        QTest::addColumn<quint64>("idle");

        // system = system + irq + softirq + steal, idle = idle + iowait;
        // guest time is already inside user and nice.
        QTest::newRow("captured") << fixtures::contents(u"proc-captured/stat"_s) << true << quint64(306989)
                                  << quint64(30695) << quint64(41822 + 221 + 1361) << quint64(350801 + 688);
        QTest::newRow("four columns, no trailing newline")
            << fixtures::contents(u"proc-odd/stat"_s) << true << quint64(100) << quint64(20) << quint64(30)
            << quint64(400);
        QTest::newRow("guest columns are not added")
            << QByteArray("cpu  10 2 3 4 5 6 7 8 900 900\n") << true << quint64(10) << quint64(2)
            << quint64(3 + 6 + 7 + 8) << quint64(4 + 5);
        QTest::newRow("tabs") << QByteArray("cpu\t1\t2\t3\t4\n") << true << quint64(1) << quint64(2) << quint64(3)
                              << quint64(4);
        QTest::newRow("huge counter saturates") << QByteArray("cpu  99999999999999999999999 0 0 0\n") << true
                                                << ~quint64(0) << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("three columns") << QByteArray("cpu  1 2 3\n") << false << quint64(0) << quint64(0) << quint64(0)
                                       << quint64(0);
        QTest::newRow("per-processor line first") << QByteArray("cpu0 1 2 3 4\ncpu  1 2 3 4\n") << false << quint64(0)
                                                  << quint64(0) << quint64(0) << quint64(0);
        QTest::newRow("garbage column") << QByteArray("cpu  1 2 x 4\n") << false << quint64(0) << quint64(0)
                                        << quint64(0) << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << quint64(0) << quint64(0) << quint64(0) << quint64(0);
    }

    void parseTicks()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const auto ticks = ProcCpuReader::parseTicks({text.constData(), std::size_t(text.size())});
        QCOMPARE(ticks.has_value(), valid);
        if (!valid)
            return;
        QFETCH(quint64, user);
        QFETCH(quint64, nice);
        QFETCH(quint64, system);
        QFETCH(quint64, idle);
        QCOMPARE(ticks->user, user);
        QCOMPARE(ticks->nice, nice);
        QCOMPARE(ticks->system, system);
        QCOMPARE(ticks->idle, idle);
    }

    void shares()
    {
        const auto usage = ProcCpuReader::shares({100, 10, 50, 1000}, {130, 20, 110, 1100});
        QVERIFY(usage);
        QCOMPARE(usage->user, 15.0);
        QCOMPARE(usage->nice, 5.0);
        QCOMPARE(usage->system, 30.0);
        QCOMPARE(usage->idle, 50.0);

        // A counter that went backwards contributes nothing; the others still
        // add up to 100.
        const auto backwards = ProcCpuReader::shares({100, 10, 50, 1000}, {90, 10, 80, 1090});
        QVERIFY(backwards);
        QCOMPARE(backwards->user, 0.0);
        QCOMPARE(backwards->system, 25.0);
        QCOMPARE(backwards->idle, 75.0);

        QVERIFY(!ProcCpuReader::shares({1, 2, 3, 4}, {1, 2, 3, 4})); // no tick passed
        QVERIFY(!ProcCpuReader::shares({5, 5, 5, 5}, {1, 1, 1, 1}));
    }

    // The file is kept open between samples and re-read from its start.
    void samplesAgainstThePreviousCall()
    {
        QTemporaryDir root;
        QVERIFY(fixtures::write(root.path(), u"stat"_s, "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 2 3 4\n"));
        ProcCpuReader reader(root.path());
        QVERIFY(!reader.usageCPU()); // the first call only records the counters

        QVERIFY(fixtures::write(root.path(), u"stat"_s, "cpu  160 0 120 820 0 0 0 0 0 0\n"));
        auto usage = reader.usageCPU();
        QVERIFY(usage);
        QCOMPARE(usage->user, 60.0);
        QCOMPARE(usage->system, 20.0);
        QCOMPARE(usage->idle, 20.0);

        // A file that cannot be read gives no sample, and the next good read
        // is measured against the last good one.
        QVERIFY(fixtures::write(root.path(), u"stat"_s, "intr 1 2 3\n"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no processor counters"_s));
        QVERIFY(!reader.usageCPU());
        QVERIFY(!reader.usageCPU()); // warned once, not on every tick
        QVERIFY(fixtures::write(root.path(), u"stat"_s, "cpu  170 0 120 910 0 0 0 0 0 0\n"));
        usage = reader.usageCPU();
        QVERIFY(usage);
        QCOMPARE(usage->user, 10.0);
        QCOMPARE(usage->idle, 90.0);
    }

    void missingFileGivesNoSample()
    {
        QTemporaryDir root;
        ProcCpuReader reader(root.path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"stat: cannot read"_s));
        QVERIFY(!reader.usageCPU());
        QVERIFY(fixtures::write(root.path(), u"stat"_s, "cpu  1 0 0 1\n"));
        QVERIFY(!reader.usageCPU()); // opened now: a starting point only
        QVERIFY(fixtures::write(root.path(), u"stat"_s, "cpu  2 0 0 2\n"));
        QVERIFY(reader.usageCPU());
    }

    // The real /proc/stat, kept open: the second read must see new ticks.
    void realProcessorCounters()
    {
        ProcCpuReader reader;
        QVERIFY(!reader.usageCPU());
        std::optional<CpuUsage> usage;
        // A short tick may hold only idle time from the other cores; keep
        // spinning until one shows the work done here.
        const auto busy = [&usage] { return usage && usage->user + usage->system + usage->nice > 0.0; };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!busy() && std::chrono::steady_clock::now() < until) {
            volatile double sink = 0;
            for (int i = 0; i < 2000000; ++i)
                sink = sink + std::sqrt(double(i));
            usage = reader.usageCPU();
        }
        QVERIFY(usage);
        QCOMPARE_GT(usage->user + usage->system + usage->nice, 0.0);
        QVERIFY(std::abs(usage->user + usage->system + usage->idle + usage->nice - 100.0) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestProcCpuReader)
#include "tst_proccpureader.moc"
