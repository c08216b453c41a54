/*
 * Tests a reader for a /proc/net/dev style file. A static parse turns the text into counters for
 * each interface, and a reader object reads the file again under a given root on every call.
 * Data-driven cases send fixture files and broken headers through parse. describe flattens each
 * result into "name received sent" strings, so a whole list is checked with one comparison.
 * Further cases rewrite the file between calls and delete it. One case reads the host's own /proc
 * to check that loopback is dropped and both counters are read.
 */
#include "platform/ProcNetworkReader.h"

#include "ProcFixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// "name received sent", with "-" for a counter that could not be read.
QStringList describe(const QList<InterfaceCounters> &list)
{
    // An empty optional prints as "-" rather than 0. This keeps a counter that could not be read,
    // such as the ppp0 short line in "odd lines", apart from a real zero.
    const auto text = [](const std::optional<quint64> &v) { return v ? QString::number(*v) : u"-"_s; };
    QStringList lines;
    for (const InterfaceCounters &c : list)
        lines << c.name + u' ' + text(c.receivedBytes) + u' ' + text(c.sentBytes);
    return lines;
}

} // namespace

class TestProcNetworkReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("expected");
        // Loopback is left out everywhere.
        QTest::newRow("captured") << u"proc-captured/net/dev"_s
                                  << QStringList{u"ifb0 0 0"_s, u"ifb1 0 0"_s, u"eth0 80095037 90425"_s};
        // Groups in the other order, columns moved within them, a group more.
        QTest::newRow("reordered columns")
            << u"netdev/reordered"_s << QStringList{u"eth0 7000 2000"_s, u"wlan0 99999999999 300"_s};
        // No blank after the colon (older kernels, large counters), a short
        // line, and a last line without a line break.
        QTest::newRow("odd lines") << u"netdev/odd"_s
                                   << QStringList{u"eth0 4294967296 512"_s, u"ppp0 77 -"_s, u"docker0 12 34"_s};
    }

    void parse()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, expected);
        const QByteArray text = fixtures::contents(fixture);
        // parse returns an empty optional when the header is unusable, so the QVERIFY must pass
        // before the result is dereferenced.
        const auto counters = ProcNetworkReader::parse({text.constData(), std::size_t(text.size())});
        QVERIFY(counters);
        QCOMPARE(describe(*counters), expected);
    }

    void unusableHeader_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Each row breaks one thing in the two header lines or their group names. Every row must
        // make parse return no result, even where the data line itself is complete.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no header") << QByteArray("  eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
        QTest::newRow("no transmit bytes")
            << QByteArray("Inter-|Receive|Transmit\n face |bytes packets|packets\n eth0: 1 2 3\n");
        QTest::newRow("group names missing")
            << QByteArray("Inter-|x|y\n face |bytes packets|bytes packets\n eth0: 1 2 3 4\n");
        QTest::newRow("one group") << QByteArray("Inter-|Receive\n face |bytes\n eth0: 1\n");
    }

    void unusableHeader()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!ProcNetworkReader::parse({text.constData(), std::size_t(text.size())}));
    }

    void rereadsTheOpenFile()
    {
        QTemporaryDir root;
        const QByteArray header = "Inter-|Receive|Transmit\n face |bytes packets|bytes packets\n";
        QVERIFY(fixtures::write(root.path(), u"net/dev"_s, header + " eth0: 100 1 50 1\n"));
        ProcNetworkReader reader(root.path());
        QCOMPARE(describe(*reader.interfaceCounters()), QStringList{u"eth0 100 50"_s});
        // The second version changes both values and adds an interface. The reader must report the
        // new contents, not the figures from the first call.
        QVERIFY(fixtures::write(root.path(), u"net/dev"_s, header + " eth0: 300 2 70 2\n wg0: 5 1 6 1\n"));
        QCOMPARE(describe(*reader.interfaceCounters()), (QStringList{u"eth0 300 70"_s, u"wg0 5 6"_s}));
        QVERIFY(fixtures::write(root.path(), u"net/dev"_s, "garbage\n"));
        // The expected warning is registered before the call that logs it. QTest swallows it, and
        // fails the test if it never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"net/dev: header names no"_s));
        QVERIFY(!reader.interfaceCounters());
    }

    void missingFile()
    {
        QTemporaryDir root;
        ProcNetworkReader reader(root.path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"net/dev: cannot read"_s));
        QVERIFY(!reader.interfaceCounters());
    }

    void realCounters()
    {
        // Default construction reads the machine's real /proc. The result therefore depends on the
        // host, so only the loopback exclusion and the presence of both counters are checked.
        ProcNetworkReader reader;
        const auto counters = reader.interfaceCounters();
        QVERIFY(counters);
        for (const InterfaceCounters &c : *counters) {
            QVERIFY(c.name != u"lo");
            QVERIFY(c.receivedBytes && c.sentBytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestProcNetworkReader)
#include "tst_procnetworkreader.moc"
