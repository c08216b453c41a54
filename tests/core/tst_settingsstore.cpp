#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestSettingsStore final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(u"lumadeck/defaults.json"_s); }

    static QJsonObject readFile(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    void writeRaw(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private Q_SLOTS:
    void init() { QDir(m_dir.filePath(u"lumadeck"_s)).removeRecursively(); }

    void typesRoundTrip_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("type"); // the one typed getter that must answer

        QTest::newRow("true") << QJsonValue(true) << u"bool"_s;
        QTest::newRow("false") << QJsonValue(false) << u"bool"_s;
        QTest::newRow("zero") << QJsonValue(0.0) << u"integer"_s;
        QTest::newRow("fraction") << QJsonValue(0.8) << u"double"_s;
        QTest::newRow("display id") << QJsonValue(4294967295.0) << u"integer"_s;
        QTest::newRow("string") << QJsonValue(u"Screen side"_s) << u"string"_s;
        QTest::newRow("empty string") << QJsonValue(QString()) << u"string"_s;
        QTest::newRow("list") << QJsonValue(QJsonArray{1, u"a"_s, QJsonObject{{u"k"_s, true}}}) << u"array"_s;
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"name"_s, u"Dark"_s}}) << u"object"_s;
    }

    void typesRoundTrip()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, type);
        const auto key = "someKey"_L1;
        {
            SettingsStore store(path());
            store.setValue(key, value);
            QVERIFY(store.flush());
        }
        SettingsStore reloaded(path());
        QCOMPARE(reloaded.value(key), value);

        // Exactly the getters of the stored type answer; the others read as unset.
        QCOMPARE(reloaded.boolValue(key).has_value(), type == u"bool"_s);
        QCOMPARE(reloaded.doubleValue(key).has_value(), type == u"double"_s || type == u"integer"_s);
        QCOMPARE(reloaded.integerValue(key).has_value(), type == u"integer"_s);
        QCOMPARE(reloaded.stringValue(key).has_value(), type == u"string"_s);
        QCOMPARE(reloaded.arrayValue(key).has_value(), type == u"array"_s);
        QCOMPARE(reloaded.objectValue(key).has_value(), type == u"object"_s);
        if (type == u"double"_s || type == u"integer"_s)
            QCOMPARE(*reloaded.doubleValue(key), value.toDouble());
    }

    void missingKeyReadsUnset()
    {
        SettingsStore store(path());
        QVERIFY(!store.contains("mouseActivation"_L1));
        QVERIFY(!store.boolValue("mouseActivation"_L1));
        QVERIFY(!store.doubleValue("mouseShowSensitivity"_L1));
        QVERIFY(!store.stringValue("location"_L1));
        // Nothing was written, so nothing was created.
        QVERIFY(!QFile::exists(path()));
    }

    void changesReachTheDiskOnTheirOwn()
    {
        SettingsStore store(path());
        store.setValue("location"_L1, u"right"_s);
        QVERIFY(store.hasPendingWrite());
        QTRY_COMPARE_WITH_TIMEOUT(readFile(path()).value(u"location"_s).toString(), u"right"_s, 2000);
        QVERIFY(!store.hasPendingWrite());
        store.remove("location"_L1);
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(path()).contains(u"location"_s), 2000);
    }

    void corruptFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // NUL, 0xff, then " not json"
        QTest::newRow("garbage") << QByteArray::fromHex("00ff206e6f74206a736f6e");
        QTest::newRow("truncated") << QByteArray("{\"location\": \"ri");
        QTest::newRow("top level list") << QByteArray("[1, 2, 3]");
        QTest::newRow("top level string") << QByteArray("\"left\"");
    }

    void corruptFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        writeRaw(bytes);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read.*moved it to"_s));
        SettingsStore store(path());
        QVERIFY(store.toObject().isEmpty());
        QVERIFY(!QFile::exists(path()));

        const QStringList aside =
            QDir(QFileInfo(path()).absolutePath()).entryList({u"defaults.json.corrupt-*"_s}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(path()).absolutePath() + u'/' + aside.constFirst());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);

        // The store works from empty and never touches the copy.
        store.setValue("launched"_L1, true);
        QVERIFY(store.flush());
        QCOMPARE(readFile(path()).value(u"launched"_s), QJsonValue(true));
        QVERIFY(kept.exists());
    }

    void unwritableFolderKeepsValuesInMemory()
    {
        // A regular file where the config folder should be: mkpath fails
        // even for root.
        const QString blocker = m_dir.filePath(u"blocker"_s);
        QFile b(blocker);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        SettingsStore store(blocker + u"/lumadeck/defaults.json"_s);
        QSignalSpy failed(&store, &SettingsStore::writeFailed);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot save its settings"_s));
        store.setValue("location"_L1, u"right"_s);
        QVERIFY(!store.flush());
        store.setValue("animationDuration"_L1, 0.5);
        QVERIFY(!store.flush());

        QCOMPARE(failed.size(), 1); // one message, not one per change
        QVERIFY(failed.at(0).at(0).toString().contains(u"defaults.json"_s));
        QCOMPARE(store.stringValue("location"_L1), std::optional<QString>(u"right"_s));
        QCOMPARE(store.doubleValue("animationDuration"_L1), std::optional<double>(0.5));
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
        writer.setProgram(QCoreApplication::applicationDirPath() + u"/settings_writer"_s);
        writer.setArguments({path(), mode});
        writer.start();
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("written"));

        QTest::qWait(500);
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(5000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        QCOMPARE(readFile(path()).value(u"location"_s), expected);
        // No temporary file of an unfinished write is left behind as the real one.
        QVERIFY(readFile(path()).contains(u"animationDuration"_s));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
