/*
 * Tests SettingsStore, which keeps a JSON object in memory and saves it to a file. Every test
 * works on a file nested in a lumadeck folder inside one temporary directory, and init deletes
 * that folder before each test and each data row. The tests cover several things: value types
 * surviving a save and a reload, typed reads checked through the keys table with one warning per
 * bad key, writes reaching disk on a timer, edits by other programs merged both ways, corrupt
 * files kept aside, and an unwritable folder. Surviving a hard kill is checked with the separate
 * settings_writer program.
 */
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

template<typename T>
QJsonValue json(const std::optional<T> &value)
{
    // An empty optional becomes an undefined QJsonValue, so not set can be compared like any other
    // expected value.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Undefined);
}

// The checked value of a key of the table, as JSON (undefined: not set).
QJsonValue readAsJson(const SettingsStore &store, const QString &key)
{
    // Each key has its own type, so a read has to name the typed key from keys:: to go through its
    // check. A key with no branch here stops the whole run through qFatal, so each new data row
    // needs a matching branch.
    if (key == keys::MouseActivation.name)
        return store.read(keys::MouseActivation);
    if (key == keys::MouseShowSensitivity.name)
        return store.read(keys::MouseShowSensitivity);
    if (key == keys::MouseHideSensitivity.name)
        return store.read(keys::MouseHideSensitivity);
    if (key == keys::Location.name)
        return store.read(keys::Location);
    if (key == keys::AnimationDuration.name)
        return store.read(keys::AnimationDuration);
    // Screen and GlobalShortcut read as optionals with no default, so their results pass through
    // json to show not set as undefined.
    if (key == keys::Screen.name)
        return json(store.read(keys::Screen));
    if (key == keys::GlobalShortcut.name)
        return json(store.read(keys::GlobalShortcut));
    if (key == keys::IpLookupEnabled.name)
        return store.read(keys::IpLookupEnabled);
    if (key == keys::IpLookupHost.name)
        return store.read(keys::IpLookupHost);
    qFatal("no reader for %s in the test", qPrintable(key));
}

} // namespace

class TestSettingsStore final : public QObject
{
    Q_OBJECT

private:
    // A single temporary directory serves the whole test object and is removed with it. The nested
    // path means the store must create the lumadeck folder itself.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(u"lumadeck/defaults.json"_s); }
    QString folder() const { return m_dir.filePath(u"lumadeck"_s); }

    static QJsonObject readFile(const QString &file)
    {
        QFile f(file);
        // A missing file gives an empty object, and so does content that is not a JSON object,
        // because object() of a failed parse is empty. Callers therefore cannot tell these cases
        // apart.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        // A failing QVERIFY records the failure and returns from this helper only, and the calling
        // test goes on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    void writeRaw(const QByteArray &bytes) { writeFile(path(), bytes); }

    // Another program's save: replacing the file by a rename, as most
    // editors and QSaveFile do, or rewriting it in place.
    void writeOutside(const QJsonObject &values, bool inPlace)
    {
        const QByteArray bytes = QJsonDocument(values).toJson();
        if (inPlace) {
            writeFile(path(), bytes);
            return;
        }
        // The content is written under a second name first, so the rename swaps a complete file in
        // place of the old one, the way a replacing save does.
        const QString temporary = path() + u".editor-tmp"_s;
        writeFile(temporary, bytes);
        // std::rename is used because it overwrites an existing target, which QFile::rename
        // refuses to do.
        QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path()).constData()) == 0);
    }

    QStringList asideCopies(const QString &pattern) const
    {
        // Sorting by name matters, since the copies' names must order them by when they were made
        // for the checks on the last three.
        return QDir(folder()).entryList({pattern}, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no row sees a file left by an earlier
    // one.
    void init() { QDir(folder()).removeRecursively(); }

    void typesRoundTrip_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("true") << QJsonValue(true);
        QTest::newRow("zero") << QJsonValue(0.0);
        QTest::newRow("fraction") << QJsonValue(0.8);
        // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value. It must come back from the
        // file as exactly this double.
        QTest::newRow("display id") << QJsonValue(4294967295.0);
        QTest::newRow("empty string") << QJsonValue(QString());
        QTest::newRow("list") << QJsonValue(QJsonArray{1, u"a"_s, QJsonObject{{u"k"_s, true}}});
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"name"_s, u"Dark"_s}});
    }

    void typesRoundTrip()
    {
        QFETCH(QJsonValue, value);
        const auto key = "someKey"_L1;
        {
            SettingsStore store(path());
            store.setValue(key, value);
            QVERIFY(store.flush());
        }
        SettingsStore reloaded(path());
        QCOMPARE(reloaded.value(key), value);
        QCOMPARE(reloaded.value(key).type(), value.type());
    }

    // Reads go through the key table: a value of the wrong type or outside
    // its limits reads as the default (or as not set), with one console line
    // naming the key however often it is read. The privacy switches fail
    // closed.
    void readsAreCheckedAgainstTheTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("stored");   // undefined: not stored
        QTest::addColumn<QJsonValue>("expected"); // undefined: not set
        QTest::addColumn<QString>("warning");     // empty: none

        // The undefined value means not stored in the stored column and not set in the expected
        // column.
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("sensitivity") << u"mouseShowSensitivity"_s << QJsonValue(0.5) << QJsonValue(0.5) << QString();
        QTest::newRow("sensitivity at its limit")
            << u"mouseHideSensitivity"_s << QJsonValue(0) << QJsonValue(0) << QString();
        QTest::newRow("sensitivity missing") << u"mouseHideSensitivity"_s << none << QJsonValue(0.8) << QString();
        // Because 7 lies outside 0 to 1, the read gives the key's default of 0.25. The trailing $
        // requires the warning to end right after that default.
        QTest::newRow("sensitivity out of range")
            << u"mouseShowSensitivity"_s << QJsonValue(7) << QJsonValue(0.25)
            << u"\"mouseShowSensitivity\" holds 7, which is outside 0 to 1; using 0.25$"_s;
        QTest::newRow("sensitivity as text") << u"mouseHideSensitivity"_s << QJsonValue(u"high"_s) << QJsonValue(0.8)
                                             << u"\"mouseHideSensitivity\" holds \"high\", which is not a number"_s;
        QTest::newRow("activation as text") << u"mouseActivation"_s << QJsonValue(u"no"_s) << QJsonValue(true)
                                            << u"\"mouseActivation\" holds \"no\", which is not true or false"_s;
        QTest::newRow("side") << u"location"_s << QJsonValue(u"right"_s) << QJsonValue(u"right"_s) << QString();
        QTest::newRow("side as a number") << u"location"_s << QJsonValue(1) << QJsonValue(u"left"_s)
                                          << u"\"location\" holds 1, which is not text; using \"left\"$"_s;
        // Matching is case sensitive, so Right is rejected and reads as the default left.
        QTest::newRow("unknown side") << u"location"_s << QJsonValue(u"Right"_s) << QJsonValue(u"left"_s)
                                      << u"which is not one of \"left\", \"right\""_s;
        QTest::newRow("duration too long")
            << u"animationDuration"_s << QJsonValue(60) << QJsonValue(0.2) << u"\"animationDuration\" holds 60,"_s;
        QTest::newRow("screen id") << u"screen"_s << QJsonValue(4294967295.0) << QJsonValue(4294967295.0) << QString();
        QTest::newRow("screen id with a fraction")
            << u"screen"_s << QJsonValue(1.5) << none << u"\"screen\" holds 1.5, which is not a whole number"_s;
        // 4294967296 is 2^32, one past the largest value the screen key accepts, so it reads as
        // not set instead of falling back to a value.
        QTest::newRow("screen id too large")
            << u"screen"_s << QJsonValue(4294967296.0) << none << u"\"screen\" holds 4294967296,.*not set$"_s;
        QTest::newRow("shortcut as a number")
            << u"GlobalShortcut"_s << QJsonValue(42) << none << u"\"GlobalShortcut\" holds 42,"_s;

        const QString off = u"; the address lookup is off$"_s;
        QTest::newRow("lookup unset") << u"ipLookupEnabled"_s << none << QJsonValue(true) << QString();
        QTest::newRow("lookup true") << u"ipLookupEnabled"_s << QJsonValue(true) << QJsonValue(true) << QString();
        QTest::newRow("lookup false") << u"ipLookupEnabled"_s << QJsonValue(false) << QJsonValue(false) << QString();
        // None of these values is a JSON true or false, so each reads as false, even the text true
        // and the number 1, and it warns that the lookup is off.
        const QList<std::pair<const char *, QJsonValue>> oddSwitches{{"text false", QJsonValue(u"false"_s)},
                                                                     {"text true", QJsonValue(u"true"_s)},
                                                                     {"zero", QJsonValue(0)},
                                                                     {"one", QJsonValue(1)},
                                                                     {"null", QJsonValue()},
                                                                     {"list", QJsonValue(QJsonArray{true})}};
        for (const auto &[name, odd] : oddSwitches) {
            QTest::newRow(QByteArray("lookup "_ba + name).constData())
                << u"ipLookupEnabled"_s << odd << QJsonValue(false) << u"\"ipLookupEnabled\" holds .*"_s + off;
        }
        QTest::newRow("host unset") << u"ipLookupHost"_s << none << QJsonValue(u"https://ipapi.co"_s) << QString();
        // Surrounding spaces are trimmed, while the port and the http scheme are kept.
        QTest::newRow("host with port") << u"ipLookupHost"_s << QJsonValue(u" http://127.0.0.1:8080 "_s)
                                        << QJsonValue(u"http://127.0.0.1:8080"_s) << QString();
        for (const char *odd :
             {"127.0.0.1:18080", "htp://127.0.0.1", "ftp://geo.example", "https://", "geo example", ""}) {
            QTest::newRow(QByteArray("host \""_ba + odd + '"').constData())
                << u"ipLookupHost"_s << QJsonValue(QString::fromLatin1(odd)) << QJsonValue(QString())
                << u"\"ipLookupHost\" holds .*which is not an http\\(s\\) address"_s + off;
        }
        QTest::newRow("host as a number") << u"ipLookupHost"_s << QJsonValue(8080) << QJsonValue(QString())
                                          << u"\"ipLookupHost\" holds 8080, which is not text"_s + off;
    }

    void readsAreCheckedAgainstTheTable()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, stored);
        QFETCH(QJsonValue, expected);
        QFETCH(QString, warning);
        SettingsStore store(path());
        // The Latin-1 bytes are kept in name so that the QLatin1StringView built from them stays
        // valid for the whole test.
        const QByteArray name = key.toLatin1();
        if (!stored.isUndefined())
            store.setValue(QLatin1StringView(name), stored);

        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^The setting .*"_s + warning));
        QTest::failOnWarning(QRegularExpression(u"."_s));
        QCOMPARE(readAsJson(store, key), expected);
        QCOMPARE(readAsJson(store, key), expected); // said once, not at every read
        // Reading never rewrites what is stored.
        QCOMPARE(store.value(QLatin1StringView(name)), stored);
    }

    void missingKeyReadsUnset()
    {
        SettingsStore store(path());
        QVERIFY(!store.contains(keys::MouseActivation));
        // Launched has no default, so an absent value reads as false.
        QVERIFY(!store.read(keys::Launched));
        QCOMPARE(store.read(keys::Location), u"left"_s);
        // Nothing was written, so nothing was created.
        QVERIFY(!QFile::exists(path()));
    }

    void changesReachTheDiskOnTheirOwn()
    {
        SettingsStore store(path());
        store.setValue(keys::Location, u"right"_s);
        // setValue only schedules the save, so nothing has been written yet and a write is
        // pending.
        QVERIFY(store.hasPendingWrite());
        // No flush is called. The file must gain the value within two seconds from the store's own
        // scheduled save.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(path()).value(u"location"_s).toString(), u"right"_s, 2000);
        QVERIFY(!store.hasPendingWrite());
        store.remove(keys::Location);
        // A removal is saved the same way, by the store's own scheduled save.
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(path()).contains(u"location"_s), 2000);
    }

    // Another program (or the user in an editor) changes the file while the
    // store runs: each edit becomes the value in memory, and the store's
    // own saves keep it, the keys it does not know included. The watch
    // keeps working after the store's own atomic replaces.
    void outsideEditsTakeEffectAndSurviveOurSaves_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replaced by a rename") << false;
        QTest::newRow("rewritten in place") << true;
    }

    void outsideEditsTakeEffectAndSurviveOurSaves()
    {
        QFETCH(bool, inPlace);
        // The key unknown to the table holds a nested array, so the check on it covers deep
        // content.
        const QJsonObject someoneElse{{u"nested"_s, QJsonArray{1, 2}}};
        writeRaw(
            QJsonDocument(
                QJsonObject{{u"location"_s, u"left"_s}, {u"ipLookupEnabled"_s, true}, {u"someoneElse"_s, someoneElse}})
                .toJson());
        SettingsStore store(path());
        QSignalSpy changed(&store, &SettingsStore::valueChanged);

        for (int round = 1; round <= 3; ++round) {
            // Round 1 sets lookup to false and side to right, round 2 sets true and left, and
            // round 3 sets false and right. Each round therefore changes both values, and
            // valueChanged must fire for ipLookupEnabled every time.
            const bool lookup = round % 2 == 0;
            const QString side = round % 2 ? u"right"_s : u"left"_s;
            // The edit starts from the file as it is now, so the store's earlier saves, such as
            // mouseShowSensitivity, are part of the outside version.
            QJsonObject edited = readFile(path());
            edited.insert(u"outsideRound"_s, round);
            edited.insert(u"ipLookupEnabled"_s, lookup);
            edited.insert(u"location"_s, side);
            changed.clear();
            writeOutside(edited, inPlace);

            // outsideRound is new in every round, so seeing it in memory shows that this round's
            // file has been read in.
            QTRY_COMPARE_WITH_TIMEOUT(store.value("outsideRound"_L1), QJsonValue(round), 5000);
            QCOMPARE(store.read(keys::IpLookupEnabled), lookup);
            QCOMPARE(store.read(keys::Location), side);
            // The spy records each emission as a list of its arguments, here just the key name.
            QVERIFY(changed.contains(QVariantList{u"ipLookupEnabled"_s}));

            store.setValue(keys::MouseShowSensitivity, 0.1 * round);
            QVERIFY(store.flush());
            // Reading the file right after our flush shows that the save kept every outside value
            // as well as our own.
            const QJsonObject saved = readFile(path());
            QCOMPARE(saved.value(u"outsideRound"_s), QJsonValue(round));
            QCOMPARE(saved.value(u"ipLookupEnabled"_s), QJsonValue(lookup));
            QCOMPARE(saved.value(u"location"_s), QJsonValue(side));
            QCOMPARE(saved.value(u"mouseShowSensitivity"_s), QJsonValue(0.1 * round));
            QCOMPARE(saved.value(u"someoneElse"_s), QJsonValue(someoneElse));
        }
    }

    // Changes on both sides before either reaches the other: each keeps the
    // other's.
    void changesOnBothSidesSurvive()
    {
        SettingsStore store(path());
        store.setValue("ours1"_L1, 1);
        QVERIFY(store.flush());

        // Theirs lands between our change and our save, before the watch
        // has reported it.
        store.setValue("ours2"_L1, 2);
        // The outside write lands after our change to ours2 and before our flush, before the watch
        // could report it. The flush must therefore merge theirs1 in and must not overwrite it.
        QJsonObject theirs = readFile(path());
        theirs.insert(u"theirs1"_s, 1);
        writeOutside(theirs, false);
        QVERIFY(store.flush());
        QJsonObject saved = readFile(path());
        for (const QString &key : {u"ours1"_s, u"ours2"_s, u"theirs1"_s})
            QVERIFY2(saved.contains(key), qPrintable(key));
        // The flush also brings the outside value into memory.
        QCOMPARE(store.value("theirs1"_L1), QJsonValue(1));

        // Ours is still unsaved when theirs has been read in.
        theirs = readFile(path());
        theirs.insert(u"theirs2"_s, 2);
        writeOutside(theirs, false);
        // These changes are made after the outside write but before the watch reads it. The
        // outside file still holds ours1 and lacks ours3.
        store.setValue("ours3"_L1, 3);
        store.remove("ours1"_L1);
        QTRY_COMPARE_WITH_TIMEOUT(store.value("theirs2"_L1), QJsonValue(2), 5000);
        // Reading the file in must neither drop the unsaved ours3 nor bring back ours1, which was
        // removed.
        QCOMPARE(store.value("ours3"_L1), QJsonValue(3));
        QVERIFY(!store.contains("ours1"_L1));
        QVERIFY(store.flush());
        saved = readFile(path());
        // QJsonObject keeps its keys sorted, so the saved file is compared as an exact, ordered
        // list with ours1 gone.
        QCOMPARE(QStringList(saved.keys()), (QStringList{u"ours2"_s, u"ours3"_s, u"theirs1"_s, u"theirs2"_s}));
    }

    void corruptFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("copy"); // the last good copy: none, good or corrupt
        // NUL, 0xff, then " not json"
        const QByteArray garbage = QByteArray::fromHex("00ff206e6f74206a736f6e");
        QTest::newRow("garbage") << garbage << u"none"_s;
        QTest::newRow("truncated") << QByteArray("{\"location\": \"ri") << u"none"_s;
        // Valid JSON whose top level is not an object counts as corrupt, just like bytes that do
        // not parse.
        QTest::newRow("top level list") << QByteArray("[1, 2, 3]") << u"none"_s;
        QTest::newRow("top level string") << QByteArray("\"left\"") << u"none"_s;
        QTest::newRow("garbage, good copy") << garbage << u"good"_s;
        // When the .last-good copy is unreadable too, the store starts from empty settings.
        QTest::newRow("truncated, corrupt copy") << QByteArray("{\"location\": \"ri") << u"corrupt"_s;
    }

    void corruptFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, copy);
        const bool good = copy == u"good"_s;
        // A successful flush is relied on to leave defaults.json.last-good next to the file, as
        // the last checks of this test confirm.
        if (good) {
            SettingsStore before(path());
            before.setValue(keys::Location, u"right"_s);
            before.setValue(keys::IpLookupEnabled, false);
            QVERIFY(before.flush());
        } else if (copy == u"corrupt"_s) {
            writeFile(path() + u".last-good"_s, "{\"ipLook");
        }
        writeRaw(bytes);

        const QString from = good ? u"the last good copy .*defaults.json.last-good$"_s : u"empty settings$"_s;
        // Exactly one warning is expected. Its ending names where the settings came from: the last
        // good copy in one case, empty settings in all the others.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"could not be read.*moved it to.*started from "_s + from));
        QTest::failOnWarning(QRegularExpression(u"."_s));
        SettingsStore store(path());
        // Opening the store must have moved the bad file aside under a corrupt-* name, with its
        // bytes unchanged.
        const QStringList aside = asideCopies(u"defaults.json.corrupt-*"_s);
        QCOMPARE(aside.size(), 1);
        QFile kept(folder() + u'/' + aside.constFirst());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);

        if (good) {
            // Every choice is back, the privacy opt-out included, and in
            // place for the next start too.
            QCOMPARE(store.read(keys::Location), u"right"_s);
            QCOMPARE(store.read(keys::IpLookupEnabled), false);
            // The restored values have also been written back to the settings file itself.
            QCOMPARE(readFile(path()), store.toObject());
        } else {
            QVERIFY(store.toObject().isEmpty());
            // With no usable copy, nothing is written until something is set.
            QVERIFY(!QFile::exists(path()));
        }

        // The store works on and never touches the copy.
        store.setValue(keys::Launched, true);
        QVERIFY(store.flush());
        QCOMPARE(readFile(path()).value(u"launched"_s), QJsonValue(true));
        // Each successful save refreshes .last-good to equal the file, while the corrupt copy kept
        // aside stays where it is.
        QCOMPARE(readFile(path() + u".last-good"_s), readFile(path()));
        QVERIFY(kept.exists());
    }

    void keptAsideCopiesAreTheLastThree()
    {
        SettingsStore store(path());
        store.setValue(keys::Launched, true);
        QVERIFY(store.flush());
        QStringList paths;
        // Five copies are made under the themes tag, and only the newest three should remain.
        for (int i = 0; i < 5; ++i)
            paths << store.keepAside(u"themes"_s, "copy " + QByteArray::number(i));
        QVERIFY(!paths.contains(QString()));

        const QStringList copies = asideCopies(u"defaults.json.corrupt-themes-*"_s);
        QCOMPARE(copies.size(), 3);
        QStringList contents;
        for (const QString &copy : copies) {
            QFile f(folder() + u'/' + copy);
            QVERIFY(f.open(QIODevice::ReadOnly));
            contents << QString::fromLatin1(f.readAll());
        }
        // Name order is creation order, so copies 0 and 1 are the ones deleted.
        QCOMPARE(contents, (QStringList{u"copy 2"_s, u"copy 3"_s, u"copy 4"_s}));
        // The path returned by the last call names the newest copy that remains.
        QCOMPARE(QFileInfo(paths.last()).fileName(), copies.last());
        // The settings themselves are untouched.
        QCOMPARE(readFile(path()), (QJsonObject{{u"launched"_s, true}}));
    }

    void unwritableFolderKeepsValuesInMemory()
    {
        // A regular file where the config folder should be: mkpath fails
        // even for root.
        const QString blocker = m_dir.filePath(u"blocker"_s);
        QFile b(blocker);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        // The folder would have to be created under a regular file, so creating it fails whatever
        // the permissions are.
        SettingsStore store(blocker + u"/lumadeck/defaults.json"_s);
        QSignalSpy failed(&store, &SettingsStore::writeFailed);

        // The warning is registered once. A second warning from the second failed save would count
        // as unexpected output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot save its settings"_s));
        store.setValue(keys::Location, u"right"_s);
        QVERIFY(!store.flush());
        store.setValue(keys::AnimationDuration, 0.5);
        QVERIFY(!store.flush());

        // Two failed flushes give one writeFailed. Its first argument names the file that could
        // not be saved.
        QCOMPARE(failed.size(), 1); // one message, not one per change
        QVERIFY(failed.at(0).at(0).toString().contains(u"defaults.json"_s));
        // The values set still read back from memory after the failed saves.
        QCOMPARE(store.read(keys::Location), u"right"_s);
        QCOMPARE(store.read(keys::AnimationDuration), 0.5);
    }

    // The writer helper sets values and keeps running; we kill it with
    // SIGKILL, which runs no handler, and look at what reached the disk.
    void survivesKillAfterHalfASecond_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("one value") << u"single"_s << QJsonValue(u"right"_s);
        QTest::newRow("rapid writes end with the last") << u"rapid"_s << QJsonValue(u"value-1999"_s);
    }

    void survivesKillAfterHalfASecond()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonValue, expected);

        QProcess writer;
        // The helper program has to be built next to the test binary.
        writer.setProgram(QCoreApplication::applicationDirPath() + u"/settings_writer"_s);
        writer.setArguments({path(), mode});
        writer.start();
        QVERIFY(writer.waitForStarted());
        // Waiting for the helper's written line makes sure its values are set before the half
        // second starts to count.
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("written"));

        // The helper never flushes, so the values must reach disk within this half second from the
        // store's own scheduled save.
        QTest::qWait(500);
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(5000));
        // CrashExit shows the helper really died from the signal and did not exit by itself.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        // In rapid mode the last of the 2000 values must be the one on disk.
        QCOMPARE(readFile(path()).value(u"location"_s), expected);
        // No temporary file of an unfinished write is left behind as the real one.
        QVERIFY(readFile(path()).contains(u"animationDuration"_s));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
