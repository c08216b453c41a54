/*
 * Widget tests drive the theme preferences pane the way a user would: clicking list rows, changing
 * colours through each well's dialog, toggling check boxes and answering the Save As, Delete and
 * file dialogs. Before each test, init gives a fresh settings file in a temporary directory, a
 * presenter that records alerts instead of showing them, and an observer that counts ThemeUpdate
 * notifications. start() then seeds two custom themes and builds the ThemeManager and the pane
 * over those settings. Assertions compare the pane's widgets, the list model's rows, the manager's
 * current theme and the values written to the settings store, and cleanup tears everything down in
 * reverse order.
 */
#include "PreferencesTestSupport.h"
#include "app/preferences/ColorWell.h"
#include "app/preferences/ThemeListModel.h"
#include "app/preferences/ThemeViewController.h"
#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ThemeManager.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using Well = ThemeViewController::Well;

namespace {

// A stored custom theme with vibrancy off, told apart by its tint.
QJsonObject customDictionary(const QString &id, const QString &name, double tintRed)
{
    Theme t;
    t.setId(id);
    t.setName(name);
    t.setAuthor(u"Mira"_s);
    t.setMaterial(material::Dark);
    t.setPanelColor(Color::fromRgb(0.2, 0.1, 0.3, 0.9));
    t.setLabelColor(Color::fromRgb(0.9, 0.9, 0.7));
    t.setTintColor(Color::fromRgb(tintRed, 0.5, 0.75, 0.4));
    // The dictionary has the shape the settings keep under keys::Themes, and
    // importOfADamagedFileChangesNothing writes it as a theme file.
    return t.dictionary();
}

// The title and message that the replacement presenter in init captures; the alert style is
// dropped.
struct RecordedAlert {
    QString title;
    QString message;
};

} // namespace

class TestThemePane final : public QObject
{
    Q_OBJECT

private:
    // Holds settings.json and any exported theme files; cleanup resets it last, so the files
    // outlive the store and pane that use them.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ThemeManager> m_store;
    std::unique_ptr<ThemeViewController> m_pane;
    // Passed as the owner of the ThemeUpdate observer; cleanup resets it first, before the pane
    // and store that post updates.
    std::unique_ptr<QObject> m_observer;
    // The presenter in place before init swapped in the recorder; cleanup puts it back.
    Alerts::Presenter m_previousPresenter;
    QList<RecordedAlert> m_alerts;
    // Counts ThemeUpdate notifications; start() zeroes it so building the pane is not counted.
    int m_updates = 0;

    ThemeViewController *pane() { return m_pane.get(); }
    ThemeListModel *model() { return m_pane->model(); }

    // Four built-ins, then "A" (id 100) and "B" (id 200): rows 1-4 and 6-7.
    void start(const QString &selected = QString())
    {
        // The custom themes are stored before the manager is built, so the manager loads them from
        // settings like any saved themes.
        m_settings->setValue(
            keys::Themes, QJsonArray{customDictionary(u"100"_s, u"A"_s, 0.1), customDictionary(u"200"_s, u"B"_s, 0.2)});
        // With no selection given, no SelectedTheme key is written and the manager picks its own
        // starting theme.
        if (!selected.isEmpty())
            m_settings->setValue(keys::SelectedTheme, selected);
        // The manager comes first because the pane is built over it and the same settings.
        m_store = std::make_unique<ThemeManager>(m_settings.get(), NotificationCenter::defaultCenter());
        m_pane =
            std::make_unique<ThemeViewController>(m_store.get(), m_settings.get(), NotificationCenter::defaultCenter());
        // A fixed size and a wait for exposure make row rectangles real and clicks land on them.
        m_pane->resize(760, 620);
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
        m_updates = 0;
    }

    void clickRow(int row)
    {
        QListView *view = m_pane->tableView();
        // An invalid rectangle means the row does not exist in the view, which fails the test here
        // instead of clicking nowhere.
        const QRect rect = view->visualRect(model()->index(row));
        QVERIFY(rect.isValid());
        view->scrollTo(model()->index(row));
        // The rectangle is taken again after scrollTo, because scrolling moves the row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model()->index(row)).center());
    }

    // A check box takes clicks on its box and its text only.
    static void toggle(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    // The accessible text carries the "*" marker that flags unsaved edits, e.g. "A*" after the
    // tint of A changes.
    QString rowName(int row) { return model()->index(row).data(Qt::AccessibleTextRole).toString(); }

    // Names of the list's items as assistive technology reads them.
    QStringList accessibleItems()
    {
        // The query can return null, so the loop guards on it, and children with roles other than
        // ListItem or Cell are skipped.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_pane->tableView());
        QStringList names;
        for (int i = 0; list && i < list->childCount(); ++i) {
            QAccessibleInterface *child = list->child(i);
            if (child && (child->role() == QAccessible::ListItem || child->role() == QAccessible::Cell))
                names << child->text(QAccessible::Name);
        }
        return names;
    }

    // Changes a colour as the user does, through the well's dialog.
    void pickColor(Well well, const QColor &color)
    {
        ColorWell *control = m_pane->colorWell(well);
        QVERIFY(control->isEnabled());
        // The dialog opens only on the first call, so several calls in a row act as one drag in an
        // open dialog; the caller must accept or reject it afterwards.
        if (!control->dialog())
            QTest::mouseClick(control, Qt::LeftButton);
        QVERIFY(control->dialog());
        // Setting the current colour stands in for the user moving the picker, and each change
        // reaches the theme at once.
        control->dialog()->setCurrentColor(color);
    }

    void answerSaveAs(const QString &name)
    {
        QDialog *dialog = m_pane->saveAsDialog();
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>(u"themeNameField"_s);
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), u"Theme Name"_s);
        // Typed as key clicks, so an empty name types nothing and leaves the field blank.
        QTest::keyClicks(field, name);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }

    void answerDelete(const QString &answer)
    {
        QMessageBox *dialog = m_pane->deleteDialog();
        QVERIFY(dialog);
        for (QAbstractButton *button : dialog->buttons()) {
            // Button texts may carry "&" mnemonic markers, so "&Delete" must compare equal to
            // "Delete".
            if (button->text().remove(u'&') == answer) {
                button->click();
                return;
            }
        }
        QFAIL("no such button");
    }

    void answerFileDialog(const QString &path)
    {
        QFileDialog *dialog = m_pane->fileDialog();
        QVERIFY(dialog);
        dialog->selectFile(path);
        // Accepting directly skips any native dialog, so the selected path is used as is.
        static_cast<QDialog *>(dialog)->accept();
        // The pane reports fileBusy while it reads or writes the file; waiting until it clears
        // means the file exists, or the import is done, before the caller checks.
        QTRY_VERIFY(!m_pane->fileBusy());
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(u"settings.json"_s));
        m_alerts.clear();
        // Alerts go into m_alerts instead of on screen, so tests can check their count, title and
        // text without a modal box blocking.
        m_previousPresenter = Alerts::setPresenter([this](const QString &title, const QString &message, AlertStyle) {
            m_alerts.append({title, message});
        });
        m_observer = std::make_unique<QObject>();
        NotificationCenter::defaultCenter()->addObserver(notifications::ThemeUpdate, m_observer.get(),
                                                         [this] { ++m_updates; });
    }

    void cleanup()
    {
        // Teardown runs in reverse dependency order: observer, then the pane over the store, then
        // the store over the settings, then the directory holding the settings file.
        m_observer.reset();
        m_pane.reset();
        m_store.reset();
        m_settings.reset();
        m_dir.reset();
        Alerts::setPresenter(m_previousPresenter);
    }

    void listsThemesInGroupsWithTheirNames()
    {
        start(u"200"_s);
        QCOMPARE(m_pane->tableView()->accessibleName(), u"Themes"_s);
        QCOMPARE(m_pane->toolbarItemLabel(), u"Theme"_s);
        QCOMPARE(accessibleItems(), (QStringList{u"Standard Themes"_s, u"Light"_s, u"Light Glass"_s, u"Dark"_s,
                                                 u"Dark Glass"_s, u"Custom Themes"_s, u"A"_s, u"B"_s}));
        // Rows 0 and 5 are the group titles and carry no flags, so they can be neither selected
        // nor enabled.
        for (int group : {0, 5})
            QCOMPARE(model()->flags(model()->index(group)), Qt::NoItemFlags);
        // Loading shows the stored selection without selecting it anew.
        QCOMPARE(m_pane->selectedRow(), 7);
        QCOMPARE(m_updates, 0);
        // A group title row is 20 pixels high and a theme row 40.
        QCOMPARE(m_pane->tableView()->visualRect(model()->index(0)).height(), 20);
        QCOMPARE(m_pane->tableView()->visualRect(model()->index(1)).height(), 40);

        QStringList buttons;
        for (QPushButton *button : m_pane->findChildren<QPushButton *>())
            buttons << button->accessibleName();
        for (const QString &name : {u"Browse themes"_s, u"Share theme"_s, u"Save"_s, u"Save as"_s, u"Reset"_s,
                                    u"Delete"_s, u"Export"_s, u"Import"_s})
            QVERIFY2(buttons.contains(name), qPrintable(name));
    }

    void choosingARowAppliesItsTheme()
    {
        start();
        // Row 3 is Dark; the manager's list has no group titles, so built-in row r is manager
        // index r - 1, here 2.
        clickRow(3);
        QCOMPARE(m_store->theme()->name(), u"Dark"_s);
        QCOMPARE(m_store->theme(), m_store->themes().at(2));
        // For a built-in, the stored selection is its id, which is its name.
        QCOMPARE(m_settings->read(keys::SelectedTheme), u"Dark"_s);
        QCOMPARE(m_updates, 1);
        // The Dark theme shows its material as "Ultra Dark" and its graph border style as
        // "Lighter".
        QCOMPARE(m_pane->materialButton()->currentText(), u"Ultra Dark"_s);
        QCOMPARE(m_pane->graphBorderStyleButton()->currentText(), u"Lighter"_s);
        QVERIFY(m_pane->vibrantLabelsButton()->isChecked());
        QCOMPARE(m_pane->colorWell(Well::Graph)->color(), Theme::dark().graphColor());

        // A group title cannot be chosen.
        clickRow(5);
        QCOMPARE(m_store->theme()->name(), u"Dark"_s);
        QCOMPARE(m_pane->selectedRow(), 3);
    }

    void buttonsFollowTheSelectedTheme_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("custom");
        // Row 2 is Light Glass, a built-in, and row 6 is A, a custom theme; only custom themes can
        // be deleted or saved over, Save As is always on, and Reset stays off until something is
        // edited.
        QTest::newRow("built-in") << 2 << false;
        QTest::newRow("custom") << 6 << true;
    }

    void buttonsFollowTheSelectedTheme()
    {
        QFETCH(int, row);
        QFETCH(bool, custom);
        start();
        clickRow(row);
        QCOMPARE(m_pane->removeButton()->isEnabled(), custom);
        QCOMPARE(m_pane->saveButton()->isEnabled(), custom);
        QVERIFY(m_pane->saveAsButton()->isEnabled());
        QVERIFY(!m_pane->resetButton()->isEnabled());
    }

    // A drag in the colour dialog: every step reaches the panel at once,
    // the list redraws the row once, a tenth of a second after the last.
    void editsRedrawTheRowOnceAfterTheLast()
    {
        start(u"100"_s);
        QSignalSpy redraws(model(), &QAbstractItemModel::dataChanged);
        for (int step = 0; step < 5; ++step)
            pickColor(Well::Tint, QColor(40 * step, 90, 200, 160));
        // The dialog may pass one step on as two (colour, then alpha).
        QVERIFY(m_updates >= 5);
        QCOMPARE(m_store->theme()->tintColor(), Color::fromQColor(QColor(160, 90, 200, 160)));
        // The row's redraw is deferred, so no dataChanged has arrived yet and the name still lacks
        // its marker.
        QCOMPARE(redraws.size(), 0);
        QCOMPARE(rowName(6), u"A"_s);

        QTRY_COMPARE(redraws.size(), 1);
        QCOMPARE(redraws.at(0).at(0).value<QModelIndex>().row(), 6);
        QCOMPARE(rowName(6), u"A*"_s);
        QVERIFY(m_pane->resetButton()->isEnabled());
        // Waiting three refresh delays shows that no second redraw follows the first.
        QTest::qWait(3 * ThemeViewController::kRowRefreshDelayMs);
        QCOMPARE(redraws.size(), 1);

        // Reset brings back the stored colours and clears the marker.
        m_pane->colorWell(Well::Tint)->dialog()->accept();
        // Accepting closes the dialog and keeps the edit, so the marker stays until Reset.
        QVERIFY(!m_pane->colorWell(Well::Tint)->dialog());
        QCOMPARE(rowName(6), u"A*"_s);
        m_pane->resetButton()->click();
        QCOMPARE(m_store->theme()->tintColor(), Color::fromRgb(0.1, 0.5, 0.75, 0.4));
        QCOMPARE(m_pane->colorWell(Well::Tint)->color(), Color::fromRgb(0.1, 0.5, 0.75, 0.4));
        QCOMPARE(rowName(6), u"A"_s);
        QVERIFY(!m_pane->resetButton()->isEnabled());
        QCOMPARE(m_pane->selectedRow(), 6);
        // Index 4 comes after the four built-ins, so A's stored object is the current theme again.
        QCOMPARE(m_store->theme(), m_store->themes().at(4));
    }

    void cancellingTheColourDialogRestoresTheColour()
    {
        start(u"100"_s);
        const Color before = m_store->theme()->graphColor();
        pickColor(Well::Graph, QColor(255, 0, 0));
        QVERIFY(!m_store->theme()->graphColor().isRGBEqual(before));
        // Rejecting puts back the colour from before the dialog opened, in both the theme and the
        // well.
        m_pane->colorWell(Well::Graph)->dialog()->reject();
        QCOMPARE(m_store->theme()->graphColor(), before);
        QCOMPARE(m_pane->colorWell(Well::Graph)->color(), before);
    }

    void vibrancyBoxGovernsThePanelAndLabelColours()
    {
        // A starts with vibrancy off, so the panel and label wells begin enabled.
        start(u"100"_s);
        const QList<Well> vibrancyWells{Well::Panel, Well::Label, Well::SecondaryLabel};
        for (Well well : vibrancyWells)
            QVERIFY(m_pane->colorWell(well)->isEnabled());
        pickColor(Well::Label, QColor(250, 200, 10));
        m_pane->colorWell(Well::Label)->dialog()->accept();

        // Turning vibrancy on replaces the stored label colours with the standard label colours,
        // disables the three wells and shows the panel as clear.
        toggle(m_pane->vibrantLabelsButton());
        const ThemePtr theme = m_store->theme();
        QVERIFY(theme->enableVibrancy());
        QCOMPARE(theme->storedLabelColor(), Color::labelColor());
        QCOMPARE(theme->storedSecondaryLabelColor(), Color::secondaryLabelColor());
        for (Well well : vibrancyWells)
            QVERIFY(!m_pane->colorWell(well)->isEnabled());
        QCOMPARE(m_pane->colorWell(Well::Panel)->color(), Color::clearColor());

        // Off again: the label colours stay as they are.
        toggle(m_pane->vibrantLabelsButton());
        QVERIFY(!theme->enableVibrancy());
        QCOMPARE(theme->storedLabelColor(), Color::labelColor());
        for (Well well : vibrancyWells)
            QVERIFY(m_pane->colorWell(well)->isEnabled());
        QCOMPARE(m_updates, 3);
    }

    // A screen reader's Toggle is the user's choice, as a click is.
    void toggleActionStoresBothCheckboxes()
    {
        start(u"100"_s);
        test::toggleAccessibly(m_pane->vibrantLabelsButton());
        QVERIFY(m_store->theme()->enableVibrancy());
        QVERIFY(!m_pane->colorWell(Well::Label)->isEnabled());

        // The address lookup starts checked, so one toggle turns it off, stores false and disables
        // the host field.
        QVERIFY(m_pane->ipLookupButton()->isChecked());
        test::toggleAccessibly(m_pane->ipLookupButton());
        QCOMPARE(m_settings->read(keys::IpLookupEnabled), false);
        QVERIFY(!m_pane->ipLookupHostField()->isEnabled());
    }

    void materialAndEdgesAreEditedAndSaved()
    {
        start(u"200"_s);
        QComboBox *material = m_pane->materialButton();
        // setCurrentIndex alone does not emit activated, which is the signal for a user's pick, so
        // it is emitted by hand.
        material->setCurrentIndex(material->findText(u"Medium Light"_s));
        Q_EMIT material->activated(material->currentIndex());
        QComboBox *edges = m_pane->graphBorderStyleButton();
        edges->setCurrentIndex(edges->findText(u"None"_s));
        Q_EMIT edges->activated(edges->currentIndex());
        QCOMPARE(m_store->theme()->material(), material::MediumLight);
        QCOMPARE(m_store->theme()->graphBorderStyle(), BorderStyle::none);
        // QTRY waits out the deferred row refresh before the marker shows on B.
        QTRY_COMPARE(rowName(7), u"B*"_s);

        // Save writes the edits into the stored theme, which clears the marker and turns Reset
        // off.
        m_pane->saveButton()->click();
        QCOMPARE(rowName(7), u"B"_s);
        QVERIFY(!m_pane->resetButton()->isEnabled());
        const QList<ThemePtr> stored = m_store->localThemes();
        // B is looked up by id among the stored themes to prove the save reached the store.
        const auto b = std::find_if(stored.begin(), stored.end(), [](const ThemePtr &t) { return t->id() == u"200"; });
        QVERIFY(b != stored.end());
        QCOMPARE((*b)->material(), material::MediumLight);
        QCOMPARE((*b)->graphBorderStyle(), BorderStyle::none);
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << u"Evening"_s;
        // Both the empty and the spaces-only name count as blank once trimmed.
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << u"   "_s;
    }

    void saveAs()
    {
        QFETCH(QString, name);
        start();
        // Row 1 is the built-in Light, edited before Save As.
        clickRow(1);
        pickColor(Well::Tint, QColor(200, 30, 30));
        m_pane->colorWell(Well::Tint)->dialog()->accept();
        const ThemePtr edited = m_store->theme();
        const int rows = model()->rowCount();
        m_updates = 0;

        m_pane->saveAsButton()->click();
        answerSaveAs(name);
        // A blank name raises a single Error alert and changes nothing: no row is added and the
        // edited built-in stays current with its id "Light".
        if (name.trimmed().isEmpty()) {
            QCOMPARE(m_alerts.size(), 1);
            QCOMPARE(m_alerts.at(0).title, u"Error"_s);
            QCOMPARE(m_alerts.at(0).message, u"Please enter a name for your theme."_s);
            QCOMPARE(model()->rowCount(), rows);
            QCOMPARE(m_store->theme(), edited);
            QCOMPARE(edited->id(), u"Light"_s);
            return;
        }
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(model()->rowCount(), rows + 1);
        // The new theme's row is appended at the end, so its index is the old row count.
        QCOMPARE(m_pane->selectedRow(), rows);
        QCOMPARE(rowName(rows), name);
        QCOMPARE(m_store->theme(), edited);
        QCOMPARE(m_settings->read(keys::SelectedTheme), edited->id());
        // The saved copy gets a numeric id of its own instead of the built-in's.
        QVERIFY(edited->id().toInt() >= 0 && edited->id() != u"Light"_s);
        // The built-in's row holds the unedited built-in again.
        QCOMPARE(*model()->themeForRow(1), Theme::light());
        QCOMPARE(rowName(1), u"Light"_s);
        QVERIFY(m_pane->removeButton()->isEnabled());
        QVERIFY(m_updates >= 1);
    }

    void deleteSelectsTheRowAbove_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("selectedAfter");
        // Deleting row 6 (A) moves the selection up past the group title at row 5 to Dark Glass;
        // deleting row 7 (B) moves it to A; cancelling keeps B.
        QTest::newRow("first custom theme") << 6 << u"Delete"_s << u"Dark Glass"_s;
        QTest::newRow("second custom theme") << 7 << u"Delete"_s << u"A"_s;
        QTest::newRow("cancelled") << 7 << u"Cancel"_s << u"B"_s;
    }

    void deleteSelectsTheRowAbove()
    {
        QFETCH(int, row);
        QFETCH(QString, answer);
        QFETCH(QString, selectedAfter);
        start();
        clickRow(row);
        const QString name = m_store->theme()->name();
        m_pane->removeButton()->click();
        QCOMPARE(m_pane->deleteDialog()->text(), u"Delete %1?"_s.arg(name));
        answerDelete(answer);

        const bool deleted = answer == u"Delete";
        // Eight rows before: two titles, four built-ins and two customs.
        QCOMPARE(model()->rowCount(), deleted ? 7 : 8);
        QCOMPARE(m_store->theme()->name(), selectedAfter);
        QCOMPARE(model()->themeForRow(m_pane->selectedRow()), m_store->theme());
        // Whatever ends up selected is also written as the stored selection.
        QCOMPARE(m_settings->read(keys::SelectedTheme), m_store->theme()->id());
        const QList<ThemePtr> stored = m_store->localThemes();
        QCOMPARE(std::any_of(stored.begin(), stored.end(), [&](const ThemePtr &t) { return t->name() == name; }),
                 !deleted);
    }

    void downloadedThemeAddsARow()
    {
        start(u"100"_s);
        auto theme = std::make_shared<Theme>(Theme::fromDictionary(customDictionary(u"5d86"_s, u"Fetched"_s, 0.6)));
        // Installing appends the theme as row 8 without changing the selection, which stays on A
        // at row 6.
        m_store->installTheme(theme);
        QCOMPARE(model()->rowCount(), 9);
        QCOMPARE(rowName(8), u"Fetched"_s);
        QCOMPARE(m_pane->selectedRow(), 6);
        QCOMPARE(m_store->theme()->name(), u"A"_s);
    }

    void exportThenImportGivesAnEqualTheme()
    {
        start(u"100"_s);
        const Theme original = *m_store->theme();
        const QString path = m_dir->filePath(u"A theme.json"_s);
        m_pane->exportButton()->click();
        answerFileDialog(path);
        QVERIFY(QFile::exists(path));
        QVERIFY(m_alerts.isEmpty());

        // Gone from the list, then back from the file.
        QVERIFY(m_store->deleteTheme(m_store->theme()));
        m_pane->importButton()->click();
        answerFileDialog(path);
        QVERIFY(m_alerts.isEmpty());
        const ThemePtr imported = m_store->themes().last();
        QCOMPARE(*imported, original);
        // The author is compared on its own besides the whole-theme comparison.
        QCOMPARE(imported->author(), original.author());
        QCOMPARE(m_store->theme(), imported);
        QCOMPARE(model()->themeForRow(m_pane->selectedRow()), imported);
        // The imported theme is current, selected in the list and matches what the store holds.
        QVERIFY(m_store->isSavedWithTheme(*imported));
    }

    void importOfADamagedFileChangesNothing()
    {
        start(u"100"_s);
        const QString path = m_dir->filePath(u"broken.json"_s);
        QJsonObject dictionary = customDictionary(u"300"_s, u"C"_s, 0.3);
        // One bad field makes the file damaged, and the alert names that field.
        dictionary.insert(u"graphColor"_s, u"not a colour"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(dictionary).toJson());
        file.close();
        const QJsonObject before = m_settings->toObject();

        m_pane->importButton()->click();
        answerFileDialog(path);
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).title, u"Error"_s);
        QVERIFY2(m_alerts.at(0).message.startsWith(
                     u"Unable to import theme: The theme in the file is damaged (graphColor"_s),
                 qPrintable(m_alerts.at(0).message));
        QCOMPARE(model()->rowCount(), 8);
        // Comparing the whole settings object shows the failed import wrote nothing.
        QCOMPARE(m_settings->toObject(), before);
    }

    void addressLookupSwitchAndService()
    {
        start();
        QCheckBox *lookup = m_pane->ipLookupButton();
        QLineEdit *host = m_pane->ipLookupHostField();
        QVERIFY(lookup->isChecked());
        QVERIFY(host->isEnabled());
        // The lookup starts on, and its host field is editable.
        QCOMPARE(lookup->accessibleName(), u"Look up the public address"_s);

        // Each toggle writes the new state at once, and turning it off disables the host field.
        toggle(lookup);
        QCOMPARE(m_settings->read(keys::IpLookupEnabled), false);
        QVERIFY(!host->isEnabled());
        toggle(lookup);
        QCOMPARE(m_settings->read(keys::IpLookupEnabled), true);

        host->setText(u"https://ip.example.org"_s);
        Q_EMIT host->editingFinished();
        QCOMPARE(m_settings->read(keys::IpLookupHost), u"https://ip.example.org"_s);
        QVERIFY(m_pane->ipLookupHostError()->isHidden());

        host->setText(u"ip example"_s);
        Q_EMIT host->editingFinished();
        // An unusable address leaves the previous stored value in place and shows the error label.
        QCOMPARE(m_settings->read(keys::IpLookupHost), u"https://ip.example.org"_s);
        QVERIFY(!m_pane->ipLookupHostError()->isHidden());

        host->clear();
        Q_EMIT host->editingFinished();
        // Clearing the field removes the key and hides the error.
        QVERIFY(!m_settings->contains(keys::IpLookupHost));
        QVERIFY(m_pane->ipLookupHostError()->isHidden());

        // Another program's edits of the file show while the pane is open.
        QVERIFY(m_settings->flush());
        // A second store over the same file stands for another program; flushing first puts this
        // store's values on disk before the other one writes.
        SettingsStore editor(m_settings->filePath());
        editor.setValue(keys::IpLookupEnabled, false);
        editor.setValue(keys::IpLookupHost, u"ftp://ip.example.org"_s);
        QVERIFY(editor.flush());
        // After reload the pane shows the file's values, including an address with an ftp scheme,
        // which is shown but flagged with the error label.
        m_settings->reload();
        QVERIFY(!lookup->isChecked());
        QVERIFY(!host->isEnabled());
        QCOMPARE(host->text(), u"ftp://ip.example.org"_s);
        QVERIFY(!m_pane->ipLookupHostError()->isHidden());
        editor.setValue(keys::IpLookupEnabled, true);
        // Removing the key in the file empties the field and hides the error.
        editor.remove(keys::IpLookupHost);
        QVERIFY(editor.flush());
        m_settings->reload();
        QVERIFY(lookup->isChecked());
        QVERIFY(host->text().isEmpty());
        QVERIFY(m_pane->ipLookupHostError()->isHidden());
    }
};

// Widgets need an application object, so the full test main is used here.
QTEST_MAIN(TestThemePane)
#include "tst_preferences_theme.moc"
