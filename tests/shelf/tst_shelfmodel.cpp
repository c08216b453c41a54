/*
 * Tests the shelf's file model. DropFile reads a local file's MIME type, modification time and
 * name forms. FilesCollection keeps an ordered list of shared DropFile pointers with a URL index,
 * and reports moves, insertions and removals through filesChanged as a (kind, index) pair. The
 * shelfpasteboard helpers turn a text/uri-list payload into local file URLs, and FileDragData
 * writes URLs out in several clipboard formats. The collection tests build their files from
 * one-letter names, so the resulting order can be compared as a single string.
 */
#include "shelf/DropFile.h"
#include "shelf/FilesCollection.h"
#include "shelf/ShelfPasteboard.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// Joins the filenames in collection order. With fill() each name is one letter, so an order of B,
// C, D, A reads as "BCDA".
QString letters(const FilesCollection &collection)
{
    QString text;
    for (const DropFilePtr &file : collection.files())
        text += file->filename();
    return text;
}

// A collection of files named by one letter each, in the order given.
void fill(FilesCollection &collection, const QString &names)
{
    // Nothing exists at these paths. These tests only use names, order and URLs, and the
    // missing-file test shows DropFile gives names without the file.
    for (QChar name : names)
        collection.addFile(std::make_shared<DropFile>(QUrl::fromLocalFile(QStringLiteral("/shelf/") + name)));
}

} // namespace

// Each private slot is one Qt Test function. A slot named X_data supplies the rows that QFETCH and
// QTEST read in X.
class TestShelfModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Writes a small text file, sets its modification time, then checks every DropFile lookup
    // against it. The folder case at the end checks that a directory reports inode/directory.
    void dropFileReadsTypeDateAndNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain words\n");
        file.close();
        // The file is reopened because setFileTime works on an open file. The time is compared
        // below in whole seconds, so sub-second precision kept or dropped by the filesystem does
        // not matter.
        const QDateTime modified = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();

        const DropFile shelved(QUrl::fromLocalFile(path));
        QCOMPARE(shelved.url(), QUrl::fromLocalFile(path));
        QCOMPARE(shelved.fileType(), QStringLiteral("text/plain"));
        QVERIFY(shelved.dateLastUpdated().has_value());
        QCOMPARE(shelved.dateLastUpdated()->toSecsSinceEpoch(), modified.toSecsSinceEpoch());
        QCOMPARE(shelved.filename(), QStringLiteral("notes.txt"));
        QCOMPARE(shelved.filenameWithoutExtension(), QStringLiteral("notes"));
        QCOMPARE(shelved.path(), path);

        const DropFile folder(QUrl::fromLocalFile(dir.path()));
        QCOMPARE(folder.fileType(), QStringLiteral("inode/directory"));
    }

    // The path sits in a fresh temporary directory and is never created. Type and date come back
    // empty, while both name forms are still derived from the URL.
    void missingFileLeavesLookupsEmpty()
    {
        QTemporaryDir dir;
        const DropFile gone(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.pdf"))));
        QVERIFY(gone.fileType().isEmpty());
        QVERIFY(!gone.dateLastUpdated().has_value());
        QCOMPARE(gone.filename(), QStringLiteral("gone.pdf"));
        QCOMPARE(gone.filenameWithoutExtension(), QStringLiteral("gone"));
    }

    void fifoIsNotRead()
    {
        // Reading a FIFO without a writer would block for ever.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe"));
        // mkfifo returns 0 on success; 0600 gives read and write to the owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const DropFile pipe(QUrl::fromLocalFile(path));
        // Both the type and the date are still expected, so neither may come from reading the
        // pipe's contents.
        QCOMPARE(pipe.fileType(), QStringLiteral("inode/fifo"));
        QVERIFY(pipe.dateLastUpdated().has_value());
    }

    // Only the last extension is dropped. A leading dot, as in .bashrc, is not taken as an
    // extension, and dots in folder names never count.
    void filenameForms_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("withoutExtension");
        QTest::newRow("one extension") << "/a/photo.jpeg"
                                       << "photo.jpeg"
                                       << "photo";
        QTest::newRow("only the last extension") << "/a/archive.tar.gz"
                                                 << "archive.tar.gz"
                                                 << "archive.tar";
        QTest::newRow("no extension") << "/a/README"
                                      << "README"
                                      << "README";
        QTest::newRow("hidden file") << "/home/u/.bashrc"
                                     << ".bashrc"
                                     << ".bashrc";
        QTest::newRow("dot in a folder name") << "/a/v1.2/Makefile"
                                              << "Makefile"
                                              << "Makefile";
        // Spaces and non-ASCII letters must survive QUrl::fromLocalFile and come back unchanged.
        QTest::newRow("spaces and accents") << "/a/été 2020.odt"
                                            << "été 2020.odt"
                                            << "été 2020";
    }

    void filenameForms()
    {
        QFETCH(QString, path);
        const DropFile file(QUrl::fromLocalFile(path));
        QTEST(file.filename(), "filename");
        QTEST(file.filenameWithoutExtension(), "withoutExtension");
    }

    // Rows cover both directions, a move onto itself and indexes one past the end. An out-of-range
    // or same-index move must leave the order as it was.
    void moveFile_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        // A is taken out of index 0 and put at index 3 of the result: ABCD, then BCD, then BCDA.
        QTest::newRow("first to last") << "ABCD" << 0 << 3 << "BCDA";
        QTest::newRow("last to first") << "ABCD" << 3 << 0 << "DABC";
        // "one forward" and "one back" both swap neighbours, so they give the same ACBD.
        QTest::newRow("one forward") << "ABCD" << 1 << 2 << "ACBD";
        QTest::newRow("one back") << "ABCD" << 2 << 1 << "ACBD";
        QTest::newRow("in place") << "ABCD" << 2 << 2 << "ABCD";
        QTest::newRow("from out of range") << "ABCD" << 4 << 0 << "ABCD";
        QTest::newRow("to out of range") << "ABCD" << 0 << 4 << "ABCD";
    }

    void moveFile()
    {
        QFETCH(QString, files);
        QFETCH(int, from);
        QFETCH(int, to);
        FilesCollection collection;
        fill(collection, files);
        // The spy is made after fill(), so it records only the move's signals.
        QSignalSpy changes(&collection, &FilesCollection::filesChanged);

        collection.moveFile(from, to);

        QTEST(letters(collection), "expected");
        // This is the same rule the data rows encode. Any index outside 0..size-1, or from == to,
        // must change nothing and emit nothing.
        if (from < 0 || from >= files.size() || to < 0 || to >= files.size() || from == to) {
            QCOMPARE(changes.size(), 0);
            return;
        }
        // One removal where it was, one insertion where it ends up.
        QCOMPARE(changes.size(), 2);
        // The first argument is the Change kind and the second the index. The removal carries the
        // old index and the insertion the final one, e.g. 0 then 3 for "first to last".
        QCOMPARE(changes.at(0).at(0).value<FilesCollection::Change>(), FilesCollection::Change::Removal);
        QCOMPARE(changes.at(0).at(1).toInt(), from);
        QCOMPARE(changes.at(1).at(0).value<FilesCollection::Change>(), FilesCollection::Change::Insertion);
        QCOMPARE(changes.at(1).at(1).toInt(), to);
        // After the move, the URL index must still map every URL to the same shared pointer.
        for (const DropFilePtr &file : collection.files())
            QCOMPARE(collection.fileForURL(file->url()), file);
    }

    // Checks insertion at an index, removal by pointer, and that removing an absent file emits
    // nothing.
    void insertAddAndRemove()
    {
        FilesCollection collection;
        QSignalSpy changes(&collection, &FilesCollection::filesChanged);
        const auto a = std::make_shared<DropFile>(QUrl::fromLocalFile(QStringLiteral("/shelf/A")));
        const auto b = std::make_shared<DropFile>(QUrl::fromLocalFile(QStringLiteral("/shelf/B")));
        collection.addFile(a);
        collection.insertFile(b, 0);
        QCOMPARE(letters(collection), QStringLiteral("BA"));
        // changes.at(1) is the insertFile signal; its index is 0, where B was put.
        QCOMPARE(changes.at(1).at(1).toInt(), 0);
        QCOMPARE(collection.fileForURL(a->url()), a);

        collection.removeFile(a);
        QCOMPARE(letters(collection), QStringLiteral("B"));
        QCOMPARE(changes.last().at(0).value<FilesCollection::Change>(), FilesCollection::Change::Removal);
        // A moved to index 1 when B went in front, so the removal reports 1.
        QCOMPARE(changes.last().at(1).toInt(), 1);
        // Gone from the URL index too, so the same file can be dropped again.
        QVERIFY(!collection.fileForURL(a->url()));
        // Still three signals (add, insert, remove) after this call, so removing a file that is no
        // longer held is ignored.
        collection.removeFile(a);
        QCOMPARE(changes.size(), 3);
    }

    // In these rows only absolute file URLs with an empty or localhost host survive. Comments,
    // blank lines, other schemes, relative forms and an encoded NUL yield nothing, and CRLF
    // endings and a missing final newline are tolerated.
    void uriList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("CRLF lines, comment and blank lines")
            << QByteArray("# dragged from a file manager\r\nfile:///tmp/a\r\n\r\nfile:///tmp/b\r\n")
            << QStringList{u"/tmp/a"_s, u"/tmp/b"_s};
        QTest::newRow("no newline at the end")
            << QByteArray("file:///tmp/a\nfile:///tmp/b") << QStringList{u"/tmp/a"_s, u"/tmp/b"_s};
        QTest::newRow("other schemes") << QByteArray("https://example.org/a.txt\nsmb://host/share/b\nfile:///tmp/c\n")
                                       << QStringList{u"/tmp/c"_s};
        QTest::newRow("percent-encoding") << QByteArray("file:///tmp/with%20space/%C3%A9t%C3%A9%23.txt\n")
                                          << QStringList{u"/tmp/with space/\u00e9t\u00e9#.txt"_s};
        QTest::newRow("localhost and other hosts")
            << QByteArray("file://localhost/tmp/a\nfile://elsewhere.example/tmp/b\n") << QStringList{u"/tmp/a"_s};
        // The path comes back normalised: ".." is resolved and the trailing slash dropped.
        QTest::newRow("dot segments and trailing slash")
            << QByteArray("file:///tmp/x/../y/\n") << QStringList{u"/tmp/y"_s};
        QTest::newRow("not absolute URLs")
            << QByteArray("file:relative\n/tmp/plain/path\nnot a url at all\n") << QStringList{};
        QTest::newRow("encoded NUL") << QByteArray("file:///tmp/a%00b\n") << QStringList{};
        // A percent-encoded spelling of the same path is not merged, so both entries stay.
        QTest::newRow("repeated files stay")
            << QByteArray("file:///tmp/a\nfile:///tmp/%61\n") << QStringList{u"/tmp/a"_s, u"/tmp/a"_s};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    // Also checks that fileUrls reads the same list from a QMimeData's text/uri-list entry.
    void uriList()
    {
        QFETCH(QByteArray, list);
        QStringList paths;
        for (const QUrl &url : shelfpasteboard::fileUrlsFromUriList(list))
            paths << url.toLocalFile();
        QTEST(paths, "paths");

        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), list);
        QCOMPARE(shelfpasteboard::fileUrls(&data), shelfpasteboard::fileUrlsFromUriList(list));
    }

    // Expected payloads of the two desktop cut/copy formats per drop action. In these rows only
    // MoveAction gives "cut" and "1"; LinkAction is written like a copy.
    void dragDataForms_data()
    {
        QTest::addColumn<Qt::DropAction>("action");
        QTest::addColumn<QByteArray>("gnome");
        QTest::addColumn<QByteArray>("kde");
        QTest::newRow("copy") << Qt::CopyAction << QByteArray("copy\nfile:///tmp/a%20b\nfile:///tmp/c")
                              << QByteArray("0");
        QTest::newRow("move") << Qt::MoveAction << QByteArray("cut\nfile:///tmp/a%20b\nfile:///tmp/c")
                              << QByteArray("1");
        QTest::newRow("link") << Qt::LinkAction << QByteArray("copy\nfile:///tmp/a%20b\nfile:///tmp/c")
                              << QByteArray("0");
    }

    void dragDataForms()
    {
        QFETCH(Qt::DropAction, action);
        FileDragData data(
            {QUrl::fromLocalFile(QStringLiteral("/tmp/a b")), QUrl::fromLocalFile(QStringLiteral("/tmp/c"))});
        data.setDropAction(action);
        // text/uri-list ends every line with CRLF, including the last, and percent-encodes the
        // space. The GNOME form below starts with the verb and uses bare LF with no trailing
        // newline.
        QCOMPARE(data.data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/a%20b\r\nfile:///tmp/c\r\n"));
        QCOMPARE(data.urls().size(), 2);
        QTEST(data.data(QStringLiteral("x-special/gnome-copied-files")), "gnome");
        QTEST(data.data(QStringLiteral("application/x-kde-cutselection")), "kde");
        QVERIFY(data.hasUrls());
    }
};

// The test class is declared in this .cpp, so its moc output is included here for Q_OBJECT to
// link.
QTEST_MAIN(TestShelfModel)
#include "tst_shelfmodel.moc"
