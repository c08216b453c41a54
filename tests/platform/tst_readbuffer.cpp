#include "platform/ProcFile.h"
#include "platform/ReadBuffer.h"

#include "ProcFixtures.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

QByteArray view(const ReadBuffer &buffer)
{
    return QByteArray(buffer.view().data(), qsizetype(buffer.view().size()));
}

} // namespace

class TestReadBuffer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Files longer than the buffer, and exactly as long as it (a read that
    // fills the buffer is not the end yet), are read whole.
    void readsWholeFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("shorter") << 10;
        QTest::newRow("exactly the capacity") << 64;
        QTest::newRow("one more") << 65;
        QTest::newRow("many times the capacity") << 100000;
    }

    void readsWholeFiles()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        QByteArray text(size, 'x');
        for (int i = 0; i < size; ++i)
            text[i] = char('a' + i % 26);
        QVERIFY(fixtures::write(dir.path(), u"f"_s, text));
        ProcFile file(QFile::encodeName(dir.filePath(u"f"_s)));
        ReadBuffer buffer(64);
        QVERIFY(file.read(buffer));
        QCOMPARE(view(buffer), text);
        QCOMPARE_GE(buffer.capacity(), std::size_t(size));
    }

    void overlongFileFails()
    {
        QTemporaryDir dir;
        QFile big(dir.filePath(u"big"_s));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qint64(ReadBuffer::maximumSize) + 1)); // sparse
        big.close();
        ProcFile file(QFile::encodeName(big.fileName()));
        ReadBuffer buffer;
        QVERIFY(!file.read(buffer));
        QCOMPARE(errno, EFBIG);
        QVERIFY(buffer.view().empty());
    }

    // A kept-open file is read from its start each time, and a file that
    // could not be opened is tried again.
    void keptOpenAndReopened()
    {
        QTemporaryDir dir;
        ProcFile file(QFile::encodeName(dir.filePath(u"f"_s)));
        ReadBuffer buffer;
        QVERIFY(!file.read(buffer));
        QCOMPARE(errno, ENOENT);
        QVERIFY(fixtures::write(dir.path(), u"f"_s, "first version, long\n"));
        QVERIFY(file.read(buffer));
        QCOMPARE(view(buffer), "first version, long\n");
        QVERIFY(fixtures::write(dir.path(), u"f"_s, "second\n"));
        QVERIFY(file.read(buffer));
        QCOMPARE(view(buffer), "second\n");
    }

    // The kernel hands out /proc/self/maps about a page of whole lines per
    // read, so a read that leaves room in the buffer is not its end. The
    // buffer is sized in advance so that reading maps nothing new.
    void procFileLongerThanAPage()
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        constexpr int count = 200;
        // Alternate protections keep the kernel from merging neighbours into
        // one line.
        char *area = static_cast<char *>(
            ::mmap(nullptr, std::size_t(page) * count * 2, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        QVERIFY(area != MAP_FAILED);
        const auto unmap = qScopeGuard([&] { ::munmap(area, std::size_t(page) * count * 2); });
        for (int i = 0; i < count * 2; i += 2)
            QCOMPARE(::mprotect(area + std::size_t(page) * i, std::size_t(page), PROT_NONE), 0);

        ProcFile maps("/proc/self/maps");
        ReadBuffer buffer(1024 * 1024);
        QVERIFY(maps.read(buffer));
        const QByteArray text = view(buffer);
        QCOMPARE_GT(text.size(), 4 * page);
        QVERIFY(text.endsWith('\n'));
        for (int i = 0; i < count * 2; ++i) {
            const auto start = reinterpret_cast<quintptr>(area + std::size_t(page) * i);
            const QByteArray line = QByteArray::number(start, 16).rightJustified(8, '0') + '-';
            QVERIFY2(text.contains(QByteArray('\n' + line)) || text.startsWith(line), line.constData());
        }
    }

    // The real /proc/self/stat through a descriptor of /proc.
    void relativeToAnOpenFolder()
    {
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(proc >= 0);
        ReadBuffer buffer(16);
        QVERIFY(readFileAt(proc, "self/stat", buffer));
        QVERIFY(view(buffer).startsWith(QByteArray(QByteArray::number(::getpid()) + " (")));
        QVERIFY(view(buffer).endsWith('\n'));
        QVERIFY(!readFileAt(proc, "999999999/stat", buffer));
        ::close(proc);
    }
};

QTEST_GUILESS_MAIN(TestReadBuffer)
#include "tst_readbuffer.moc"
