#include "platform/ProcMemoryReader.h"

#include "ProcFixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

constexpr quint64 KiB = 1024;

std::optional<MemoryUsage> parse(const QByteArray &text)
{
    return ProcMemoryReader::parse({text.constData(), std::size_t(text.size())});
}

} // namespace

class TestProcMemoryReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captured()
    {
        const auto usage = parse(fixtures::contents(u"proc-captured/meminfo"_s));
        QVERIFY(usage);
        QCOMPARE(usage->total, 24683612 * KiB);
        QCOMPARE(usage->free, 23031604 * KiB);
        QCOMPARE(usage->active, 483724 * KiB); // not "Active(anon)" or "Active(file)"
        QCOMPARE(usage->inactive, 883844 * KiB);
        QCOMPARE(usage->wired, (20012 + 30516 + 2392 + 4256) * KiB);
        QCOMPARE(usage->compressed, quint64(0));
        QCOMPARE(usage->cached, 857340 * KiB); // not "SwapCached"
        QCOMPARE(usage->available, 23760972 * KiB);
        QCOMPARE(qRound(*usage->freePercentage() * 1000), qRound(23760972.0 * 100000 / 24683612));
    }

    // Hand-made: no trailing newline, lines without a colon or a number, an
    // empty value, a count without unit, and keys missing altogether.
    void oddFile()
    {
        const auto usage = parse(fixtures::contents(u"proc-odd/meminfo"_s));
        QVERIFY(usage);
        QCOMPARE(usage->total, 2000000 * KiB);
        QCOMPARE(usage->free, 500000 * KiB);
        QCOMPARE(usage->active, 600000 * KiB);
        QCOMPARE(usage->inactive, quint64(0));
        QCOMPARE(usage->cached, 300000 * KiB);
        QCOMPARE(usage->wired, 1000 * KiB); // the last line, without a line break
        QCOMPARE(usage->compressed, quint64(0));
        QVERIFY(!usage->available);
        QVERIFY(!usage->freePercentage());
    }

    void unusableTotal_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no MemTotal") << QByteArray("MemFree: 10 kB\nMemAvailable: 10 kB\n");
        QTest::newRow("zero MemTotal") << QByteArray("MemTotal: 0 kB\nMemAvailable: 10 kB\n");
        QTest::newRow("MemTotal without unit") << QByteArray("MemTotal: 100\n");
        QTest::newRow("empty") << QByteArray();
    }

    void unusableTotal()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!parse(text));
    }

    void freePercentage()
    {
        const auto usage = parse("MemTotal: 1000 kB\nMemAvailable: 630 kB\nZswap: 12 kB\n");
        QVERIFY(usage);
        QCOMPARE(*usage->freePercentage(), 63.0);
        QCOMPARE(usage->compressed, 12 * KiB);
        // A bogus estimate above the total is held at 100 %.
        QCOMPARE(*parse("MemTotal: 1000 kB\nMemAvailable: 5000 kB\n")->freePercentage(), 100.0);
        // Absurd sizes saturate rather than wrap to small numbers.
        const auto huge = parse("MemTotal: 1 kB\nUnevictable: 99999999999999999999 kB\nPageTables: 5 kB\n");
        QCOMPARE(huge->wired, ~quint64(0));
    }

    // Kept open: a change is seen by the next read; a broken file is
    // reported once and gives no figures.
    void rereadsTheOpenFile()
    {
        QTemporaryDir root;
        QVERIFY(fixtures::write(root.path(), u"meminfo"_s, "MemTotal: 1000 kB\nMemAvailable: 100 kB\n"));
        ProcMemoryReader reader(root.path());
        QCOMPARE(*reader.memoryUsage()->available, 100 * KiB);
        QVERIFY(fixtures::write(root.path(), u"meminfo"_s, "MemTotal: 1000 kB\nMemAvailable: 400 kB\n"));
        QCOMPARE(*reader.memoryUsage()->available, 400 * KiB);
        QVERIFY(fixtures::write(root.path(), u"meminfo"_s, "nonsense"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no MemTotal"_s));
        QVERIFY(!reader.memoryUsage());
        QVERIFY(!reader.memoryUsage());
    }

    void realMeminfo()
    {
        ProcMemoryReader reader;
        const auto usage = reader.memoryUsage();
        QVERIFY(usage);
        // The kernel's physical page count is the same figure as MemTotal.
        QCOMPARE(usage->total, quint64(::sysconf(_SC_PHYS_PAGES)) * quint64(::sysconf(_SC_PAGESIZE)));
        QVERIFY(usage->available);
        QCOMPARE_LE(usage->free, usage->total);
    }
};

QTEST_GUILESS_MAIN(TestProcMemoryReader)
#include "tst_procmemoryreader.moc"
