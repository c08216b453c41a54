/*
 * Tests ThemeManager against a new SettingsStore file in each test function. The manager is built
 * from that store and the default NotificationCenter, and each test checks four things: the
 * working theme list, the selection, what is written back under the themes and selected-theme
 * keys, and which notifications and alerts appear. initTestCase sends every alert and every
 * notification post into lists, and init empties them, so each test sees only what its own calls
 * produced. The helpers build stored theme dictionaries, take snapshots that prove a failed
 * operation changed nothing, and script the random source that supplies new ids. cleanup drops the
 * shared manager and the process store instance before the store object is destroyed.
 */
#include "ThemeTestSupport.h"

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ColorArchive.h"
#include "themes/ThemeManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// A stored custom theme: its id, its name and a tint that tells it apart.
QJsonObject customDictionary(const QString &id, const QString &name, double tintRed = 0.25)
{
    // Building through a Theme makes the dictionary carry every field as the manager writes it.
    // Only the id, the name and the red tint channel vary between calls; the graph border style
    // and the other tint channels are the same every time.
    Theme t;
    t.setId(id);
    t.setName(name);
    t.setTintColor(Color::fromRgb(tintRed, 0.5, 0.75, 0.4));
    t.setGraphBorderStyle(BorderStyle::darker);
    return t.dictionary();
}

// Serialises the themes in list order, so comparing the result with storedThemes checks both the
// contents and the order of what was written.
QJsonArray dictionaries(const QList<ThemePtr> &themes)
{
    QJsonArray list;
    for (const ThemePtr &t : themes)
        list.append(t->dictionary());
    return list;
}

// Names in list order; tests compare whole lists, so order and duplicates both count.
QStringList names(const QList<ThemePtr> &themes)
{
    QStringList result;
    for (const ThemePtr &t : themes)
        result << t->name();
    return result;
}

// The order matters: index 0 is selected at first start, index 2 is "Dark" and index 3 is "Dark
// Glass" in the selection tests.
const QStringList kBuiltInNames{u"Light"_s, u"Light Glass"_s, u"Dark"_s, u"Dark Glass"_s};

// One call the Alerts presenter received, appended in arrival order by the presenter installed in
// initTestCase.
struct RecordedAlert {
    QString title;
    QString message;
    AlertStyle style;
};

// Everything a failing operation must leave as it was: the working list (the
// objects and their contents), the selection and the whole settings store.
struct Snapshot {
    // Raw pointers, so equality checks identity: a failing operation must not swap in another
    // object, even an equal copy.
    QList<Theme *> objects;
    // Serialised at snapshot time, so an in-place edit to one of the same objects still makes two
    // snapshots differ.
    QJsonArray contents;
    Theme *selected = nullptr;
    QJsonObject store;

    // Reads the manager and the store separately, so a change to either one shows up in the
    // comparison.
    static Snapshot of(const ThemeManager &m, const SettingsStore &store)
    {
        Snapshot s;
        for (const ThemePtr &t : m.themes())
            s.objects << t.get();
        s.contents = dictionaries(m.themes());
        s.selected = m.theme().get();
        s.store = store.toObject();
        return s;
    }
    // The defaulted equality compares the objects, the contents, the selected pointer and the
    // store object, in that order.
    bool operator==(const Snapshot &) const = default;
};

} // namespace

class TestThemeManager final : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole test case. Each init names a fresh numbered settings file inside
    // it, and asideCopies filters by that file's name, so a test sees only its own set-aside
    // copies.
    QTemporaryDir m_dir;
    // Incremented before use, so the first settings file is defaults-1.json.
    int m_fileCounter = 0;
    // Replaced in init and reset in cleanup, after the shared manager and the process instance
    // stop pointing at it.
    std::unique_ptr<SettingsStore> m_store;
    // The presenter that was in place before initTestCase, put back in cleanupTestCase.
    Alerts::Presenter m_previousPresenter;
    QList<RecordedAlert> m_alerts;
    QStringList m_posts;
    QMetaObject::Connection m_postsConnection;

    // Each call builds a new manager that reads the store at construction, so calling start again
    // on the same store acts as the next program start.
    std::unique_ptr<ThemeManager> start()
    {
        return std::make_unique<ThemeManager>(m_store.get(), NotificationCenter::defaultCenter());
    }

    // Overwrites the raw value, so tests can store shapes that are not lists at all.
    void storeThemes(const QJsonValue &value) { m_store->setValue(keys::Themes, value); }

    // The copies of unreadable stored themes beside this test's settings
    // file, oldest first.
    QStringList asideCopies() const
    {
        // Matches files named after the settings file plus ".corrupt-themes-" and any suffix,
        // listed in name order.
        const QFileInfo settings(m_store->filePath());
        return settings.dir().entryList({settings.fileName() + u".corrupt-themes-*"_s}, QDir::Files, QDir::Name);
    }
    QJsonValue asideValue(const QString &copy) const
    {
        // A missing or unreadable copy yields Undefined, which equals no stored value, so the
        // comparison that uses it fails.
        QFile f(QFileInfo(m_store->filePath()).dir().filePath(copy));
        if (!f.open(QIODevice::ReadOnly))
            return QJsonValue(QJsonValue::Undefined);
        // The copy may hold a bare string, number or null. Wrapping it in brackets turns any JSON
        // value into a one-element array that QJsonDocument can parse.
        return QJsonDocument::fromJson("[" + f.readAll() + "]").array().first();
    }
    // An absent key reads as an empty array.
    QJsonArray storedThemes() const { return m_store->read(keys::Themes).value_or(QJsonArray()); }

    // A start-up with three custom themes after the built-ins: "A" (id 100),
    // "B" (id 200) and "C" (id 300).
    std::unique_ptr<ThemeManager> startWithCustoms()
    {
        // These land at working-list indices 4, 5 and 6, after the four built-ins; the different
        // tints keep the three unequal.
        storeThemes(QJsonArray{customDictionary(u"100"_s, u"A"_s, 0.1), customDictionary(u"200"_s, u"B"_s, 0.2),
                               customDictionary(u"300"_s, u"C"_s, 0.3)});
        auto m = start();
        // Drops anything start-up posted, so later comparisons cover only the calls under test.
        m_posts.clear();
        return m;
    }

    // Random source that answers the given values in turn and records the
    // bounds it was asked for.
    struct ScriptedRandom {
        QList<quint32> values;
        QList<quint32> bounds;
    };
    // The shared pointer lets the test still read the recorded bounds after the manager holds its
    // copy of the lambda. Once the scripted values run out, every further call answers 0.
    static ThemeManager::RandomSource scripted(const std::shared_ptr<ScriptedRandom> &script)
    {
        return [script](quint32 bound) {
            script->bounds << bound;
            return script->values.isEmpty() ? 0u : script->values.takeFirst();
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Keeps the old presenter so cleanupTestCase can put it back.
        m_previousPresenter =
            Alerts::setPresenter([this](const QString &title, const QString &message, AlertStyle style) {
                m_alerts << RecordedAlert{title, message, style};
            });
        // The default center is process-wide, so this one connection records every post from every
        // test; init clears the list.
        m_postsConnection = connect(NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
                                    [this](const QString &name) { m_posts << name; });
    }

    void cleanupTestCase()
    {
        disconnect(m_postsConnection);
        Alerts::setPresenter(m_previousPresenter);
    }

    void init()
    {
        // A new file for each test; setInstance makes it the process store that
        // ThemeManager::shared reads in sharedInstanceUsesTheProcessStore.
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(u"defaults-%1.json"_s.arg(++m_fileCounter)));
        SettingsStore::setInstance(m_store.get());
        m_alerts.clear();
        m_posts.clear();
    }

    void cleanup()
    {
        // Cleared first because the shared manager may hold the store instance that is reset next.
        ThemeManager::setShared(nullptr);
        SettingsStore::setInstance(nullptr);
        m_store.reset();
    }

    void firstStart()
    {
        // With nothing stored, the list is exactly the four built-ins, the first is selected, and
        // the list is written back but no selection is.
        auto m = start();
        QCOMPARE(names(m->themes()), kBuiltInNames);
        for (qsizetype i = 0; i < m->themes().size(); ++i) {
            QCOMPARE(*m->themes().at(i), Theme::builtInThemes().at(i));
            QVERIFY(m->themes().at(i)->version()); // the built-in objects, not loaded copies
        }
        QCOMPARE(m->theme(), m->themes().first());
        QCOMPARE(storedThemes(), dictionaries(m->themes()));
        QVERIFY(!m_store->contains(keys::SelectedTheme));
        QCOMPARE(m_posts, QStringList());
        QCOMPARE(m_alerts.size(), 0);
    }

    void startUp_data()
    {
        // Data for startUp: what is stored under the themes key, the stored selection, and the
        // expected names and selected name.
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QJsonValue>("selected"); // undefined: not stored
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addColumn<QString>("expectedSelected");

        // Keeps Dark's id but changes its tint and name. The expected names show "Dark" and no
        // extra entry, so a stored entry with a built-in id is replaced by the fresh built-in.
        QJsonObject editedDark = Theme::dark().dictionary();
        editedDark.insert(u"tintColor"_s, colorarchive::jsonString(Color::fromRgb(1.0, 0.0, 0.0)));
        editedDark.insert(u"name"_s, u"My Dark"_s);
        QTest::newRow("stored built-in replaced by the fresh one")
            << QJsonValue(QJsonArray{editedDark, customDictionary(u"100"_s, u"A"_s)}) << QJsonValue(u"Dark"_s)
            << (kBuiltInNames + QStringList{u"A"_s}) << u"Dark"_s;
        // The selection holds an id: "200" resolves to B.
        QTest::newRow("selected custom theme")
            << QJsonValue(QJsonArray{customDictionary(u"100"_s, u"A"_s), customDictionary(u"200"_s, u"B"_s)})
            << QJsonValue(u"200"_s) << (kBuiltInNames + QStringList{u"A"_s, u"B"_s}) << u"B"_s;
        // An unknown id falls back to index 0, "Light".
        QTest::newRow("selected id no longer exists")
            << QJsonValue(QJsonArray{customDictionary(u"100"_s, u"A"_s)}) << QJsonValue(u"555"_s)
            << (kBuiltInNames + QStringList{u"A"_s}) << u"Light"_s;
        // The number 100 is not the string "100", so A is not chosen and the fallback applies.
        QTest::newRow("selected id of the wrong type")
            << QJsonValue(QJsonArray{customDictionary(u"100"_s, u"A"_s)}) << QJsonValue(100)
            << (kBuiltInNames + QStringList{u"A"_s}) << u"Light"_s;
        // An entry with no id still loads. Its id then matches the stored empty-string selection,
        // which chooses it.
        QTest::newRow("theme without id")
            << QJsonValue(QJsonArray{QJsonObject{{u"name"_s, u"Nameless"_s}}}) << QJsonValue(QString())
            << (kBuiltInNames + QStringList{u"Nameless"_s}) << u"Nameless"_s;
    }

    void startUp()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QJsonValue, selected);
        QFETCH(QStringList, expectedNames);
        QFETCH(QString, expectedSelected);

        storeThemes(stored);
        // An undefined column leaves the selection key absent.
        if (!selected.isUndefined())
            m_store->setValue(keys::SelectedTheme, selected);

        auto m = start();
        QCOMPARE(names(m->themes()), expectedNames);
        // Whatever was stored, the first kStandardThemesCount entries equal the fresh built-ins.
        for (qsizetype i = 0; i < ThemeManager::kStandardThemesCount; ++i)
            QCOMPARE(*m->themes().at(i), Theme::builtInThemes().at(i));
        QCOMPARE(m->theme()->name(), expectedSelected);
        QVERIFY(m->themes().contains(m->theme())); // the object itself, not a copy

        // Start-up writes back the list it ended with, including any built-ins it replaced.
        QCOMPARE(storedThemes(), dictionaries(m->themes()));
        // Start-up never rewrites the selection, even after a fallback: "555" stays stored.
        QCOMPARE(m_store->value(keys::SelectedTheme), selected); // not written
        QCOMPARE(m_posts, QStringList());
    }

    // Two stored themes with one id are both the user's: the later one gets
    // an id of its own, and both are written back, at this start and the
    // next.
    void storedThemesWithOneIdAreAllKept()
    {
        storeThemes(
            QJsonArray{customDictionary(u"100"_s, u"first"_s, 0.1), customDictionary(u"100"_s, u"second"_s, 0.2),
                       customDictionary(u"200"_s, u"other"_s, 0.3), customDictionary(u"200"_s, u"again"_s, 0.4)});
        m_store->setValue(keys::SelectedTheme, u"100"_s);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^Stored theme \"second\" has the id \"100\" of an earlier theme; "
                                                u"it now has the id \"[0-9]+\"$"_s));
        // The second duplicate is matched by prefix only; its new id is checked below through the
        // set of distinct ids.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Stored theme \"again\" has the id \"200\""_s));

        auto m = start();
        const QStringList expected = kBuiltInNames + QStringList{u"first"_s, u"second"_s, u"other"_s, u"again"_s};
        QCOMPARE(names(m->themes()), expected);
        QSet<QString> ids;
        for (const ThemePtr &t : m->themes())
            ids.insert(t->id());
        QCOMPARE(ids.size(), m->themes().size());
        // The first theme holding each id keeps it; index 4 is "first" and index 6 is "other".
        QCOMPARE(m->themes().at(4)->id(), u"100"_s);
        QCOMPARE(m->themes().at(6)->id(), u"200"_s);
        // The stored selection "100" goes to the earlier holder of that id.
        QCOMPARE(m->theme()->name(), u"first"_s);
        QCOMPARE(storedThemes(), dictionaries(m->themes()));

        // Nothing to mend at the next start: the same themes, the same ids.
        QTest::failOnWarning(QRegularExpression(u"."_s));
        auto restarted = start();
        QCOMPARE(dictionaries(restarted->themes()), dictionaries(m->themes()));
    }

    // Start-up rewrites "themes"; whatever of the old value it could not
    // carry over is kept in a file beside the settings first, never in the
    // settings themselves.
    void malformedStoredThemes_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addColumn<bool>("keptAside");

        const QJsonObject a = customDictionary(u"100"_s, u"A"_s);
        QJsonObject badColour = customDictionary(u"200"_s, u"B"_s);
        // A colour field whose value is no readable colour archive, so only that entry's data is
        // lost.
        badColour.insert(u"knobColor"_s, u"!!not Base64!!"_s);

        // keptAside is true when start-up could not carry the whole old value over. A null value
        // or a clean list leaves nothing to keep.
        QTest::newRow("dictionary instead of list") << QJsonValue(a) << kBuiltInNames << true;
        QTest::newRow("string") << QJsonValue(u"themes"_s) << kBuiltInNames << true;
        QTest::newRow("entries that are not dictionaries")
            << QJsonValue(QJsonArray{1, u"x"_s, a, QJsonValue::Null, QJsonArray{}})
            << (kBuiltInNames + QStringList{u"A"_s}) << true;
        QTest::newRow("entry with an unreadable colour")
            << QJsonValue(QJsonArray{a, badColour}) << (kBuiltInNames + QStringList{u"A"_s, u"B"_s}) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << kBuiltInNames << false;
        QTest::newRow("clean list") << QJsonValue(QJsonArray{a}) << (kBuiltInNames + QStringList{u"A"_s}) << false;
    }

    void malformedStoredThemes()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QStringList, expectedNames);
        QFETCH(bool, keptAside);

        storeThemes(stored);
        // The warning must appear when something is kept aside; otherwise any "Stored themes"
        // warning fails the test.
        if (keptAside)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Stored themes could not all be read"_s));
        else
            QTest::failOnWarning(QRegularExpression(u"Stored themes"_s));

        auto m = start();
        QCOMPARE(names(m->themes()), expectedNames);
        QCOMPARE(storedThemes(), dictionaries(m->themes()));

        // Only the themes key remains afterwards: no selection and no set-aside copy is written
        // into the settings.
        QCOMPARE(QStringList(m_store->toObject().keys()), QStringList{u"themes"_s});
        const QStringList copies = asideCopies();
        QCOMPARE(copies.size(), keptAside ? 1 : 0);
        if (keptAside)
            QCOMPARE(asideValue(copies.first()), stored);
        QCOMPARE(m_alerts.size(), 0);
    }

    void setAsideCopiesAreTheLastThree()
    {
        // Copies an earlier version kept inside the settings move out too.
        const QJsonArray old{1, u"old"_s};
        // A set-aside value stored inside the settings under a corrupt-themes key.
        m_store->setValue("themes.corrupt-20240101-101010"_L1, old);
        // Four start-ups over unreadable lists, five values set aside in all with the one moved
        // out of the settings. Only "bad 1" to "bad 3" survive, so the two oldest are pruned.
        for (int i = 0; i < 4; ++i) {
            storeThemes(QJsonArray{u"bad %1"_s.arg(i)});
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Stored themes could not all be read"_s));
            // The manager is destroyed at the end of each iteration; only its start-up matters
            // here.
            auto m = start();
        }
        QVERIFY(!m_store->contains("themes.corrupt-20240101-101010"_L1));
        QList<QJsonValue> kept;
        for (const QString &copy : asideCopies())
            kept << asideValue(copy);
        QCOMPARE(kept, (QList<QJsonValue>{QJsonArray{u"bad 1"_s}, QJsonArray{u"bad 2"_s}, QJsonArray{u"bad 3"_s}}));
    }

    void selectingPostsThenStores()
    {
        auto m = start();
        QStringList storedAtPost;
        QObject context;
        // The observer runs during the post. It records the stored selection and checks the
        // in-memory selection, which pins the order: select, post, then store.
        NotificationCenter::defaultCenter()->addObserver(notifications::ThemeUpdate, &context, [&] {
            storedAtPost << m_store->read(keys::SelectedTheme).value_or(u"<none>"_s);
            QCOMPARE(m->theme(), m->themes().at(2)); // already selected when observers run
        });

        // Index 2 is Dark; the stored selection is its id, which for the built-ins is the name.
        QVERIFY(m->selectThemeWithIndex(2));
        QCOMPARE(m->theme(), m->themes().at(2));
        QCOMPARE(storedAtPost, QStringList{u"<none>"_s});
        QCOMPARE(m_store->read(keys::SelectedTheme), u"Dark"_s);
        QCOMPARE(m_posts, QStringList{u"themeUpdate"_s});
    }

    void selectOutOfRange_data()
    {
        QTest::addColumn<qsizetype>("index");
        QTest::newRow("negative") << qsizetype(-1);
        // Four is one past the last index when only the four built-ins are loaded.
        QTest::newRow("one past the end") << qsizetype(4);
        QTest::newRow("far out") << qsizetype(40);
    }

    void selectOutOfRange()
    {
        QFETCH(qsizetype, index);
        auto m = start();
        const Snapshot before = Snapshot::of(*m, *m_store);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^No theme at index"_s));
        QVERIFY(!m->selectThemeWithIndex(index));
        // Proves that the list, its contents, the selection and the store are all unchanged.
        QVERIFY(Snapshot::of(*m, *m_store) == before);
        QCOMPARE(m_posts, QStringList());
    }

    void resetRestoresStoredCopyInPlace()
    {
        auto m = startWithCustoms();
        // B, the middle custom theme.
        QVERIFY(m->selectThemeWithIndex(5)); // B
        const ThemePtr edited = m->theme();
        const Theme storedB = *edited;
        // Edits the working object in place, so it no longer equals its stored entry.
        edited->setTintColor(Color::fromRgb(1.0, 0.0, 0.0));
        edited->setEnableVibrancy(true);
        QVERIFY(!m->isSavedWithTheme(*edited));
        m_posts.clear();
        bool listHeldSelectionAtPost = false;
        QObject context;
        // Checks that the list slot already holds the new selection at the moment the update is
        // posted.
        NotificationCenter::defaultCenter()->addObserver(
            notifications::ThemeUpdate, &context, [&] { listHeldSelectionAtPost = m->themes().at(5) == m->theme(); });

        QVERIFY(m->reset());
        QVERIFY(listHeldSelectionAtPost);
        // Reset puts a new object loaded from the stored entry in the same slot; it does not
        // revert the edited one.
        QVERIFY(m->theme() != edited);
        QCOMPARE(*m->theme(), storedB);
        QCOMPARE(m->themes().at(5), m->theme());
        QCOMPARE(names(m->themes()), kBuiltInNames + QStringList({u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(m_posts, QStringList{u"themeUpdate"_s});
        // Reset writes B's id as the selection.
        QCOMPARE(m_store->read(keys::SelectedTheme), u"200"_s);
        QVERIFY(m->isSavedWithTheme(*m->theme()));
        QCOMPARE(m_alerts.size(), 0);
    }

    void saveAsOnEditedBuiltIn()
    {
        auto m = start();
        auto script = std::make_shared<ScriptedRandom>();
        // The only scripted value, so the new id is "4242" as long as it is free.
        script->values = {4242};
        m->setRandomSource(scripted(script));

        const ThemePtr light = m->theme();
        light->setGraphColor(Color::fromRgb(1.0, 0.0, 0.5));
        QVERIFY(m->isStandardWithTheme(*light)); // still equal to the entry it is

        // Save-as turns the edited built-in object itself into a new custom theme: appended,
        // selected, renamed and given a generated id.
        QVERIFY(m->saveAsTheme(light, u"Mine"_s));
        QCOMPARE(m->themes().size(), 5);
        QCOMPARE(m->themes().last(), light);
        QCOMPARE(m->theme(), light);
        QCOMPARE(light->id(), u"4242"_s);
        QCOMPARE(light->name(), u"Mine"_s);

        // The built-in's position holds an unedited copy.
        QVERIFY(m->themes().first() != light);
        QCOMPARE(*m->themes().first(), Theme::light());
        QVERIFY(m->isStandardWithTheme(*m->themes().first()));
        QVERIFY(!m->isStandardWithTheme(*light));

        const QJsonArray stored = storedThemes();
        QCOMPARE(stored.size(), 5);
        QCOMPARE(stored.at(0).toObject(), Theme::light().dictionary());
        QCOMPARE(stored.at(4).toObject(), light->dictionary());
        QVERIFY(m->isSavedWithTheme(*light));
        // Save-as posts nothing and shows no alert.
        QCOMPARE(m_posts, QStringList());
        QCOMPARE(m_alerts.size(), 0);
    }

    void saveWithTheme_data()
    {
        // A non-empty value is set as the theme's new id, and the old id is passed so the manager
        // can find the stored entry.
        QTest::addColumn<QString>("serverId"); // empty: the id is unchanged
        QTest::newRow("own id") << QString();
        QTest::newRow("old id after an upload") << u"5f3a9c"_s;
    }

    void saveWithTheme()
    {
        QFETCH(QString, serverId);
        auto m = startWithCustoms();
        const QList<ThemePtr> before = m->themes();
        const ThemePtr b = m->themes().at(5);
        const QString oldId = b->id();
        // An in-place edit to the working object, which makes B unsaved.
        b->setKnobColor(Color::fromRgb(0.1, 0.9, 0.1));
        QVERIFY(!m->isSavedWithTheme(*b));

        std::optional<QString> oldIdArgument;
        if (!serverId.isEmpty()) {
            b->setId(serverId);
            oldIdArgument = oldId;
        }
        QVERIFY(m->saveWithTheme(b, oldIdArgument));

        const QJsonArray stored = storedThemes();
        // Four built-ins plus three customs; saving replaces an entry and adds none.
        QCOMPARE(stored.size(), 7);
        QCOMPARE(stored.at(5).toObject(), b->dictionary()); // in place of its old entry
        QCOMPARE(stored.at(4).toObject(), m->themes().at(4)->dictionary());
        QCOMPARE(stored.at(6).toObject(), m->themes().at(6)->dictionary());
        QVERIFY(m->isSavedWithTheme(*b));
        QCOMPARE(m->themes(), before); // the working list already held the edit
        QCOMPARE(m_alerts.size(), 0);
    }

    void deleteTheme_data()
    {
        QTest::addColumn<bool>("unsavedEdits");
        QTest::newRow("saved") << false;
        QTest::newRow("with unsaved edits") << true;
    }

    // Deleting removes the theme from the working list. The stored entry goes only when it equals
    // the theme, which an unsaved edit prevents.
    void deleteTheme()
    {
        QFETCH(bool, unsavedEdits);
        auto m = startWithCustoms();
        QVERIFY(m->selectThemeWithIndex(5)); // B
        const ThemePtr b = m->theme();
        if (unsavedEdits)
            b->setActiveColor(Color::fromRgb(0.3, 0.3, 0.0));
        m_posts.clear();

        QVERIFY(m->deleteTheme(b));
        QCOMPARE(names(m->themes()), kBuiltInNames + QStringList({u"A"_s, u"C"_s}));
        QCOMPARE(m->theme(), b); // the editor picks the next selection
        // Delete posts nothing.
        QCOMPARE(m_posts, QStringList());
        QCOMPARE(m_alerts.size(), 0);

        // A theme with unsaved edits equals no stored entry, so its stored
        // entry stays and the theme comes back (unedited) at the next start.
        const QStringList storedIds = [&] {
            QStringList ids;
            for (const QJsonValue &v : storedThemes())
                ids << v.toObject().value(u"_id"_s).toString();
            return ids;
        }();
        QCOMPARE(storedIds.contains(u"200"_s), unsavedEdits);
        auto restarted = start();
        QCOMPARE(names(restarted->themes()).contains(u"B"_s), unsavedEdits);
    }

    void installTheme()
    {
        auto m = startWithCustoms();
        // An id in the shape the server returns, plus an author field that must survive into the
        // stored entry.
        QJsonObject fromServer = customDictionary(u"5f3a9c0e"_s, u"Shared"_s);
        fromServer.insert(u"author"_s, u"A. User"_s);
        const ThemePtr shared = std::make_shared<Theme>(Theme::fromDictionary(fromServer));

        // Installing appends the object itself, stores it, posts themeDownload and leaves the
        // selection on Light.
        m->installTheme(shared);
        // Seven themes before the install, plus the one installed.
        QCOMPARE(m->themes().size(), 8);
        QCOMPARE(m->themes().last(), shared);
        const QJsonArray stored = storedThemes();
        QCOMPARE(stored.size(), 8);
        // The stored entry equals the server dictionary, author included.
        QCOMPARE(stored.last().toObject(), fromServer);
        QCOMPARE(m_posts, QStringList{u"themeDownload"_s});
        QCOMPARE(m->theme()->name(), u"Light"_s);
    }

    void installingAnIdAlreadyHere()
    {
        auto m = startWithCustoms();
        // The same theme again: nothing to add.
        const ThemePtr again = std::make_shared<Theme>(*m->themes().at(5));
        QVERIFY(!m->installTheme(again));
        QCOMPARE(m->themes().size(), 7);
        QCOMPARE(storedThemes().size(), 7);

        // Another theme with a taken id: both stay, the new one under an id
        // of its own.
        const ThemePtr other =
            std::make_shared<Theme>(Theme::fromDictionary(customDictionary(u"200"_s, u"Downloaded"_s, 0.9)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Installed theme \"Downloaded\" has the id \"200\""_s));
        QVERIFY(m->installTheme(other));
        QCOMPARE(names(m->themes()), kBuiltInNames + QStringList({u"A"_s, u"B"_s, u"C"_s, u"Downloaded"_s}));
        QCOMPARE(m->themes().at(5)->id(), u"200"_s);
        QVERIFY(other->id() != u"200"_s);
        QCOMPARE(storedThemes(), dictionaries(m->themes()));
        // Only the second install posted; the refused one did not.
        QCOMPARE(m_posts, QStringList{u"themeDownload"_s});
    }

    void generateIDSkipsTakenIds()
    {
        auto m = startWithCustoms();
        auto script = std::make_shared<ScriptedRandom>();
        // 100, 300 and 200 belong to A, C and B, and 100 comes up twice, so the fifth draw, 7, is
        // the first free id.
        script->values = {100, 300, 100, 200, 7};
        m->setRandomSource(scripted(script));

        QCOMPARE(m->generateID(), u"7"_s);
        // Every draw asks the source for the same bound, 999999.
        QCOMPARE(script->bounds, QList<quint32>(5, 999999u));

        // The platform generator: a free decimal id below the bound.
        m->setRandomSource({});
        const QString id = m->generateID();
        // Plain decimal with no leading zero and at most six digits.
        QVERIFY2(QRegularExpression(u"^(0|[1-9][0-9]{0,5})$"_s).match(id).hasMatch(), qPrintable(id));
        for (const ThemePtr &t : m->themes())
            QVERIFY(t->id() != id);
    }

    void isStandardAndIsSaved()
    {
        auto m = startWithCustoms();
        // isStandardWithTheme compares against the built-ins by equality; isSavedWithTheme
        // compares against the stored entries.
        QVERIFY(m->isStandardWithTheme(Theme::dark())); // by equality, not identity
        // Index 4 is the custom theme A.
        QVERIFY(!m->isStandardWithTheme(*m->themes().at(4)));
        QVERIFY(!m->isStandardWithTheme(Theme())); // equal to nothing

        QVERIFY(m->isSavedWithTheme(Theme::darkGlass())); // built-ins are stored too
        Theme edited = Theme::darkGlass();
        // One changed field makes the copy equal no stored entry.
        edited.setMaterial(material::Light);
        QVERIFY(!m->isSavedWithTheme(edited));
    }

    void failures_data()
    {
        // The operation column selects a case of the switch in failures; each row gives the exact
        // alert text expected.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("message");

        QTest::newRow("save, id not stored") << 0 << u"Unable to save theme: Local original not found"_s;
        QTest::newRow("save, old id not stored") << 1 << u"Unable to save theme: Local original not found"_s;
        QTest::newRow("save as, id not stored") << 2 << u"Unable to save theme: Local original not found"_s;
        QTest::newRow("save as, theme not in the list") << 3 << u"Unable to save theme: Original was not loaded"_s;
        QTest::newRow("reset, selection not in the list") << 4 << u"Unable to reset theme: Theme was not found"_s;
        QTest::newRow("reset, id not stored") << 5 << u"Unable to reset theme: Local original not found"_s;
        QTest::newRow("delete, theme not in the list") << 6 << u"Unable to find theme to delete: Index out of range"_s;
        QTest::newRow("delete, no theme") << 7 << u"Unable to find theme to delete: Index out of range"_s;
    }

    void failures()
    {
        QFETCH(int, operation);
        QFETCH(QString, message);

        auto m = startWithCustoms();
        // A, selected and then given an unsaved edit, so a save would change the store if it went
        // ahead.
        QVERIFY(m->selectThemeWithIndex(4)); // A
        const ThemePtr a = m->theme();
        a->setTintColor(Color::fromRgb(0.9, 0.0, 0.0)); // unsaved edit
        // An edited copy of a built-in that is not in the working list.
        const ThemePtr detached = std::make_shared<Theme>(Theme::dark());
        detached->setKnobColor(Color::blackColor());

        // Set up before the snapshot, so that only the call itself is checked.
        std::function<bool()> call;
        switch (operation) {
        case 0:
            // An id that no stored entry has, so the save finds nothing to replace.
            a->setId(u"999"_s);
            call = [&] { return m->saveWithTheme(a); };
            break;
        // The old id is passed but is not stored either.
        case 1: call = [&] { return m->saveWithTheme(a, u"999"_s); }; break;
        case 2:
            // Save-as on the unknown id also needs a stored original and fails.
            a->setId(u"999"_s);
            call = [&] { return m->saveAsTheme(a, u"New"_s); };
            break;
        // The detached copy is not in the working list, so save-as has no slot to fill.
        case 3: call = [&] { return m->saveAsTheme(detached, u"New"_s); }; break;
        case 4:
            // Selects the detached copy, so reset cannot find the selection in the list.
            m->setTheme(detached);
            call = [&] { return m->reset(); };
            break;
        case 5:
            // The selection is in the list, but its id has no stored entry.
            a->setId(u"999"_s);
            call = [&] { return m->reset(); };
            break;
        case 6: call = [&] { return m->deleteTheme(detached); }; break;
        // A null theme gets the same out-of-range message as a theme that is not in the list.
        case 7: call = [&] { return m->deleteTheme(nullptr); }; break;
        default: QFAIL("unknown operation");
        }

        // Taken after the setup edits, so only changes made by the call itself count.
        const Snapshot before = Snapshot::of(*m, *m_store);
        m_posts.clear();
        m_alerts.clear();

        QVERIFY(!call());
        // Exactly one critical alert titled Error, and nothing posted or changed.
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.first().title, u"Error"_s);
        QCOMPARE(m_alerts.first().message, message);
        QCOMPARE(m_alerts.first().style, AlertStyle::Critical);
        QVERIFY(Snapshot::of(*m, *m_store) == before);
        QCOMPARE(m_posts, QStringList());
    }

    void sharedInstanceUsesTheProcessStore()
    {
        storeThemes(QJsonArray{customDictionary(u"100"_s, u"A"_s)});
        m_store->setValue(keys::SelectedTheme, u"100"_s);
        // Built on first use from the process store that init set up; a second call returns the
        // same object.
        ThemeManager *shared = ThemeManager::shared();
        QCOMPARE(ThemeManager::shared(), shared);
        QCOMPARE(shared->theme()->name(), u"A"_s);

        // Selecting through the shared instance reaches the process store.
        QVERIFY(shared->selectThemeWithIndex(3));
        QCOMPARE(m_store->read(keys::SelectedTheme), u"Dark Glass"_s);
    }
};

QTEST_GUILESS_MAIN(TestThemeManager)
#include "tst_thememanager.moc"
