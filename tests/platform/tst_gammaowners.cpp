/*
 * Tests GammaOwners, which looks for other programs that set the screen's gamma and reports their
 * names through found. Each case builds a /proc-like tree under the temporary directory with one
 * numbered directory per program holding its comm name, a shell script answering gsettings' Night
 * Light key and, when asked for, a dbusmock KWin NightLight object on the bus whose running
 * property is true. find() is called and the single found emission is compared as a sorted list,
 * so order does not matter.
 */
#include "platform/GammaOwners.h"

#include "MockSystemBus.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestGammaOwners final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes directories 100, 101, ... each with a comm file; bash and Xorg always follow the
    // listed programs so unrelated processes must be skipped. E.g. {redshift} gives 100 redshift,
    // 101 bash, 102 Xorg, plus an empty self directory.
    QString procRoot(const QStringList &programs)
    {
        const QString root = m_dir.filePath(QStringLiteral("proc-%1").arg(programs.join(QLatin1Char('-'))));
        QDir().mkpath(root + QStringLiteral("/self"));
        int pid = 100;
        for (const QString &program : programs + QStringList{QStringLiteral("bash"), QStringLiteral("Xorg")}) {
            const QString dir = root + QLatin1Char('/') + QString::number(pid++);
            QDir().mkpath(dir);
            QFile comm(dir + QStringLiteral("/comm"));
            if (!comm.open(QIODevice::WriteOnly))
                qFatal("cannot write fixture");
            comm.write(program.toUtf8() + '\n');
        }
        return root;
    }

    // A gsettings that answers the Night Light key with value.
    QString gsettings(const QString &value)
    {
        // The script prints value only when its third argument, the key after "get" and the
        // schema, is night-light-enabled; any other key prints nothing.
        const QString path = m_dir.filePath(QStringLiteral("gsettings-") + value);
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        script.write("#!/bin/sh\n[ \"$3\" = night-light-enabled ] && echo " + value.toUtf8() + "\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void findsEveryOwner_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("nightLight");
        QTest::addColumn<bool>("nightColor");
        QTest::addColumn<QStringList>("expected");
        // gammastep-indic is not reported on its own, redshift-gtk is reported as redshift, and a
        // missing gsettings counts as no GNOME Night Light.
        QTest::newRow("none") << QStringList{} << u"false"_s << false << QStringList{};
        QTest::newRow("gammastep and its indicator")
            << QStringList{u"gammastep"_s, u"gammastep-indic"_s} << u"false"_s << false << QStringList{u"gammastep"_s};
        QTest::newRow("redshift-gtk") << QStringList{u"redshift-gtk"_s} << u"false"_s << false
                                      << QStringList{u"redshift"_s};
        QTest::newRow("GNOME") << QStringList{} << u"true"_s << false << QStringList{u"GNOME Night Light"_s};
        QTest::newRow("KDE and redshift")
            << QStringList{u"redshift"_s} << u"false"_s << true << QStringList{u"redshift"_s, u"KDE Night Color"_s};
        QTest::newRow("no gsettings at all") << QStringList{} << QString() << false << QStringList{};
    }

    void findsEveryOwner()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, nightLight);
        QFETCH(bool, nightColor);
        QFETCH(QStringList, expected);
        MockSystemBus bus;
        QVERIFY(bus.start());
        if (nightColor) {
            QVERIFY(bus.startScript(u"-m"_s,
                                    {u"dbusmock"_s, u"--system"_s, u"org.kde.KWin"_s, u"/org/kde/KWin/NightLight"_s,
                                     u"org.kde.KWin.NightLight"_s},
                                    u"org.kde.KWin"_s));
            QDBusMessage add = QDBusMessage::createMethodCall(u"org.kde.KWin"_s, u"/org/kde/KWin/NightLight"_s,
                                                              u"org.freedesktop.DBus.Mock"_s, u"AddProperty"_s);
            add.setArguments({u"org.kde.KWin.NightLight"_s, u"running"_s, QVariant::fromValue(QDBusVariant(true))});
            QCOMPARE(bus.connection().call(add).type(), QDBusMessage::ReplyMessage);
        }
        // An empty value selects a path with no file behind it.
        const QString program = nightLight.isEmpty() ? m_dir.filePath(u"missing"_s) : gsettings(nightLight);
        GammaOwners owners(procRoot(programs), bus.connection(), program);
        QSignalSpy found(&owners, &GammaOwners::found);
        owners.find();
        // found is emitted once, asynchronously.
        QTRY_COMPARE(found.size(), 1);
        QStringList actual = found.at(0).at(0).toStringList();
        actual.sort();
        expected.sort();
        QCOMPARE(actual, expected);
    }

    void messageNamesWhatWasFound()
    {
        // One name stands alone; two are joined with " and ".
        QCOMPARE(GammaOwners::message({u"redshift"_s}),
                 u"Please exit redshift in order for Night Mode to work properly"_s);
        QCOMPARE(GammaOwners::message({u"gammastep"_s, u"GNOME Night Light"_s}),
                 u"Please exit gammastep and GNOME Night Light in order for Night Mode to work properly"_s);
    }
};

QTEST_GUILESS_MAIN(TestGammaOwners)
#include "tst_gammaowners.moc"
