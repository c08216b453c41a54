/*
 * Checks CoverArtLoader on local files, on replies from a LocalHttpServer and on a data URL. Each
 * load reports once through finished with the URL and an image, and a null image means the picture
 * was refused or not found. loadAndWait turns a missing report or a report for another URL into a
 * 1×1 monochrome image, so tests that expect either a null image or a given size fail on it. Size
 * limits, slow servers and the rule that a newer load replaces an older one are covered as well.
 */
#include "LocalHttpServer.h"

#include "platform/CoverArtLoader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lumadeck;

namespace {

// Encodes a filled image as PNG bytes in memory. Padding appended later lies after the end of the
// PNG data.
QByteArray png(QSize size, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Loads and waits for the report; the image it brought.
QImage loadAndWait(CoverArtLoader &loader, const QUrl &url, int timeout = 5000)
{
    // The spy exists before load, so a report emitted during load itself is still caught.
    QSignalSpy finished(&loader, &CoverArtLoader::finished);
    loader.load(url);
    if (!finished.wait(timeout)) {
        qWarning("no report within %d ms", timeout);
        return QImage(1, 1, QImage::Format_Mono); // not what any test expects
    }
    // Exactly one report, and it must be for this URL; a stray report gets the sentinel image too.
    if (finished.size() != 1 || finished.first().at(0).toUrl() != url)
        return QImage(1, 1, QImage::Format_Mono);
    // The second signal argument carries the decoded image.
    return finished.first().at(1).value<QImage>();
}

} // namespace

class TestCoverArtLoader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localFiles()
    {
        QTemporaryDir dir;
        CoverArtLoader loader;
        const QString cover = dir.filePath(QStringLiteral("cover.png"));
        QFile file(cover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(QSize(30, 20)));
        file.close();
        QCOMPARE(loadAndWait(loader, QUrl::fromLocalFile(cover)).size(), QSize(30, 20));

        // A missing file reports a null image rather than no report at all.
        QVERIFY(loadAndWait(loader, QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png")))).isNull());

        // Not a picture.
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        QVERIFY(loadAndWait(loader, QUrl::fromLocalFile(text)).isNull());

        // A FIFO nobody writes to is not waited on.
        const QString fifo = dir.filePath(QStringLiteral("cover.jpg"));
        // Opening a FIFO for reading blocks until a writer appears. The shorter 3000 ms limit
        // means the loader must not hang on it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(loadAndWait(loader, QUrl::fromLocalFile(fifo), 3000).isNull());

        // Over the size limit.
        const QString big = dir.filePath(QStringLiteral("big.png"));
        QFile bigFile(big);
        QVERIFY(bigFile.open(QIODevice::WriteOnly));
        bigFile.write(png(QSize(30, 20)));
        // A valid PNG followed by kMaxBytes zero bytes puts the file over kMaxBytes while the
        // picture still decodes, so only the size check can reject it.
        bigFile.write(QByteArray(CoverArtLoader::kMaxBytes, '\0'));
        bigFile.close();
        QVERIFY(loadAndWait(loader, QUrl::fromLocalFile(big)).isNull());
    }

    void largePicturesAreScaledDown()
    {
        // 2400×1200 has an aspect of 2:1, so once the long side is cut to kMaxSide the short side
        // is kMaxSide / 2.
        const QImage image = CoverArtLoader::decode(png(QSize(2400, 1200)));
        QCOMPARE(image.size(), QSize(CoverArtLoader::kMaxSide, CoverArtLoader::kMaxSide / 2));
    }

    void overHttp_data()
    {
        QTest::addColumn<LocalHttpServer::Reply>("reply");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("a picture") << LocalHttpServer::answer(200, png(QSize(40, 40))) << true;
        QTest::newRow("not found") << LocalHttpServer::answer(404, png(QSize(40, 40))) << false;
        QTest::newRow("not a picture") << LocalHttpServer::answer(200, "<html></html>") << false;
        QByteArray huge = png(QSize(40, 40));
        huge.append(QByteArray(CoverArtLoader::kMaxBytes, '\0'));
        // The same padded body as the next row. The rows differ only by the closeDelimited flag,
        // which the row names tie to whether the length is announced before the body.
        QTest::newRow("announced larger than the limit") << LocalHttpServer::answer(200, huge) << false;
        LocalHttpServer::Reply unannounced = LocalHttpServer::answer(200, huge);
        unannounced.closeDelimited = true;
        QTest::newRow("running past the limit") << unannounced << false;
    }

    void overHttp()
    {
        QFETCH(LocalHttpServer::Reply, reply);
        QFETCH(bool, loaded);
        LocalHttpServer server;
        server.enqueue(reply);
        CoverArtLoader loader;
        // Resolves /cover.png against the server's base URL.
        const QImage image = loadAndWait(loader, server.url().resolved(QUrl(QStringLiteral("/cover.png"))));
        QCOMPARE(!image.isNull(), loaded);
        // The oversized replies hold a whole picture followed by padding,
        // so only the limit keeps them out.
        if (loaded)
            QCOMPARE(image.size(), QSize(40, 40));
    }

    void aSlowServerIsGivenUpOn()
    {
        LocalHttpServer server;
        LocalHttpServer::Reply silent;
        // The server never answers, so only the loader's timeout can end the load.
        silent.silent = true;
        server.enqueue(silent);
        CoverArtLoader loader;
        // The default is 10 000 ms; it is lowered so that the test stays short.
        QCOMPARE(loader.timeout(), 10'000);
        loader.setTimeout(300);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(loadAndWait(loader, server.url()).isNull());
        // Timers may fire a little early.
        QVERIFY(elapsed.elapsed() >= 250);
        // After giving up, the loader is idle again.
        QVERIFY(!loader.isLoading());
    }

    void onlyTheLatestLoadReports()
    {
        LocalHttpServer server;
        LocalHttpServer::Reply silent;
        silent.silent = true;
        server.enqueue(silent);
        CoverArtLoader loader;
        QSignalSpy finished(&loader, &CoverArtLoader::finished);
        loader.load(server.url());
        const QUrl other(QStringLiteral("data:image/png;base64,AAAA"));
        // The second load replaces the first while the silent server is still pending.
        loader.load(other);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
        // Only the latest URL reports, and its payload yields no picture.
        QCOMPARE(finished.first().at(0).toUrl(), other);
        QVERIFY(finished.first().at(1).value<QImage>().isNull());
        loader.cancel();
        // After cancel, waits to see that the abandoned HTTP load adds no late report.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCoverArtLoader)
#include "tst_coverartloader.moc"
