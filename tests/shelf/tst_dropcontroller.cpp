/*
 * Exercises the shelf's DropController on real files: drops from outside, reordering and dragging
 * out within a drag session, the heights it asks of its panel, grid geometry and hit testing,
 * click selection, opening files, item colours in each theme, and accessibility. Shelf builds each
 * case on a fresh temporary folder of empty files named by one letter each, so an order of files
 * reads as a string such as "ABC". FakePanel stands in for the panel and records every height
 * requested. Opener and a replaced alert presenter catch what would otherwise leave the process.
 * Most checks compare both the model order and the grid order, so the two must stay in step.
 */
#include "ThemeFixture.h"

#include "core/Alerts.h"
#include "shelf/DropController.h"
#include "shelf/DropFileItem.h"
#include "shelf/ShelfPasteboard.h"
#include "ui/LayoutConstraint.h"
#include "ui/PaneResizing.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using namespace lumadeck::test;

namespace {

// The panel as far as the shelf sees it: it records the heights asked for.
struct FakePanel final : PaneResizing {
    // Heights in the order they were asked for, one entry per resizeView call.
    QList<int> heights;
    // Applies the height at once through the view's height constraint and calls done
    // synchronously, so the resize has finished before this returns.
    void resizeView(QWidget *view, int height, std::function<void()> done) override
    {
        heights.append(height);
        constraintForAttribute(view, LayoutConstraint::Attribute::Height)->setConstant(height);
        if (done)
            done();
    }
};

// Stands in for the desktop's default application.
class Opener final : public QObject
{
    Q_OBJECT
public:
    // Filled by open, which openingFiles registers by name as the handler for file URLs, so it
    // must stay a slot called open; nothing is launched.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

struct Alert {
    QString title;
    QString message;
};

// A shelf on files named by one letter each in a folder of its own.
struct Shelf {
    ThemeFixture themes;
    QTemporaryDir dir;
    FakePanel panel;
    // Declared last, so it is destroyed first, while the panel it points to and the folder holding
    // its files still exist.
    DropController controller;

    Shelf() { controller.setPanel(&panel); }

    QString path(QChar name) const { return dir.filePath(QString(name)); }
    QUrl url(QChar name) const { return QUrl::fromLocalFile(path(name)); }

    void create(const QString &names)
    {
        for (QChar name : names) {
            // Opening for writing creates an empty file, or empties one that already exists;
            // dropsFromOutside relies on this when it creates ABCD over files already shelved.
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    QByteArray uriList(const QString &names) const
    {
        QByteArray list;
        // Each URL ends with CR LF, the line ending of text/uri-list.
        for (QChar name : names)
            list += url(name).toEncoded() + "\r\n";
        return list;
    }

    bool drop(const QByteArray &list, int index)
    {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), list);
        // Only the text/uri-list format is set, as a drop of files would carry it.
        return controller.acceptDrop(&data, index);
    }

    // Shelves the files in the order given (a drop at the end for each).
    void fill(const QString &names)
    {
        create(names);
        // Dropping at the current count appends, so "BCA" shelves B, C and A in that order; the
        // drop results are not checked here.
        for (QChar name : names)
            drop(uriList(name), controller.fileCollection()->count());
    }

    QString modelOrder() const
    {
        QString order;
        for (const DropFilePtr &file : controller.fileCollection()->files())
            order += file->filename();
        return order;
    }

    // Reads the grid items the same way modelOrder reads the collection, so any mismatch between
    // view and model shows up.
    QString gridOrder() const
    {
        QString order;
        for (DropFileItem *item : controller.collectionView()->items())
            order += item->file()->filename();
        return order;
    }

    // The centre of the window counts as inside the panel; a point 50 pixels past its bottom right
    // corner counts as outside.
    QPoint insidePanel() const { return controller.view()->window()->frameGeometry().center(); }
    QPoint outsidePanel() const { return controller.view()->window()->frameGeometry().bottomRight() + QPoint(50, 50); }
};

} // namespace

class TestDropController final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Turns off the shelf's debug logging so the output holds only test results.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("lumadeck.shelf.debug=false")); }

    void dropsFromOutside_data()
    {
        QTest::addColumn<QString>("shelved");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("accepted");
        // A single letter stands for that file of the test folder as a file
        // URL; longer entries are lines of the list as they stand.
        QTest::newRow("three at once at 0, in reverse")
            << "" << QStringList{u"A"_s, u"B"_s, u"C"_s} << 0 << "CBA" << true;
        // The entries are inserted at the same index in turn, so later ones land before earlier
        // ones: C at 1 gives ACB, then D at 1 gives ADCB.
        QTest::newRow("between two shelved files") << "AB" << QStringList{u"C"_s, u"D"_s} << 1 << "ADCB" << true;
        // A drop that adds nothing is refused.
        QTest::newRow("already on the shelf") << "AB" << QStringList{u"B"_s} << 0 << "AB" << false;
        QTest::newRow("twice in one drop") << "" << QStringList{u"A"_s, u"A"_s} << 0 << "A" << true;
        // A is skipped as already shelved, yet the drop is accepted because C is new.
        QTest::newRow("a new one beside a shelved one") << "AB" << QStringList{u"A"_s, u"C"_s} << 2 << "ABC" << true;
        QTest::newRow("comment and web address skipped")
            << "A" << QStringList{u"# from a file manager"_s, u"https://example.org/B"_s, u"C"_s} << 1 << "AC" << true;
        QTest::newRow("nothing but a web address")
            << "A" << QStringList{u"https://example.org/B"_s} << 0 << "A" << false;
        // An index past the end appends instead of failing.
        QTest::newRow("index past the end") << "A" << QStringList{u"B"_s} << 7 << "AB" << true;
    }

    void dropsFromOutside()
    {
        QFETCH(QString, shelved);
        QFETCH(QStringList, entries);
        QFETCH(int, index);
        Shelf shelf;
        shelf.fill(shelved);
        shelf.create(QStringLiteral("ABCD"));
        QByteArray list;
        for (const QString &entry : std::as_const(entries))
            list += (entry.size() == 1 ? shelf.url(entry.at(0)).toEncoded() : entry.toUtf8()) + "\r\n";

        QTEST(shelf.drop(list, index), "accepted");
        QTEST(shelf.modelOrder(), "expected");
        QTEST(shelf.gridOrder(), "expected");
        // Whatever the controller suspends during a drop must be lifted again, whether the drop
        // was accepted or not.
        QVERIFY(!shelf.controller.autoUpdateResponseSuspended());
    }

    void reorder_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QList<int>>("dragged");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // The index counts positions in the original order, and dragged files land before the file
        // at that position: 0 onto 3 takes A out of ABCD and puts it before D, giving BCAD.
        QTest::newRow("0 onto 3") << "ABCD" << QList<int>{0} << 3 << "BCAD";
        QTest::newRow("3 onto 0") << "ABCD" << QList<int>{3} << 0 << "DABC";
        QTest::newRow("0 onto the end") << "ABCD" << QList<int>{0} << 4 << "BCDA";
        QTest::newRow("A and B onto 4") << "ABCDE" << QList<int>{0, 1} << 4 << "CDABE";
        QTest::newRow("C and D onto 0") << "ABCDE" << QList<int>{2, 3} << 0 << "CDABE";
        // A and D go before C and keep their own relative order, giving B, A, D, C, E.
        QTest::newRow("A and D onto 2, from both sides") << "ABCDE" << QList<int>{0, 3} << 2 << "BADCE";
        QTest::newRow("B, D and E onto 1") << "ABCDE" << QList<int>{1, 3, 4} << 1 << "ABDEC";
        // A dragged file already at the drop position, or just before it,
        // keeps its place among the others.
        QTest::newRow("A and B onto 2, where they are") << "ABCDE" << QList<int>{0, 1} << 2 << "ABCDE";
        QTest::newRow("B, C and E onto 1") << "ABCDE" << QList<int>{1, 2, 4} << 1 << "ABCED";
        QTest::newRow("A, B and D onto 2") << "ABCDE" << QList<int>{0, 1, 3} << 2 << "ABDCE";
        QTest::newRow("B onto its own place") << "ABCD" << QList<int>{1} << 1 << "ABCD";
        QTest::newRow("B onto the place after it") << "ABCD" << QList<int>{1} << 2 << "ABCD";
    }

    void reorder()
    {
        QFETCH(QString, files);
        QFETCH(QList<int>, dragged);
        QFETCH(int, index);
        Shelf shelf;
        shelf.fill(files);
        QSignalSpy holding(&shelf.controller, &DropController::dragInProgressChanged);

        // Starting a session records which indexes are dragged. The drop below carries no files,
        // so the move can only come from this record.
        shelf.controller.draggingSessionWillBegin(dragged);
        QVERIFY(shelf.controller.isDragInProgress());
        // While its own drag is running, the controller answers with a move even though no mime
        // data is given.
        QCOMPARE(shelf.controller.validateDrop(nullptr, Qt::CopyAction | Qt::MoveAction, index), Qt::MoveAction);
        FileDragData data({});
        QVERIFY(shelf.controller.acceptDrop(&data, index));
        // Ending inside the panel with a move must not remove anything, since the files never left
        // it.
        shelf.controller.draggingSessionEnded(shelf.insidePanel(), Qt::MoveAction);

        QTEST(shelf.modelOrder(), "expected");
        QTEST(shelf.gridOrder(), "expected");
        QVERIFY(!shelf.controller.isDragInProgress());
        // One change when the drag starts and one when it ends.
        QCOMPARE(holding.size(), 2);
        QVERIFY(shelf.controller.indexPathsOfItemsBeingDragged().isEmpty());
    }

    void dragOut_data()
    {
        QTest::addColumn<Qt::DropAction>("operation");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<QString>("expected");
        // Only a move that ends outside the panel takes the dragged files off the shelf; a copy, a
        // move inside the panel or no drop at all leaves them in place.
        QTest::newRow("moved out of the panel") << Qt::MoveAction << true << "C";
        QTest::newRow("copied out of the panel") << Qt::CopyAction << true << "ABC";
        QTest::newRow("moved inside the panel") << Qt::MoveAction << false << "ABC";
        QTest::newRow("dropped nowhere") << Qt::IgnoreAction << true << "ABC";
    }

    void dragOut()
    {
        QFETCH(Qt::DropAction, operation);
        QFETCH(bool, outside);
        Shelf shelf;
        shelf.fill(QStringLiteral("ABC"));

        shelf.controller.draggingSessionWillBegin({0, 1});
        // The test takes ownership of the returned mime data, which lists the dragged files in
        // index order.
        std::unique_ptr<QMimeData> data(shelf.controller.pasteboardWriter({0, 1}));
        QCOMPARE(data->urls(), (QList<QUrl>{shelf.url(u'A'), shelf.url(u'B')}));
        shelf.controller.draggingSessionEnded(outside ? shelf.outsidePanel() : shelf.insidePanel(), operation);

        QTEST(shelf.modelOrder(), "expected");
        QTEST(shelf.gridOrder(), "expected");
        QVERIFY(!shelf.controller.isDragInProgress());
        // What was moved away can be dropped again.
        QCOMPARE(shelf.drop(shelf.uriList(QStringLiteral("A")), 0), shelf.modelOrder() == u"C");
    }

    void movingTheLastFileAwayEmptiesTheShelf()
    {
        Shelf shelf;
        shelf.fill(QStringLiteral("A"));
        // The hint is hidden while a file is shelved and shown again once the last one has been
        // moved away.
        QCOMPARE(shelf.controller.hintOpacity(), 0.0);
        shelf.controller.draggingSessionWillBegin({0});
        shelf.controller.draggingSessionEnded(shelf.outsidePanel(), Qt::MoveAction);
        QCOMPARE(shelf.controller.fileCollection()->count(), 0);
        // 36 is the height of an empty shelf, as the heights rows also expect.
        QCOMPARE(shelf.controller.requestedHeight(), 36);
        QCOMPARE(shelf.panel.heights.last(), 36);
        QCOMPARE(shelf.controller.hintOpacity(), 1.0);
    }

    void validateDrop_data()
    {
        QTest::addColumn<bool>("urls");
        QTest::addColumn<Qt::DropActions>("offered");
        QTest::addColumn<Qt::DropAction>("expected");
        // Copy is chosen whenever it is offered and Link only when it is the sole choice; a drop
        // from outside offering only Move is refused.
        QTest::newRow("files, every action")
            << true << (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << Qt::CopyAction;
        QTest::newRow("files, link only") << true << Qt::DropActions(Qt::LinkAction) << Qt::LinkAction;
        QTest::newRow("files, move only") << true << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
        // Plain text is not taken as files, even when it reads like a file URL.
        QTest::newRow("text, no files") << false << (Qt::CopyAction | Qt::MoveAction) << Qt::IgnoreAction;
    }

    void validateDrop()
    {
        QFETCH(bool, urls);
        QFETCH(Qt::DropActions, offered);
        Shelf shelf;
        QMimeData data;
        if (urls)
            data.setData(QStringLiteral("text/uri-list"), "file:///tmp/a\r\n");
        else
            data.setText(QStringLiteral("file:///tmp/a"));
        QTEST(shelf.controller.validateDrop(&data, offered, 0), "expected");
    }

    void heights_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("hint");
        // A non-empty shelf needs (n + 2) / 3 rows of 65 pixels plus 5: 4 files make 2 rows and 2
        // × 65 + 5 = 135; 10 and 11 files both make 4 rows, which is 265.
        QTest::newRow("0") << 0 << 36 << 1.0;
        QTest::newRow("1") << 1 << 70 << 0.0;
        QTest::newRow("3") << 3 << 70 << 0.0;
        QTest::newRow("4") << 4 << 135 << 0.0;
        QTest::newRow("10") << 10 << 265 << 0.0;
        QTest::newRow("11") << 11 << 265 << 0.0;
    }

    void heights()
    {
        QFETCH(int, files);
        QFETCH(int, height);
        QCOMPARE(DropController::heightForFileCount(files), height);

        Shelf shelf;
        // Takes as many of the eleven letters as the row asks for.
        shelf.fill(QStringLiteral("ABCDEFGHIJK").left(files));
        QCOMPARE(shelf.controller.requestedHeight(), height);
        QCOMPARE(shelf.controller.view()->maximumHeight(), height);
        QTEST(shelf.controller.hintOpacity(), "hint");
        // Asked of the panel only when the height changes.
        QList<int> changes;
        // Collects each height that differs from the height for one file fewer. For 4 files this
        // gives 70 at one file and 135 at four, the only two requests the panel should have seen.
        for (int count = 1; count <= files; ++count) {
            const int h = DropController::heightForFileCount(count);
            if (h != DropController::heightForFileCount(count - 1))
                changes.append(h);
        }
        QCOMPARE(shelf.panel.heights, changes);
        // Lays the grid out at once so that its minimum height is current; an empty shelf needs
        // none.
        shelf.controller.collectionView()->layOutNow();
        QCOMPARE(shelf.controller.collectionView()->minimumHeight(), files ? (files + 2) / 3 * 65 + 5 : 0);
    }

    void gridPlacesCellsAndDrops_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("dropIndex");
        // Cells start at x 20, 105 and 190 and y 5, 70; five files.
        QTest::newRow("left inset") << QPoint(5, 30) << -1 << 0;
        // Cells are 60 wide and start 85 apart, so the first spans 20 to 80 and splits at 50: x 40
        // drops before A and x 60 drops after it.
        QTest::newRow("left half of the first") << QPoint(40, 30) << 0 << 0;
        QTest::newRow("right half of the first") << QPoint(60, 30) << 0 << 1;
        // The gap from 80 to 105 drops after the first cell, and a point past the end of a row
        // drops after that row's last cell, at index 3.
        QTest::newRow("gap between first and second") << QPoint(92, 30) << -1 << 1;
        QTest::newRow("right of the first row") << QPoint(262, 30) << -1 << 3;
        QTest::newRow("left half of the fourth") << QPoint(30, 100) << 3 << 3;
        // The second row holds only D and E, so its empty third column drops at the end, at 5.
        QTest::newRow("after the last") << QPoint(200, 100) << -1 << 5;
        // Points above or below every row fall to the nearest row: x 30 below the grid lies in the
        // left half of D, giving 3, and x 130 above it lies left of B's middle at 135, giving 1.
        QTest::newRow("below every row") << QPoint(30, 400) << -1 << 3;
        QTest::newRow("above every row") << QPoint(130, -20) << -1 << 1;
    }

    void gridPlacesCellsAndDrops()
    {
        QFETCH(QPoint, pos);
        Shelf shelf;
        shelf.fill(QStringLiteral("ABCDE"));
        FileGridView *grid = shelf.controller.collectionView();
        // An inset of 20 plus three 60 pixel cells 85 apart fits in 270.
        QCOMPARE(grid->width(), 270);
        QCOMPARE(grid->columnCount(), 3);
        QCOMPARE(grid->cellRect(0), QRect(20, 5, 60, 60));
        QCOMPARE(grid->cellRect(2), QRect(190, 5, 60, 60));
        QCOMPARE(grid->cellRect(4), QRect(105, 70, 60, 60));
        // Items get their positions only on layout, so layout is forced before their geometry is
        // compared.
        grid->layOutNow();
        QCOMPARE(grid->itemAt(4)->view()->geometry(), grid->cellRect(4));
        QTEST(grid->itemIndexAt(pos), "item");
        QTEST(grid->dropIndexAt(pos), "dropIndex");
    }

    void clicksSelect_data()
    {
        QTest::addColumn<QString>("clicks"); // cell letters; ^ holds Ctrl, + Shift
        QTest::addColumn<QList<int>>("selection");
        QTest::newRow("one") << "B" << QList<int>{1};
        QTest::newRow("another one") << "BD" << QList<int>{3};
        QTest::newRow("Ctrl adds") << "B^D" << QList<int>{1, 3};
        QTest::newRow("Ctrl takes away") << "B^D^B" << QList<int>{3};
        // Shift selects the range between the last click and the clicked cell, in either
        // direction.
        QTest::newRow("Shift extends from the last click") << "B+E" << QList<int>{1, 2, 3, 4};
        QTest::newRow("Shift back from there") << "D+A" << QList<int>{0, 1, 2, 3};
        // A click at (5, 5) falls in the left inset, outside every cell, and clears the selection
        // even after a Ctrl click has added to it.
        QTest::newRow("empty space clears") << "B^C_" << QList<int>{};
    }

    void clicksSelect()
    {
        QFETCH(QString, clicks);
        Shelf shelf;
        shelf.fill(QStringLiteral("ABCDE"));
        FileGridView *grid = shelf.controller.collectionView();
        // The view must be shown and exposed before mouse events reach the grid.
        shelf.controller.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shelf.controller.view()));
        grid->layOutNow();
        Qt::KeyboardModifiers modifiers;
        for (QChar c : clicks) {
            if (c == u'^' || c == u'+') {
                // A modifier applies to the next click only and is reset after it.
                modifiers = c == u'^' ? Qt::ControlModifier : Qt::ShiftModifier;
                continue;
            }
            // Letters index the cells from A as 0, and an underscore stands for empty space.
            const QPoint pos = c == u'_' ? QPoint(5, 5) : grid->cellRect(c.unicode() - 'A').center();
            const int index = grid->itemIndexAt(pos);
            QTest::mousePress(grid, Qt::LeftButton, modifiers, pos);
            // While the button is down the cell shows what the click will do.
            if (index >= 0 && !modifiers && !grid->itemAt(index)->isSelected())
                QCOMPARE(grid->itemAt(index)->highlightState(), FileContainerView::HighlightState::ForSelection);
            if (index >= 0 && (modifiers & Qt::ControlModifier) && grid->itemAt(index)->isSelected())
                QCOMPARE(grid->itemAt(index)->highlightState(), FileContainerView::HighlightState::ForDeselection);
            QTest::mouseRelease(grid, Qt::LeftButton, modifiers, pos);
            // After the release, no cell keeps a pending highlight.
            if (index >= 0)
                QCOMPARE(grid->itemAt(index)->highlightState(), FileContainerView::HighlightState::None);
            modifiers = {};
        }
        QTEST(grid->selectionIndexes(), "selection");
    }

    void openingFiles()
    {
        Shelf shelf;
        shelf.fill(QStringLiteral("AB"));
        Opener opener;
        // File URLs go to the Opener instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        QList<Alert> alerts;
        const Alerts::Presenter previous =
            Alerts::setPresenter([&alerts](const QString &title, const QString &message, AlertStyle) {
                alerts.append({title, message});
            });
        // The scope guard undoes both replacements even when a check fails and returns early, so
        // later tests get the previous handler and presenter back.
        const auto restore = qScopeGuard([&previous] {
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            Alerts::setPresenter(previous);
        });

        shelf.controller.itemDoubleClicked(0);
        QCOMPARE(opener.opened, QList<QUrl>{shelf.url(u'A')});
        QVERIFY(alerts.isEmpty());

        // Deleted on disk: it stays on the shelf, and opening it says why
        // nothing opens.
        QVERIFY(QFile::remove(shelf.path(u'B')));
        // A file gone from disk is not passed to the opener. Instead a single alert names it in
        // quotes together with its folder, and the file stays on the shelf.
        shelf.controller.itemDoubleClicked(1);
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).title, QStringLiteral("Error"));
        QVERIFY2(alerts.at(0).message.contains(u"\"B\"") && alerts.at(0).message.contains(shelf.dir.path()),
                 qPrintable(alerts.at(0).message));
        QCOMPARE(shelf.modelOrder(), QStringLiteral("AB"));
    }

    void itemBackgrounds_data()
    {
        using State = FileContainerView::HighlightState;
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<double>("alpha");
        // Alpha 0.2 marks a cell that is selected or about to be; a selected cell about to be
        // deselected gets 0, and a drop target gets 0.35.
        QTest::newRow("none") << State::None << false << 0.0;
        QTest::newRow("selected") << State::None << true << 0.2;
        QTest::newRow("for selection") << State::ForSelection << false << 0.2;
        QTest::newRow("for selection, selected") << State::ForSelection << true << 0.2;
        QTest::newRow("for deselection, selected") << State::ForDeselection << true << 0.0;
        QTest::newRow("drop target") << State::AsDropTarget << false << 0.35;
    }

    void itemBackgrounds()
    {
        QFETCH(FileContainerView::HighlightState, state);
        QFETCH(bool, selected);
        QFETCH(double, alpha);
        Shelf shelf;
        shelf.fill(QStringLiteral("A"));
        DropFileItem *item = shelf.controller.itemAt(0);
        // State set on the item is passed on to its view.
        item->setSelected(selected);
        item->setHighlightState(state);
        QCOMPARE(item->view()->highlightState(), state);
        QCOMPARE(item->view()->isSelected(), selected);
        // Both themes are checked after switching between them, so colours must follow a theme
        // change.
        for (auto theme : {ThemeFixture::Light, ThemeFixture::Dark}) {
            shelf.themes.select(theme);
            // An alpha of 0 means the clear colour rather than the active colour made fully
            // transparent.
            const Color expected =
                alpha > 0 ? shelf.themes.theme().activeColor().withAlpha(alpha) : Color::clearColor();
            QCOMPARE(item->view()->backgroundColor(), expected);
            QCOMPARE(item->textField()->palette().color(QPalette::WindowText),
                     shelf.themes.theme().controlColor().toQColor());
            QCOMPARE(shelf.controller.textField()->palette().color(QPalette::WindowText),
                     shelf.themes.theme().controlColor().toQColor());
        }
    }

    void accessibleNames()
    {
        Shelf shelf;
        shelf.fill(QStringLiteral("AB"));
        // The grid is exposed as a list named Shelf. Each cell is a list item named by its file
        // name and described by its full path, and it reports whether it is selected.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(shelf.controller.collectionView());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Shelf"));
        DropFileItem *item = shelf.controller.itemAt(1);
        item->setSelected(true);
        QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(item->view());
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::ListItem);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("B"));
        QCOMPARE(cell->text(QAccessible::Description), shelf.path(u'B'));
        QVERIFY(cell->state().selected);
        QCOMPARE(list->childCount(), 2);
        QCOMPARE(list->indexOfChild(cell), 1);
        // In shelf order after a move, not in the order the cells were made.
        shelf.controller.draggingSessionWillBegin({1});
        FileDragData data({});
        shelf.controller.acceptDrop(&data, 0);
        QCOMPARE(list->indexOfChild(cell), 0);
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("A"));
    }
};

// A full application is built because the tests create and show widgets.
QTEST_MAIN(TestDropController)
#include "tst_dropcontroller.moc"
