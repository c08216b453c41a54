/*
 * Exercises the display preferences pane against a fake panel: the side and the animation
 * duration, the choice of screen, the position fields, help and accessible names. init gives each
 * test a fresh PreferencesFixture, and create() builds the pane afterwards, so a test can store
 * values first. cleanup destroys the pane, then the fixture, then shrinks the offscreen platform
 * back to one screen. Changes that move the panel are checked in two steps: the immediate hide,
 * then, through QTRY_*, the delayed windowLocationUpdate and show that FakePanel records. Screens
 * are plugged and unplugged at run time through the offscreen platform's configuration resources.
 */
#include "PreferencesTestSupport.h"

#include "app/preferences/DisplayViewController.h"
#include "app/preferences/HelpButton.h"
#include "app/preferences/PositionFields.h"
#include "app/preferences/ScaledSlider.h"
#include "core/SettingsKeys.h"
#include "platform/ScreenIdentity.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <qpa/qplatformnativeinterface.h>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace Qt::StringLiterals;

namespace {

// The offscreen platform changes its screens at run time through its
// "setConfiguration" resource, announcing them like a real plug or unplug.
void setOffscreenScreens(const QStringList &extraNames)
{
    // The offscreen platform reaches its configuration functions through the native interface, not
    // through public API.
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    using Getter = QJsonObject (*)(QPlatformNativeInterface *);
    using Setter = void (*)(const QJsonObject &, QPlatformNativeInterface *);
    // Both resources come back as untyped pointers and are cast to the function types the
    // offscreen platform uses for them; either may be null on another platform.
    auto get = reinterpret_cast<Getter>(native->nativeResourceForIntegration("configuration"));
    auto set = reinterpret_cast<Setter>(native->nativeResourceForIntegration("setConfiguration"));
    QVERIFY2(get && set, "the offscreen platform cannot change its screens");

    // The current configuration is read first, so only its screen list is replaced and every other
    // entry stays.
    QJsonObject configuration = get(native);
    // The platform's own first screen, then 800-pixel screens to its right.
    QJsonArray screens{configuration.value(u"screens"_s).toArray().first()};
    // Extra screens are placed side by side: {"B", "C"} puts B at x=800 and C at x=1600, and an
    // empty list leaves the platform's first screen alone, which is how cleanup restores a single
    // screen.
    int x = 800;
    for (const QString &name : extraNames) {
        screens.append(QJsonObject{{u"name"_s, name}, {u"x"_s, x}, {u"y"_s, 0}, {u"width"_s, 800}, {u"height"_s, 600}});
        x += 800;
    }
    configuration.insert(u"screens"_s, screens);
    set(configuration, native);
}

// Linear search by platform name; nullptr when no screen has that name, as after an unplug.
QScreen *screenNamed(const QString &name)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// The settings hold the screen's id as a JSON number, so it is converted to double to compare with
// what the store reads back.
double idOf(const QScreen *screen)
{
    return double(ScreenIdentity::displayID(screen));
}

} // namespace

class TestDisplayPane final : public QObject
{
    Q_OBJECT

    std::unique_ptr<PreferencesFixture> m_fixture;
    // The pane is built from the fixture's settings store; cleanup resets it before the fixture.
    std::unique_ptr<DisplayViewController> m_pane;

    SettingsStore *settings() const { return m_fixture->settings.get(); }
    FakePanel &panel() const { return m_fixture->panel; }

    // Called after any stored values are written, so the pane reads them when it is constructed;
    // setPanel hands it the app's controller, which is the fixture's FakePanel.
    void create()
    {
        m_pane = std::make_unique<DisplayViewController>(settings());
        m_pane->setPanel(m_fixture->app->panelController());
    }

    // The popup's item texts in index order, for comparison with a list of screen names.
    QStringList popupItems(const QComboBox *popup) const
    {
        QStringList items;
        for (int i = 0; i < popup->count(); ++i)
            items << popup->itemText(i);
        return items;
    }

private Q_SLOTS:
    // A new fixture per test means a new temporary settings file and config folder.
    void init() { m_fixture = std::make_unique<PreferencesFixture>(); }

    void cleanup()
    {
        m_pane.reset();
        m_fixture.reset();
        // Removing the extra screens here keeps a plugged screen from one test out of the next;
        // the check confirms only the platform's own screen is left.
        setOffscreenScreens({});
        QCOMPARE(QGuiApplication::screens().size(), 1);
    }

    void showsTheStoredSideAndDuration_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("duration");

        // Empty settings give the defaults: the left side and 0.2 seconds.
        QTest::newRow("first start") << QJsonObject{} << u"Left"_s << u"0.2s"_s;
        QTest::newRow("right, slow") << QJsonObject{{u"location"_s, u"right"_s}, {u"animationDuration"_s, 0.5}}
                                     << u"Right"_s << u"0.5s"_s;
        // A whole second is shown with one decimal: a stored 1 reads "1.0s".
        QTest::newRow("whole second") << QJsonObject{{u"location"_s, u"left"_s}, {u"animationDuration"_s, 1}}
                                      << u"Left"_s << u"1.0s"_s;
        // Comparisons are exact: "Right" is not a stored side.
        QTest::newRow("capitalised side") << QJsonObject{{u"location"_s, u"Right"_s}} << u"Left"_s << u"0.2s"_s;
        // Values of the wrong JSON type are ignored for display, so the defaults appear.
        QTest::newRow("wrong types") << QJsonObject{{u"location"_s, 3}, {u"animationDuration"_s, u"slow"_s}}
                                     << u"Left"_s << u"0.2s"_s;
        // Beyond the ten seconds the settings allow: the default.
        QTest::newRow("too long") << QJsonObject{{u"animationDuration"_s, 30}} << u"Left"_s << u"0.2s"_s;
        // Allowed, but beyond the slider: it stops at its end.
        QTest::newRow("longer than the slider") << QJsonObject{{u"animationDuration"_s, 5}} << u"Left"_s << u"1.0s"_s;
        // A stored 0 shows as 0.05s, the slider's lowest position, while the checks below require
        // the stored 0 to stay as it is.
        QTest::newRow("zero") << QJsonObject{{u"animationDuration"_s, 0}} << u"Left"_s << u"0.05s"_s;
    }

    void showsTheStoredSideAndDuration()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QString, side);
        QFETCH(QString, duration);
        // Keys are written through the store one by one before create(), so the pane sees them as
        // already stored.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            settings()->setValue(QLatin1StringView(it.key().toLatin1()), it.value());
        create();

        // The popup shows the side by its capitalised name, and the label shows the duration in
        // seconds with an "s" suffix.
        QCOMPARE(m_pane->locationButton()->currentText(), side);
        QCOMPARE(m_pane->animationDurationLabel()->text(), duration);
        // Stored values are shown, never rewritten; missing ones get their
        // defaults.
        QCOMPARE(settings()->value(keys::Location),
                 stored.value(u"location"_s).isUndefined() ? QJsonValue(u"left"_s) : stored.value(u"location"_s));
        // A missing key reads back as its default, 0.2, without the pane having written it.
        QCOMPARE(settings()->value(keys::AnimationDuration), stored.value(u"animationDuration"_s).isUndefined()
                                                                 ? QJsonValue(0.2)
                                                                 : stored.value(u"animationDuration"_s));
        // Displaying values must not move, hide or show the panel.
        QVERIFY(panel().calls.isEmpty());
    }

    // The settings file edited while the pane is open: it shows the new
    // values and moves nothing.
    void followsEditedSettings()
    {
        create();
        // The pane already exists when these are written, so the checks need it to follow the
        // store's changes.
        settings()->setValue(keys::Location, u"right"_s);
        settings()->setValue(keys::AnimationDuration, 0.5);
        QCOMPARE(m_pane->locationButton()->currentText(), u"Right"_s);
        QCOMPARE(m_pane->animationDurationLabel()->text(), u"0.5s"_s);
        QVERIFY(panel().calls.isEmpty());
    }

    void choosingRightMovesThePanelThere()
    {
        create();
        // Key_Down moves the popup to its next item, Right, as a user choice would.
        QTest::keyClick(m_pane->locationButton(), Qt::Key_Down);
        QCOMPARE(m_pane->locationButton()->currentText(), u"Right"_s);

        // The panel slides out first; the side changes once it is gone.
        QCOMPARE(panel().calls, QStringList{u"hide"_s});
        // Right after the hide the side is still stored as left: it is written only once the panel
        // has gone.
        QCOMPARE(settings()->read(keys::Location), u"left"_s);

        // QTRY_COMPARE polls until the delayed steps arrive; their order is hide, then re-place,
        // then show.
        QTRY_COMPARE(panel().calls, (QStringList{u"hide"_s, u"windowLocationUpdate"_s, u"show"_s}));
        QCOMPARE(settings()->read(keys::Location), u"right"_s);
        // Right is not the default side, so the reset button is enabled.
        QVERIFY(m_pane->resetButton()->isEnabled());
    }

    void durationChangeReplacesThePanel()
    {
        create();
        // The slider counts hundredths of a second: a value of 30 becomes 0.3 seconds in the
        // store, the label and the panel.
        m_pane->animationSlider()->setValue(30);

        QCOMPARE(settings()->read(keys::AnimationDuration), 0.3);
        QCOMPARE(m_pane->animationDurationLabel()->text(), u"0.3s"_s);
        QCOMPARE(panel().duration, 0.3);
        // The new duration reaches the panel before the hide, so both are recorded in that order.
        QCOMPARE(panel().calls, (QStringList{u"setAnimationDuration 0.3"_s, u"hide"_s}));
        // No second change until the panel is back.
        QVERIFY(!m_pane->animationSlider()->isEnabled());

        // The slider is enabled again only after the delayed show.
        QTRY_VERIFY(m_pane->animationSlider()->isEnabled());
        QCOMPARE(panel().calls,
                 (QStringList{u"setAnimationDuration 0.3"_s, u"hide"_s, u"windowLocationUpdate"_s, u"show"_s}));
        // A duration change re-places the panel without touching the stored side.
        QCOMPARE(settings()->read(keys::Location), u"left"_s);
    }

    void resetRestoresLeftAndTheDefaultDuration()
    {
        settings()->setValue(keys::Location, u"right"_s);
        settings()->setValue(keys::AnimationDuration, 0.7);
        // A stored screen id, checked at the end, is not reset.
        settings()->setValue(keys::Screen, 12345);
        create();
        QCOMPARE(m_pane->locationButton()->currentText(), u"Right"_s);

        QTest::mouseClick(m_pane->resetButton(), Qt::LeftButton);
        // The button stays disabled while the panel is being re-placed.
        QVERIFY(!m_pane->resetButton()->isEnabled());
        QCOMPARE(settings()->read(keys::AnimationDuration), 0.2);
        // doubleValue reads the slider in seconds, not in its integer steps.
        QCOMPARE(m_pane->animationSlider()->doubleValue(), 0.2);
        QCOMPARE(m_pane->animationDurationLabel()->text(), u"0.2s"_s);
        QCOMPARE(m_pane->locationButton()->currentText(), u"Left"_s);
        // As with a duration change, the new duration goes to the panel and the hide follows at
        // once, while the side is written later.
        QCOMPARE(panel().calls, (QStringList{u"setAnimationDuration 0.2"_s, u"hide"_s}));
        QCOMPARE(settings()->read(keys::Location), u"right"_s);

        // The button coming back enabled marks the end of the re-placing, after which the side
        // reads left.
        QTRY_VERIFY(m_pane->resetButton()->isEnabled());
        QCOMPARE(settings()->read(keys::Location), u"left"_s);
        QCOMPARE(panel().calls,
                 (QStringList{u"setAnimationDuration 0.2"_s, u"hide"_s, u"windowLocationUpdate"_s, u"show"_s}));
        // The screen is not part of the reset.
        QCOMPARE(settings()->read(keys::Screen), 12345.0);
    }

    void popupListsEveryScreenAndSelectsTheChosenOne()
    {
        // Three screens in all: the platform's own first screen, then B and C.
        setOffscreenScreens({u"B"_s, u"C"_s});
        settings()->setValue(keys::Screen, idOf(screenNamed(u"C"_s)));
        create();
        m_pane->show();

        // The pane lists screens in the same order as QGuiApplication::screens().
        QCOMPARE(m_pane->screens(), QGuiApplication::screens());
        QStringList names;
        for (QScreen *screen : m_pane->screens())
            names << ScreenIdentity::name(screen);
        // Each item is the screen's ScreenIdentity name, in list order.
        QCOMPARE(popupItems(m_pane->screenButton()), names);
        // Offscreen screens report no product name.
        QCOMPARE(m_pane->screenButton()->itemText(1), u"Unknown display"_s);
        // The selection follows the stored id, here C's, not the primary screen.
        QCOMPARE(m_pane->screens().at(m_pane->screenButton()->currentIndex()), screenNamed(u"C"_s));
        QCOMPARE(m_pane->selectedScreen(), screenNamed(u"C"_s));

        // A stored id that matches no screen means the primary screen.
        settings()->setValue(keys::Screen, 7);
        // selectedScreen reads the stored id again, so changing the setting alone changes the
        // answer.
        QCOMPARE(m_pane->selectedScreen(), QGuiApplication::primaryScreen());
    }

    void choosingAScreenStoresItAndReplacesThePanel()
    {
        setOffscreenScreens({u"B"_s});
        create();
        // setCurrentIndex does not emit activated(), which Qt emits only for user choices, so the
        // signal is emitted by hand to act as the user.
        m_pane->screenButton()->setCurrentIndex(1);
        Q_EMIT m_pane->screenButton()->activated(1);

        // Unlike a side change, the screen id is written at once, before the panel comes back.
        QCOMPARE(panel().calls, QStringList{u"hide"_s});
        QCOMPARE(settings()->read(keys::Screen), idOf(screenNamed(u"B"_s)));
        QTRY_COMPARE(panel().calls, (QStringList{u"hide"_s, u"windowLocationUpdate"_s, u"show"_s}));
    }

    void unpluggingThePanelsScreenMovesItClosedToTheFirst()
    {
        setOffscreenScreens({u"B"_s, u"C"_s});
        panel().screen = screenNamed(u"B"_s);
        // The panel sits on B and the store points at B.
        settings()->setValue(keys::Screen, idOf(panel().screen));
        create();

        // Unplugging B leaves the platform's first screen and C, so the popup shrinks to two
        // items.
        setOffscreenScreens({u"C"_s});
        QCOMPARE(m_pane->screenButton()->count(), 2);
        QCOMPARE(m_pane->screenButton()->currentIndex(), 0);
        // The store is moved to the first screen's id as soon as the unplug is seen.
        QCOMPARE(settings()->read(keys::Screen), idOf(QGuiApplication::screens().first()));
        QCOMPARE(panel().calls, QStringList{u"hide"_s});
        // Re-placed on the new screen, and left closed there.
        QTRY_COMPARE(panel().calls, (QStringList{u"hide"_s, u"windowLocationUpdate"_s}));
    }

    void unpluggingAnotherScreenLeavesThePanel()
    {
        setOffscreenScreens({u"B"_s, u"C"_s});
        panel().screen = screenNamed(u"C"_s);
        create();

        // B goes away, but the panel is on C, so nothing should change.
        setOffscreenScreens({u"C"_s});
        QCOMPARE(popupItems(m_pane->screenButton()).size(), 2);
        QCOMPARE(m_pane->screens().at(m_pane->screenButton()->currentIndex()), screenNamed(u"C"_s));
        // No screen was stored and none is written by the unplug.
        QVERIFY(!settings()->contains(keys::Screen));
        // Waiting past the replace delay shows that no delayed hide or re-place follows either.
        QTest::qWait(DisplayViewController::kReplaceDelayMs + 100);
        QVERIFY(panel().calls.isEmpty());

        // A screen plugged in is listed at once.
        setOffscreenScreens({u"C"_s, u"D"_s});
        // The popup is rebuilt with D added, and the selection stays on C.
        QCOMPARE(m_pane->screens(), QGuiApplication::screens());
        QCOMPARE(m_pane->screens().at(m_pane->screenButton()->currentIndex()), screenNamed(u"C"_s));
    }

    void helpOpensTheDocumentation()
    {
        create();
        // Desktop services now hand https links to the recordUrl slot, looked up by name, so no
        // browser opens.
        QDesktopServices::setUrlHandler(u"https"_s, this, "recordUrl");
        m_opened.clear();
        QTest::mouseClick(m_pane->helpButton(), Qt::LeftButton);
        // The handler is removed before checking, so a failure here does not leave it in place for
        // later tests.
        QDesktopServices::unsetUrlHandler(u"https"_s);
        // The click opens exactly one link, the documentation address.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(kDocumentationUrl)});
    }

    void positionFieldsStoreOnlyValidDegrees_data()
    {
        QTest::addColumn<bool>("latitude");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("stored"); // Undefined: nothing stored
        QTest::addColumn<bool>("error");
        QTest::newRow("latitude") << true << u"51.5"_s << QJsonValue(51.5) << false;
        // Spaces are trimmed and a decimal comma is read as a point: " -33,87 " stores -33.87.
        QTest::newRow("decimal comma") << true << u" -33,87 "_s << QJsonValue(-33.87) << false;
        // The bounds are inclusive: -90 is a valid latitude.
        QTest::newRow("south pole") << true << u"-90"_s << QJsonValue(-90) << false;
        // 90.5 is past the pole, so nothing is stored and the error shows.
        QTest::newRow("past the pole") << true << u"90.5"_s << QJsonValue(QJsonValue::Undefined) << true;
        // Longitudes stop at 180 degrees, so 180.01 is refused.
        QTest::newRow("longitude past the date line")
            << false << u"180.01"_s << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("longitude") << false << u"-179.99"_s << QJsonValue(-179.99) << false;
        QTest::newRow("words") << false << u"north"_s << QJsonValue(QJsonValue::Undefined) << true;
        // "nan" is refused although it can parse as a number.
        QTest::newRow("not a number") << true << u"nan"_s << QJsonValue(QJsonValue::Undefined) << true;
        // An empty field is no error; it removes the stored value.
        QTest::newRow("emptied") << true << u""_s << QJsonValue(QJsonValue::Undefined) << false;
    }

    void positionFieldsStoreOnlyValidDegrees()
    {
        QFETCH(bool, latitude);
        QFETCH(QString, text);
        QFETCH(QJsonValue, stored);
        QFETCH(bool, error);
        const QLatin1StringView key = latitude ? keys::Latitude.name : keys::Longitude.name;
        // Only the emptied row matches: its stored 10.0 has to disappear, which tells removal
        // apart from nothing being stored.
        if (stored.isUndefined() && !error)
            settings()->setValue(key, 10.0); // emptying the field removes it
        create();
        // The pane is shown so the error label can report itself visible; a widget in a hidden
        // window is never visible.
        m_pane->show();
        QLineEdit *field =
            latitude ? m_pane->positionFields()->latitudeField() : m_pane->positionFields()->longitudeField();
        field->setText(text);
        // setText alone does not emit editingFinished, so it is emitted by hand to commit the
        // field as leaving it would.
        Q_EMIT field->editingFinished();
        QCOMPARE(settings()->value(key), stored);
        // The error label is visible exactly for the refused rows.
        QCOMPARE(m_pane->positionFields()->errorLabel()->isVisible(), error);
    }

    void everyControlHasAnAccessibleName()
    {
        create();
        // Only the pane's direct children are checked, each of which needs a name a screen reader
        // can announce.
        const QList<QWidget *> controls = m_pane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QVERIFY(!controls.isEmpty());
        for (QWidget *control : controls)
            QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
    }

public Q_SLOTS:
    // A public slot, because desktop services calls it by name.
    void recordUrl(const QUrl &url) { m_opened << url; }

private:
    QList<QUrl> m_opened;
};

int main(int argc, char **argv)
{
    // The offscreen platform's GLX flavour would look for an X server.
    qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    // The variable must be in the environment before QApplication loads the platform plugin.
    QApplication app(argc, argv);
    TestDisplayPane test;
    // qExec runs each private slot, with init and cleanup around it, and _data rows once each.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences_display.moc"
