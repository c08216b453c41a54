/*
 * Exercises the general preferences pane, with parts of the about pane and the preferences window,
 * against a fake panel, tracker and shortcut binder. init builds a fixture with its own settings
 * file and config folder, store() writes raw JSON values, and create() builds the pane, by default
 * with a FakeBinder kept in m_binder, then hands it the fixture's panel controller. Tests drive
 * widgets, accessibility actions or the binder, then check the settings store, the tracker's and
 * panel's recorded calls, and the autostart entry read through a new StartAtLoginController.
 * cleanup destroys the pane before the fixture that holds its settings.
 */
#include "PreferencesTestSupport.h"

#include "app/preferences/AboutViewController.h"
#include "app/preferences/DisplayViewController.h"
#include "app/preferences/GeneralViewController.h"
#include "app/preferences/HelpButton.h"
#include "app/preferences/PreferencesWindowController.h"
#include "app/preferences/ScaledSlider.h"
#include "app/preferences/ShortcutRecorder.h"
#include "core/Alerts.h"
#include "core/SettingsKeys.h"
#include "platform/NullShortcutBinder.h"
#include "platform/StartAtLoginController.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <functional>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace Qt::StringLiterals;

namespace {

// Dimmed labels carry an opacity effect; a label without one counts as fully opaque, 1.0.
qreal opacityOf(const QLabel *label)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(label->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Receives what QDesktopServices::openUrl would hand to the browser.
class UrlRecorder final : public QObject
{
    Q_OBJECT

public:
    // Links in the order they were opened.
    QList<QUrl> opened;

public Q_SLOTS:
    // A slot, because desktop services calls it by name.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestGeneralPane final : public QObject
{
    Q_OBJECT

    std::unique_ptr<PreferencesFixture> m_fixture;
    std::unique_ptr<GeneralViewController> m_pane;
    // Points at the FakeBinder the pane owns; create() sets it only when it makes that binder
    // itself, and cleanup clears it with the pane.
    FakeBinder *m_binder = nullptr;

    SettingsStore *settings() const { return m_fixture->settings.get(); }
    FakePanel &panel() const { return m_fixture->panel; }
    FakeTracker &tracker() const { return m_fixture->panel.tracker; }
    // A new controller on each call, working in the fixture's config folder, so each read sees the
    // autostart entry as it is on disk.
    StartAtLoginController autostart() const { return StartAtLoginController(m_fixture->configRoot()); }

    // Writes each key as stored JSON, so tests can give wrong types or out-of-range values.
    void store(const QJsonObject &values)
    {
        for (auto it = values.begin(); it != values.end(); ++it)
            settings()->setValue(QLatin1StringView(it.key().toLatin1()), it.value());
    }

    // An empty binder argument means a FakeBinder the test can press and refuse through m_binder.
    void create(std::unique_ptr<GlobalShortcutBinder> binder = {})
    {
        if (!binder) {
            auto fake = std::make_unique<FakeBinder>();
            m_binder = fake.get();
            binder = std::move(fake);
        }
        m_pane = std::make_unique<GeneralViewController>(settings(), autostart(), std::move(binder));
        m_pane->setPanel(m_fixture->app->panelController());
    }

    // The five labels that dim when activation by the mouse is switched off.
    QList<QLabel *> activationLabels() const
    {
        return {m_pane->mouseSensLabel(), m_pane->sensitivityLabel(), m_pane->mouseActivationLabel(),
                m_pane->mouseHideSensLabel(), m_pane->mouseHideLabel()};
    }

private Q_SLOTS:
    // A new fixture per test means a new settings file and autostart folder.
    void init() { m_fixture = std::make_unique<PreferencesFixture>(); }

    void cleanup()
    {
        m_pane.reset();
        m_binder = nullptr;
        m_fixture.reset();
    }

    void slidersStoreTheirValueAndTellTheTracker()
    {
        create();
        // The sliders count thousandths: 500 becomes 0.5, shown as 50%, stored and passed to the
        // tracker.
        m_pane->mouseSensSlider()->setValue(500);
        QCOMPARE(m_pane->sensitivityLabel()->text(), u"50%"_s);
        QCOMPARE(settings()->read(keys::MouseShowSensitivity), 0.5);
        QCOMPARE(tracker().show, 0.5);
        // A change in show sensitivity does not ask the tracker to recompute its rectangle.
        QVERIFY(!tracker().calls.contains(u"updateTrackingRect"_s));

        // The keep-open rectangle depends on the hide sensitivity alone.
        m_pane->mouseHideSlider()->setValue(290);
        QCOMPARE(m_pane->mouseHideSensLabel()->text(), u"29%"_s);
        QCOMPARE(settings()->read(keys::MouseHideSensitivity), 0.29);
        QCOMPARE(tracker().hide, 0.29);
        QCOMPARE(tracker().calls, QStringList{u"updateTrackingRect"_s});
    }

    void activationCheckboxEnablesAndDims()
    {
        create();
        // Activation starts checked, its default, so the first click switches it off.
        QVERIFY(m_pane->enableMouseButton()->isChecked());
        QTest::mouseClick(m_pane->enableMouseButton(), Qt::LeftButton);

        QCOMPARE(settings()->read(keys::MouseActivation), false);
        // Unchecking stores false and stops tracking, once.
        QCOMPARE(tracker().calls, QStringList{u"disableTracking"_s});
        QVERIFY(!m_pane->enableMouseButton()->isChecked());
        QVERIFY(!m_pane->mouseSensSlider()->isEnabled());
        QVERIFY(!m_pane->mouseHideSlider()->isEnabled());
        QVERIFY(!m_pane->mouseActivationButton()->isEnabled());
        // Each activation label is dimmed to half opacity while the sliders and popup are
        // disabled.
        for (QLabel *label : activationLabels())
            QCOMPARE(opacityOf(label), 0.5);

        QTest::mouseClick(m_pane->enableMouseButton(), Qt::LeftButton);
        QCOMPARE(settings()->read(keys::MouseActivation), true);
        // The tracker's calls accumulate, so both switches appear in order.
        QCOMPARE(tracker().calls, (QStringList{u"disableTracking"_s, u"enableTracking"_s}));
        QVERIFY(m_pane->mouseSensSlider()->isEnabled());
        QVERIFY(m_pane->mouseHideSlider()->isEnabled());
        QVERIFY(m_pane->mouseActivationButton()->isEnabled());
        for (QLabel *label : activationLabels())
            QCOMPARE(opacityOf(label), 1.0);
    }

    void showsTheStoredSettings_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("showText");
        QTest::addColumn<QString>("hideText");

        // Empty settings give activation on, 25% to show and 80% to hide.
        QTest::newRow("defaults") << QJsonObject{} << true << u"25%"_s << u"80%"_s;
        // 0.999 reads 99%, not 100%: the percentage is cut, not rounded; 0 reads 0%.
        QTest::newRow("user values") << QJsonObject{{u"mouseActivation"_s, false},
                                                    {u"mouseShowSensitivity"_s, 0.999},
                                                    {u"mouseHideSensitivity"_s, 0}}
                                     << false << u"99%"_s << u"0%"_s;
        // Outside 0 to 1 or of the wrong type: the defaults, and the stored
        // values stay for the user to mend.
        QTest::newRow("beyond the range")
            << QJsonObject{{u"mouseShowSensitivity"_s, 7}, {u"mouseHideSensitivity"_s, -3}} << true << u"25%"_s
            << u"80%"_s;
        // Wrong JSON types fall back to the defaults just as out-of-range values do.
        QTest::newRow("wrong types") << QJsonObject{{u"mouseActivation"_s, u"no"_s},
                                                    {u"mouseShowSensitivity"_s, u"high"_s},
                                                    {u"mouseHideSensitivity"_s, QJsonObject{}}}
                                     << true << u"25%"_s << u"80%"_s;
    }

    void showsTheStoredSettings()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(bool, active);
        QFETCH(QString, showText);
        QFETCH(QString, hideText);
        store(stored);
        create();

        QCOMPARE(m_pane->enableMouseButton()->isChecked(), active);
        QCOMPARE(m_pane->mouseSensSlider()->isEnabled(), active);
        // The hide label follows the checkbox: half opacity when activation is off.
        QCOMPARE(opacityOf(m_pane->mouseHideLabel()), active ? 1.0 : 0.5);
        QCOMPARE(m_pane->sensitivityLabel()->text(), showText);
        QCOMPARE(m_pane->mouseHideSensLabel()->text(), hideText);
        // The activation popup reads "Screen side" in every row here.
        QCOMPARE(m_pane->mouseActivationButton()->currentText(), u"Screen side"_s);
        // Showing stored values writes nothing and tells the tracker nothing.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QCOMPARE(settings()->value(QLatin1StringView(it.key().toLatin1())), it.value());
        // The tracker keeps its starting -1, so it was never given a show sensitivity.
        QCOMPARE(tracker().show, -1.0);
        QVERIFY(tracker().calls.isEmpty());
    }

    void resetRestoresActivationButKeepsShortcutAndUpdates()
    {
        // Start at login off, with bootOverride stored, so create() keeps it off.
        autostart().setStartAtLogin(false);
        store({{u"mouseActivation"_s, false},
               {u"activationPoint"_s, u"Corner"_s},
               {u"mouseShowSensitivity"_s, 0.9},
               {u"mouseHideSensitivity"_s, 0.1},
               {u"bootOverride"_s, true},
               {u"GlobalShortcut"_s, u"Ctrl+Alt+K"_s},
               {u"SUEnableAutomaticChecks"_s, false}});
        create();
        QVERIFY(!m_pane->bootLaunchButton()->isChecked());

        // One click resets every activation setting and start at login together.
        QTest::mouseClick(m_pane->resetButton(), Qt::LeftButton);

        QCOMPARE(settings()->read(keys::MouseShowSensitivity), 0.25);
        QCOMPARE(settings()->read(keys::MouseHideSensitivity), 0.8);
        QCOMPARE(settings()->read(keys::MouseActivation), true);
        QCOMPARE(settings()->read(keys::ActivationPoint), u"Screen side"_s);
        QVERIFY(autostart().startAtLogin());
        // The shortcut, update checks and bootOverride are outside the reset and keep their stored
        // values.
        QCOMPARE(settings()->read(keys::GlobalShortcut), u"Ctrl+Alt+K"_s);
        QCOMPARE(settings()->read(keys::AutomaticChecks), false);
        QCOMPARE(settings()->read(keys::BootOverride), true);

        // Activation going from off to on gives one enableTracking; the new sensitivities reach
        // the tracker without an updateTrackingRect.
        QCOMPARE(tracker().calls, QStringList{u"enableTracking"_s});
        QCOMPARE(tracker().show, 0.25);
        QCOMPARE(tracker().hide, 0.8);
        QCOMPARE(m_pane->sensitivityLabel()->text(), u"25%"_s);
        QCOMPARE(m_pane->mouseHideSensLabel()->text(), u"80%"_s);
        QVERIFY(m_pane->enableMouseButton()->isChecked());
        QVERIFY(m_pane->mouseSensSlider()->isEnabled());
        QVERIFY(m_pane->bootLaunchButton()->isChecked());
        QVERIFY(!m_pane->autoUpdateButton()->isChecked());
    }

    void checkboxesAndPopupStoreTheirSettings()
    {
        // Corner is stored, and bootOverride is absent, so this counts as a first start.
        store({{u"activationPoint"_s, u"Corner"_s}});
        create();
        // Without "bootOverride" the first creation switched start at login on.
        QVERIFY(autostart().startAtLogin());
        QVERIFY(m_pane->bootLaunchButton()->isChecked());

        // Unchecking removes the autostart entry and stores bootOverride true, which keeps later
        // starts from switching it on again.
        QTest::mouseClick(m_pane->bootLaunchButton(), Qt::LeftButton);
        QVERIFY(!autostart().startAtLogin());
        QCOMPARE(settings()->read(keys::BootOverride), true);
        QVERIFY(!m_pane->bootLaunchButton()->isChecked());

        // Update checks start unchecked when nothing is stored.
        QVERIFY(!m_pane->autoUpdateButton()->isChecked());
        QTest::mouseClick(m_pane->autoUpdateButton(), Qt::LeftButton);
        QCOMPARE(settings()->read(keys::AutomaticChecks), true);
        QTest::mouseClick(m_pane->autoUpdateButton(), Qt::LeftButton);
        QCOMPARE(settings()->read(keys::AutomaticChecks), false);

        // The stored Corner is left alone until the popup is used.
        QCOMPARE(settings()->value(keys::ActivationPoint), QJsonValue(u"Corner"_s));
        // Choosing the first item, as the user would, writes "Screen side".
        Q_EMIT m_pane->mouseActivationButton()->activated(0);
        QCOMPARE(settings()->read(keys::ActivationPoint), u"Screen side"_s);
    }

    // Start at login is switched on by the first start only. The desktop's
    // own start-up settings edit the same entry; what they leave stays, and
    // reads as off.
    void startAtLoginIsSwitchedOnOnce_data()
    {
        QTest::addColumn<QByteArray>("desktopEntry"); // null: the desktop removed it
        QTest::addColumn<bool>("settingsLost");
        // A minimal autostart entry that each row extends, replaces or removes.
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Lumadeck\nExec=lumadeck\n";
        QTest::newRow("switched off the GNOME way") << entry + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("hidden") << entry + "Hidden=true\n" << false;
        QTest::newRow("removed") << QByteArray() << false;
        // The settings are gone, the desktop's choice is not.
        QTest::newRow("hidden, settings lost") << entry + "Hidden=true\n" << true;
    }

    void startAtLoginIsSwitchedOnOnce()
    {
        QFETCH(QByteArray, desktopEntry);
        QFETCH(bool, settingsLost);
        // The first creation switches start at login on and records bootOverride.
        create();
        QVERIFY(autostart().startAtLogin());
        QCOMPARE(settings()->read(keys::BootOverride), true);
        // The pane is destroyed before the entry is edited, so the next create() reads it afresh.
        m_pane.reset();

        const QString path = autostart().entryPath();
        // The pane's own entry is removed and the desktop's version written in its place, unless
        // the row is the removed case.
        QVERIFY(QFile::remove(path));
        if (!desktopEntry.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(desktopEntry);
        }
        if (settingsLost)
            settings()->remove(keys::BootOverride);

        create();
        // Each edited or missing entry reads as off, and the pane leaves it as it is.
        QVERIFY(!m_pane->bootLaunchButton()->isChecked());
        QVERIFY(!autostart().startAtLogin());
        QCOMPARE(QFile::exists(path), !desktopEntry.isNull());
        if (!desktopEntry.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The entry is unchanged byte for byte, extra keys included.
            QCOMPARE(file.readAll(), desktopEntry);
        }
        // In the lost-settings row this shows bootOverride was written again without switching
        // start at login on.
        QCOMPARE(settings()->read(keys::BootOverride), true);
    }

    // A screen reader flips a checkbox with the accessibility Toggle action,
    // which emits toggled() and not clicked(): every checkable control of
    // the preferences stores the change all the same.
    void toggleActionStoresEveryCheckbox()
    {
        // bootOverride and an existing entry keep create() from touching start at login, so the
        // toggles below are the only changes.
        store({{u"bootOverride"_s, true}, {u"SUEnableAutomaticChecks"_s, false}});
        autostart().setStartAtLogin(true);
        create();
        // The display and about panes are scanned as well, so a checkbox added there needs an
        // entry in the table.
        DisplayViewController display(settings());
        AboutViewController about;

        // What each checkbox changes, as text, so a new checkbox without an
        // entry here fails the test.
        const QHash<QString, std::function<QString()>> stored{
            {u"Show the panel when the mouse touches the screen edge"_s,
             [this]() -> QString {
                 // The flag and the tracker's calls are joined, so a toggle must change the store,
                 // the tracker, or both.
                 return QString::number(settings()->read(keys::MouseActivation)) + tracker().calls.join(u' ');
             }},
            {u"Start Lumadeck at login"_s, [this] { return QString::number(autostart().startAtLogin()); }},
            {u"Check for updates automatically"_s,
             [this] { return QString::number(settings()->read(keys::AutomaticChecks).value_or(false)); }},
        };
        // Counts the checkable buttons found, to compare with the table's size at the end.
        int checkboxes = 0;
        for (QWidget *pane :
             {static_cast<QWidget *>(m_pane.get()), static_cast<QWidget *>(&display), static_cast<QWidget *>(&about)}) {
            for (QAbstractButton *button : pane->findChildren<QAbstractButton *>()) {
                // Push buttons such as reset and help are not checkable and are skipped.
                if (!button->isCheckable())
                    continue;
                ++checkboxes;
                const QString name = button->accessibleName();
                // A checkable button whose accessible name is not in the table fails here with
                // that name.
                QVERIFY2(stored.contains(name), qPrintable(name));
                // Two flips check both directions and leave each checkbox where it started.
                for (int flip = 0; flip < 2; ++flip) {
                    const bool before = button->isChecked();
                    const QString was = stored[name]();
                    toggleAccessibly(button);
                    QCOMPARE(button->isChecked(), !before);
                    // Each toggle must change what the table reads, so a change shown but not
                    // stored fails.
                    QVERIFY2(stored[name]() != was, qPrintable(name));
                }
            }
        }
        // Together with the name check above, equal counts tie the table to the checkable buttons.
        QCOMPARE(checkboxes, stored.size());
        // Only the activation checkbox reaches the tracker: once off, once on.
        QCOMPARE(tracker().calls, (QStringList{u"disableTracking"_s, u"enableTracking"_s}));
    }

    // Showing a state the program set is not a change by the user: it
    // stores nothing and tells the tracker nothing.
    void shownStateIsNotAChange()
    {
        store({{u"bootOverride"_s, true}});
        autostart().setStartAtLogin(true);
        // Start at login is on and recorded, so create() changes nothing.
        create();
        const QString entryPath = autostart().entryPath();

        // Edited in the settings file: the pane follows at once.
        settings()->setValue(keys::MouseActivation, false);
        settings()->setValue(keys::AutomaticChecks, true);
        // The pane follows the store's changes at once: activation off disables its slider.
        QVERIFY(!m_pane->enableMouseButton()->isChecked());
        QVERIFY(!m_pane->mouseSensSlider()->isEnabled());
        QVERIFY(m_pane->autoUpdateButton()->isChecked());
        // Switched off elsewhere, the way GNOME's settings do it.
        {
            QFile entry(entryPath);
            QVERIFY(entry.open(QIODevice::Append));
            // Appending the GNOME key switches the entry off without removing it.
            entry.write("X-GNOME-Autostart-enabled=false\n");
        }
        // A snapshot of the entry after the desktop's edit, to prove updateUI leaves it alone.
        const QByteArray entryBefore = [&] {
            QFile entry(entryPath);
            return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
        }();
        const QJsonObject settingsBefore = settings()->toObject();
        // updateUI re-reads every setting into the controls; none of that may count as a change by
        // the user.
        m_pane->updateUI();

        QVERIFY(!m_pane->enableMouseButton()->isChecked());
        QVERIFY(m_pane->autoUpdateButton()->isChecked());
        QVERIFY(!m_pane->bootLaunchButton()->isChecked());
        // The checkbox went off without a disableTracking call.
        QVERIFY(tracker().calls.isEmpty());
        // Neither the settings nor the autostart entry are written by the refresh.
        QCOMPARE(settings()->toObject(), settingsBefore);
        QFile entry(entryPath);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), entryBefore);
    }

    void toggleActionOnTheToolbarSwitchesPanes()
    {
        // The window gets the three panes in order and shows them through a toolbar.
        PreferencesWindowController window(
            {new GeneralViewController(settings(), autostart(), std::make_unique<FakeBinder>()),
             new DisplayViewController(settings()), new AboutViewController},
            u"Preferences"_s);
        auto *toolbar = window.findChild<QToolBar *>();
        QVERIFY(toolbar);
        // The first pane is selected when the window opens.
        QCOMPARE(window.selectedViewController()->identifier(), u"general"_s);
        for (const QString &id : {u"display"_s, u"about"_s, u"general"_s}) {
            QAction *action = nullptr;
            // Actions are found by object name, which matches the pane's identifier.
            for (QAction *candidate : toolbar->actions()) {
                if (candidate->objectName() == id)
                    action = candidate;
            }
            QVERIFY(action);
            // The tool button behind the action is what a screen reader acts on.
            auto *button = qobject_cast<QAbstractButton *>(toolbar->widgetForAction(action));
            QVERIFY(button);
            // The Toggle action must switch panes and check the pane's action, just as a click
            // does.
            toggleAccessibly(button);
            QCOMPARE(window.selectedViewController()->identifier(), id);
            QVERIFY(action->isChecked());
        }
        // The mouse path still works.
        QAction *display = toolbar->actions().at(1);
        // Index 1 is the display pane's action, since the actions follow the panes' order; the
        // loop ended on general, so a click must switch.
        QTest::mouseClick(toolbar->widgetForAction(display), Qt::LeftButton);
        QCOMPARE(window.selectedViewController()->identifier(), u"display"_s);
    }

    void startAtLoginFailureIsReported()
    {
        // A file where the autostart folder should be: the entry cannot be
        // written, the user is told, and the checkbox shows the truth.
        QFile blocker(m_fixture->configRoot() + u"/autostart"_s);
        // The config folder must exist before the empty file can be created inside it.
        QVERIFY(QDir().mkpath(m_fixture->configRoot()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // bootOverride keeps create() from switching start at login on by itself, so the click is
        // the only attempt.
        store({{u"bootOverride"_s, true}});
        create();

        QStringList alerts;
        // setPresenter returns the presenter it replaces; alert titles are collected instead of
        // showing dialogs.
        const auto previous =
            Alerts::setPresenter([&](const QString &title, const QString &, AlertStyle) { alerts << title; });
        QTest::mouseClick(m_pane->bootLaunchButton(), Qt::LeftButton);
        // The previous presenter is restored before the checks, so a failure leaves no capture
        // behind.
        Alerts::setPresenter(previous);

        // One alert, titled Error, and the checkbox stays unchecked because the entry could not be
        // written.
        QCOMPARE(alerts, QStringList{u"Error"_s});
        QVERIFY(!m_pane->bootLaunchButton()->isChecked());
        QCOMPARE(settings()->read(keys::BootOverride), true);
    }

    void storedShortcutIsBoundAndTogglesThePanel()
    {
        store({{u"GlobalShortcut"_s, u"Ctrl+Alt+K"_s}});
        create();
        // The stored combination is bound and shown in the recorder when the pane is created.
        QCOMPARE(m_binder->shortcut(), QKeySequence(u"Ctrl+Alt+K"_s));
        QCOMPARE(m_pane->shortcutView()->keySequence(), QKeySequence(u"Ctrl+Alt+K"_s));

        // Right after start-up the panel is closed: the first press opens it.
        m_binder->press();
        // FakePanel records each animatePanel and updates isShown, so the presses alternate show
        // and hide.
        QCOMPARE(panel().calls, QStringList{u"show"_s});
        m_binder->press();
        QCOMPARE(panel().calls, (QStringList{u"show"_s, u"hide"_s}));
        m_binder->press();
        QCOMPARE(panel().calls, (QStringList{u"show"_s, u"hide"_s, u"show"_s}));
    }

    void recordingBindsAndStoresTheCombination()
    {
        create();
        // A recorded combination is stored as text, here "Ctrl+Shift+L", bound, and leaves no
        // status message.
        QTest::keyClick(m_pane->shortcutView(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(settings()->read(keys::GlobalShortcut), u"Ctrl+Shift+L"_s);
        QCOMPARE(m_binder->shortcut(), QKeySequence(u"Ctrl+Shift+L"_s));
        QVERIFY(m_pane->shortcutStatusLabel()->text().isEmpty());

        // A second combination replaces the first: one combination, not a
        // sequence.
        QTest::keyClick(m_pane->shortcutView(), Qt::Key_F5, Qt::MetaModifier);
        // The Super key is stored under Qt's name, Meta.
        QCOMPARE(settings()->read(keys::GlobalShortcut), u"Meta+F5"_s);
        QCOMPARE(m_pane->shortcutView()->keySequence(), QKeySequence(u"Meta+F5"_s));

        // Clearing the recorder removes the setting and empties the binding.
        m_pane->shortcutView()->clear();
        QVERIFY(!settings()->contains(keys::GlobalShortcut));
        QVERIFY(m_binder->shortcut().isEmpty());
    }

    void refusedCombinationKeepsThePreviousOne_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("message");
        // The binder refuses this one because the test adds it to FakeBinder::taken.
        QTest::newRow("held by another program") << int(Qt::Key_T) << int(Qt::ControlModifier | Qt::AltModifier)
                                                 << u"This shortcut is used by another program."_s;
        // A letter without Ctrl, Alt or Super is refused before any binding, as is Shift with a
        // letter.
        QTest::newRow("letter alone") << int(Qt::Key_K) << 0 << u"Use Ctrl, Alt or Super with this key."_s;
        QTest::newRow("shift and letter")
            << int(Qt::Key_K) << int(Qt::ShiftModifier) << u"Use Ctrl, Alt or Super with this key."_s;
    }

    void refusedCombinationKeepsThePreviousOne()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, message);
        store({{u"GlobalShortcut"_s, u"Ctrl+Shift+L"_s}});
        create();
        // The refused combination is added after create(), so the stored Ctrl+Shift+L was bound
        // normally at start.
        m_binder->taken << QKeySequence(u"Ctrl+Alt+T"_s);

        QTest::keyClick(m_pane->shortcutView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // The status label explains the refusal with the binder's error text or the recorder's own
        // message.
        QCOMPARE(m_pane->shortcutStatusLabel()->text(), message);
        QCOMPARE(settings()->read(keys::GlobalShortcut), u"Ctrl+Shift+L"_s);
        // In the taken row FakeBinder empties its binding on the failed bind, so this holds only
        // if the pane binds Ctrl+Shift+L again.
        QCOMPARE(m_binder->shortcut(), QKeySequence(u"Ctrl+Shift+L"_s));
        QCOMPARE(m_pane->shortcutView()->keySequence(), QKeySequence(u"Ctrl+Shift+L"_s));
    }

    void functionKeysNeedNoModifier()
    {
        // Function and media keys may stand alone; Space needs a modifier such as Alt, and Shift
        // does not count as one.
        QVERIFY(ShortcutRecorder::isFitForGlobalUse(QKeyCombination(Qt::Key_F9)));
        QVERIFY(ShortcutRecorder::isFitForGlobalUse(QKeyCombination(Qt::Key_MediaPlay)));
        QVERIFY(ShortcutRecorder::isFitForGlobalUse(QKeyCombination(Qt::AltModifier, Qt::Key_Space)));
        QVERIFY(!ShortcutRecorder::isFitForGlobalUse(QKeyCombination(Qt::Key_Space)));
        QVERIFY(!ShortcutRecorder::isFitForGlobalUse(QKeyCombination(Qt::ShiftModifier, Qt::Key_Escape)));
    }

    void unusableStoredShortcutIsKeptAndExplained_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("message");
        // Text that is not a key combination and a value that is not a string give the same
        // message.
        QTest::newRow("not a combination")
            << QJsonValue(u"Ctrl+Hyper+Banana"_s) << u"The stored shortcut could not be read. Record a new one."_s;
        QTest::newRow("not a string") << QJsonValue(42)
                                      << u"The stored shortcut could not be read. Record a new one."_s;
    }

    void unusableStoredShortcutIsKeptAndExplained()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, message);
        settings()->setValue(keys::GlobalShortcut, stored);
        create();
        QCOMPARE(m_pane->shortcutStatusLabel()->text(), message);
        // Nothing is bound, and the unreadable value is kept for the user to replace.
        QVERIFY(m_binder->shortcut().isEmpty());
        QCOMPARE(settings()->value(keys::GlobalShortcut), stored);
    }

    void desktopWithoutGlobalShortcutsSaysSo()
    {
        store({{u"GlobalShortcut"_s, u"Ctrl+Alt+K"_s}});
        // NullShortcutBinder stands for a desktop without global shortcuts; the status says so and
        // the stored combination is kept.
        create(std::make_unique<NullShortcutBinder>());
        QCOMPARE(m_pane->shortcutStatusLabel()->text(), u"Global shortcuts are not available on this desktop."_s);
        QCOMPARE(settings()->read(keys::GlobalShortcut), u"Ctrl+Alt+K"_s);
    }

    void worksWithoutAPanel()
    {
        // Before start-up has placed a panel, or in a build without one.
        m_fixture->app->setPanelController(nullptr);
        store({{u"GlobalShortcut"_s, u"Ctrl+Alt+K"_s}});
        create();
        // The press, slider, checkbox and reset would each reach the panel or its tracker if one
        // were set.
        m_binder->press();
        m_pane->mouseSensSlider()->setValue(100);
        QTest::mouseClick(m_pane->enableMouseButton(), Qt::LeftButton);
        QTest::mouseClick(m_pane->resetButton(), Qt::LeftButton);
        // Settings are still written with no panel present.
        QCOMPARE(settings()->read(keys::MouseShowSensitivity), 0.25);
        QVERIFY(panel().calls.isEmpty());
        // The fake panel was unhooked, so it and its tracker record nothing.
        QVERIFY(tracker().calls.isEmpty());
    }

    void helpOpensTheDocumentation()
    {
        create();
        UrlRecorder browser;
        // Desktop services now hand https links to the recorder's open slot instead of a browser.
        QDesktopServices::setUrlHandler(u"https"_s, &browser, "open");
        QTest::mouseClick(m_pane->helpButton(), Qt::LeftButton);
        // The handler is removed before checking, so a failure does not leave it in place.
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(kDocumentationUrl)});
    }

    void aboutShowsTheVersionAndChecksForUpdates()
    {
        AboutViewController about;
        // The about pane only requests the check; AppDelegate::checkUpdates answers it, here with
        // an alert.
        QObject::connect(&about, &AboutViewController::checkForUpdatesRequested, m_fixture->app.get(),
                         &AppDelegate::checkUpdates);
        about.show();
        // The label shows the version string the build defines as LUMADECK_VERSION.
        QCOMPARE(about.versionLabel()->text(), u"Version "_s + QStringLiteral(LUMADECK_VERSION));

        QStringList titles;
        // Alert titles are collected instead of shown, and the previous presenter is restored
        // right after the click.
        const auto previous =
            Alerts::setPresenter([&](const QString &title, const QString &, AlertStyle) { titles << title; });
        QTest::mouseClick(about.updateButton(), Qt::LeftButton);
        Alerts::setPresenter(previous);
        // One click gives one alert, titled "Check for updates".
        QCOMPARE(titles, QStringList{u"Check for updates"_s});
    }

    void everyControlHasAnAccessibleName()
    {
        create();
        AboutViewController about;
        // Both panes are checked: each direct child widget needs a name a screen reader can
        // announce.
        for (QWidget *pane : {static_cast<QWidget *>(m_pane.get()), static_cast<QWidget *>(&about)}) {
            const QList<QWidget *> controls = pane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            QVERIFY(!controls.isEmpty());
            for (QWidget *control : controls)
                QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
        }
    }
};

// The panes are widgets, so the test runs under a full QApplication.
QTEST_MAIN(TestGeneralPane)
#include "tst_preferences_general.moc"
