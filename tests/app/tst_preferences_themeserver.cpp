/*
 * Tests the theme server sheets of the Theme pane against a local fake server, recording every
 * alert instead of showing it. Each test gets a fresh temporary folder, settings file and fake
 * server from init(), seeds or scripts the server, and then calls start() to build the theme store
 * and pane. browse() opens the browser sheet and waits for its listing. The tests check the
 * browser's install path, its accessibility tree, its desktop picture and its failure handling,
 * and the upload sheet's author checks, busy state and failure handling. cleanup() tears down in
 * dependency order and puts back the previous alert presenter.
 */
#include "FakeThemeServer.h"

#include "app/preferences/ServerThemeList.h"
#include "app/preferences/ThemeBrowserController.h"
#include "app/preferences/ThemeListModel.h"
#include "app/preferences/ThemeUploadController.h"
#include "app/preferences/ThemeViewController.h"
#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ThemeManager.h"
#include "themes/ThemeServerClient.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// Builds a server record from the dark glass preset, giving it a name, a fixed author and a tint
// whose red part tells records apart. "_id" is removed, so the id later read back from the fake
// server's records is the one the server holds.
QJsonObject sharedTheme(const QString &name, double tintRed)
{
    Theme t = Theme::darkGlass();
    t.setName(name);
    t.setAuthor(u"Ines"_s);
    t.setTintColor(Color::fromRgb(tintRed, 0.3, 0.6, 0.4));
    QJsonObject d = t.dictionary();
    d.remove(u"_id"_s);
    return d;
}

// One kept node of the filtered accessibility tree: its role, its accessible name and its kept
// descendants.
struct Node {
    QAccessible::Role role;
    QString name;
    QList<Node> children;
};

// The accessible tree below an object, keeping only the roles that matter.
QList<Node> accessibleChildren(QAccessibleInterface *parent)
{
    QList<Node> nodes;
    // A null parent ends the loop at once and gives an empty list. Nodes of other roles are not
    // kept, but their kept descendants are lifted into this level. So list → row container →
    // ListItem "Ember" → PushButton "Download" comes out as one ListItem with one PushButton
    // child.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        if (!child)
            continue;
        const QAccessible::Role role = child->role();
        if (role == QAccessible::ListItem || role == QAccessible::PushButton)
            nodes.append({role, child->text(QAccessible::Name), accessibleChildren(child)});
        else
            nodes.append(accessibleChildren(child));
    }
    return nodes;
}

} // namespace

class TestThemeServerSheets final : public QObject
{
    Q_OBJECT

private:
    // The fixtures are owned by unique_ptrs so that init() and cleanup() can build and drop a
    // fresh set for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<FakeThemeServer> m_server;
    std::unique_ptr<ThemeManager> m_store;
    std::unique_ptr<ThemeViewController> m_pane;
    Alerts::Presenter m_previousPresenter;
    // Every alert raised while a test runs, stored as "title | message" by the presenter set in
    // init().
    QList<QString> m_alerts;

    ThemeBrowserController *browser() { return m_pane->browserController(); }
    ThemeUploadController *upload() { return m_pane->uploadController(); }

    // Kept apart from init() so a test can seed the fake server before the store and pane exist.
    // Credentials go to the store's server client before the pane is built on that store.
    void start()
    {
        m_store = std::make_unique<ThemeManager>(m_settings.get(), NotificationCenter::defaultCenter());
        m_store->server()->setCredentials({12345, u"testAuthKey"_s, u"testAuthSecret"_s, u"alice"_s, u"s3cret"_s});
        m_pane =
            std::make_unique<ThemeViewController>(m_store.get(), m_settings.get(), NotificationCenter::defaultCenter());
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    }

    // Opens the browser and waits for its listing.
    void browse()
    {
        m_pane->browseButton()->click();
        QVERIFY(browser()->isVisible());
        // The indicator hides once the listing request has ended, whether it succeeded or failed.
        QTRY_VERIFY(browser()->progressIndicator()->isHidden());
    }

    // Writes a 64×48 image of one colour into the temporary folder, as PNG by the file's
    // extension, so a desktop picture lookup can return its path.
    QImage picture(const QString &name, const QColor &color)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir->filePath(name);
        image.save(path);
        return image;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(u"settings.json"_s));
        m_server = std::make_unique<FakeThemeServer>();
        // Points the theme server URL at the fake server so no real network is used.
        m_settings->setValue(keys::ThemeServerURL, m_server->url().toString());
        m_alerts.clear();
        // setPresenter returns the presenter it replaces, which is kept so cleanup() can restore
        // it.
        m_previousPresenter = Alerts::setPresenter(
            [this](const QString &title, const QString &message, AlertStyle) { m_alerts << title + u" | " + message; });
    }

    void cleanup()
    {
        // The pane is given raw pointers to the store and settings, and the store to the settings,
        // so owners are released after their users. The folder goes last because the settings file
        // lives in it.
        m_pane.reset();
        m_store.reset();
        m_server.reset();
        m_settings.reset();
        m_dir.reset();
        Alerts::setPresenter(m_previousPresenter);
    }

    void browserListsAndInstallsServerThemes()
    {
        m_server->addRecord(sharedTheme(u"Ocean"_s, 0.1));
        m_server->addRecord(sharedTheme(u"Ember"_s, 0.8));
        start();
        browse();
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(browser()->tableView()->accessibleName(), u"Server themes"_s);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(browser()->tableView());
        QCOMPARE(list->role(), QAccessible::List);
        const QList<Node> items = accessibleChildren(list);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).role, QAccessible::ListItem);
        QCOMPARE(items.at(0).name, u"Ocean"_s);
        QCOMPARE(items.at(1).name, u"Ember"_s);
        QCOMPARE(items.at(1).children.size(), 1);
        QCOMPARE(items.at(1).children.at(0).role, QAccessible::PushButton);
        QCOMPARE(items.at(1).children.at(0).name, u"Download"_s);

        // Row count of the pane's own list before installing, so the new theme's row can be found
        // at index rows.
        const int rows = m_pane->model()->rowCount();
        QPushButton *download = browser()->buttonForRow(1);
        QVERIFY(download->isEnabled());
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(download->text(), u"Installed"_s);
        QVERIFY(!download->isEnabled());
        QVERIFY(download->property("installed").toBool());
        // Installed into the store and added to the Theme pane's list.
        const ThemePtr installed = m_store->themes().last();
        QCOMPARE(installed->name(), u"Ember"_s);
        QCOMPARE(installed->id(), m_server->records().at(1).toObject().value(u"_id"_s).toString());
        QVERIFY(m_store->isSavedWithTheme(*installed));
        QCOMPARE(m_pane->model()->rowCount(), rows + 1);
        QCOMPARE(m_pane->model()->themeForRow(rows), installed);
        // A second press cannot install it twice.
        download->click();
        QCOMPARE(m_pane->model()->rowCount(), rows + 1);

        // Shown again, the list draws the installed theme as installed.
        browser()->accept();
        browse();
        QCOMPARE(browser()->buttonForRow(0)->text(), u"Download"_s);
        QCOMPARE(browser()->buttonForRow(1)->text(), u"Installed"_s);
        QVERIFY(!browser()->buttonForRow(1)->isEnabled());
        // Each browse() fetches the listing again, so two openings give two GET requests.
        QCOMPARE(m_server->requestLines().count("GET /data/Theme.json"), 2);
    }

    void failedListingKeepsThePreviousList()
    {
        m_server->addRecord(sharedTheme(u"Ocean"_s, 0.1));
        start();
        browse();
        QCOMPARE(browser()->rowCount(), 1);
        browser()->accept();

        // The listing now answers with status 500 and an errors array. The first error goes into
        // the alert title, and the rows from the earlier listing must stay.
        m_server->script("/data/Theme.json",
                         FakeThemeServer::Scripted{500, R"({"errors":["Maintenance"]})", {}, 0, true, 0});
        browse();
        QCOMPARE(m_alerts,
                 QList<QString>{
                     u"Error while connecting to server: Maintenance | Invalid response while retrieving themes."_s});
        QCOMPARE(browser()->rowCount(), 1);
        QCOMPARE(browser()->buttonForRow(0)->text(), u"Download"_s);
    }

    void desktopPictureFollowsTheLookup()
    {
        start();
        // Without a lookup the list sits on a plain colour.
        browse();
        QVERIFY(browser()->image().isNull());
        browser()->accept();

        QString current = m_dir->filePath(u"red.png"_s);
        picture(u"red.png"_s, Qt::red);
        picture(u"blue.png"_s, Qt::blue);
        // The lambda captures current by reference, so assigning current later changes what the
        // browser's lookup returns without setting a new lookup.
        browser()->setDesktopPictureLookup([&current] { return current; });
        browse();
        QTRY_VERIFY(!browser()->image().isNull());
        QCOMPARE(browser()->wallpaperPath(), current);
        QCOMPARE(QColor(browser()->image().pixel(2, 2)), QColor(Qt::red));
        QVERIFY(browser()->isPictureTimerActive());

        // A new desktop picture shows within about a second.
        current = u"file://"_s + m_dir->filePath(u"blue.png"_s);
        QTRY_COMPARE_WITH_TIMEOUT(QColor(browser()->image().pixel(2, 2)), QColor(Qt::blue), 5000);
        QCOMPARE(browser()->wallpaperPath(), m_dir->filePath(u"blue.png"_s));

        browser()->accept();
        // Closing the sheet must stop the picture timer.
        QVERIFY(!browser()->isPictureTimerActive());
    }

    void uploadSheetUploadsUnderTheAuthorName()
    {
        start();
        // Saving as "Mine" makes that theme current. Its id before upload is kept so the
        // replacement by the server's id can be checked.
        QVERIFY(m_store->saveAsTheme(m_store->theme(), u"Mine"_s));
        const ThemePtr mine = m_store->theme();
        const QString localId = mine->id();

        m_pane->shareButton()->click();
        QVERIFY(upload()->isVisible());
        QCOMPARE(upload()->titleLabel()->text(), u"Upload Mine"_s);
        QCOMPARE(upload()->authorTextField()->text(), ThemeUploadController::loginName());

        // No author, no upload.
        upload()->authorTextField()->clear();
        QTest::mouseClick(upload()->uploadButton(), Qt::LeftButton);
        QCOMPARE(m_alerts, QList<QString>{u"Error | Please enter an author name."_s});
        // No request may reach the server when the author field is empty.
        QVERIFY(m_server->requests().isEmpty());

        QTest::mouseClick(upload()->anonymousButton(), Qt::LeftButton);
        QCOMPARE(upload()->authorTextField()->text(), u"Anonymous"_s);
        QTest::mouseClick(upload()->uploadButton(), Qt::LeftButton);
        QVERIFY(upload()->isUploading());
        QVERIFY(!upload()->uploadButton()->isEnabled());
        QVERIFY(!upload()->cancelButton()->isEnabled());
        QVERIFY(!upload()->anonymousButton()->isEnabled());
        QVERIFY(!upload()->progressIndicator()->isHidden());
        // reject() is what Escape calls; while uploading it must leave the sheet open.
        upload()->reject(); // Escape does not close it while the upload is on its way
        QVERIFY(upload()->isVisible());

        QTRY_VERIFY(!upload()->isVisible());
        QVERIFY(!upload()->isUploading());
        QCOMPARE(m_alerts.last(), u"Success | Your theme was uploaded!"_s);
        QCOMPARE(m_server->records().at(0).toObject().value(u"author"_s).toString(), u"Anonymous"_s);
        QCOMPARE(mine->id(), m_server->records().at(0).toObject().value(u"_id"_s).toString());
        // After a successful upload the theme takes the id of the server record, replacing its
        // local one.
        QVERIFY(mine->id() != localId);
    }

    void failedUploadKeepsTheSheetOpen()
    {
        start();
        QVERIFY(m_store->saveAsTheme(m_store->theme(), u"Mine"_s));
        // The upload is answered with 422 and a nested "base" error list. The alert title carries
        // that error and the message carries the status code.
        m_server->script(
            "/data/Theme.json",
            FakeThemeServer::Scripted{422, R"({"errors":{"base":["Forbidden. Need user."]}})", {}, 0, true, 0});
        m_pane->shareButton()->click();
        QTest::mouseClick(upload()->uploadButton(), Qt::LeftButton);
        QTRY_VERIFY(!upload()->isUploading());
        QVERIFY(upload()->isVisible());
        // After a failed upload all three buttons must be usable again, so the user can retry or
        // cancel.
        for (QPushButton *button : {upload()->uploadButton(), upload()->cancelButton(), upload()->anonymousButton()})
            QVERIFY(button->isEnabled());
        QVERIFY(upload()->progressIndicator()->isHidden());
        QCOMPARE(m_alerts,
                 QList<QString>{u"Error while connecting to server: Forbidden. Need user. | Invalid response: 422"_s});
        QTest::mouseClick(upload()->cancelButton(), Qt::LeftButton);
        QVERIFY(!upload()->isVisible());
    }
};

QTEST_MAIN(TestThemeServerSheets)
#include "tst_preferences_themeserver.moc"
