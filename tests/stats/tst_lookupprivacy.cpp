// The address lookup's settings fail closed: whatever a settings file holds
// that is not a plain "ipLookupEnabled": true and an http(s) "ipLookupHost"
// keeps every request from leaving the machine.
//
// A loopback server stands in for the public service: it is the
// application's HTTP proxy, so a request for the real service reaches it (as
// CONNECT ipapi.co:443), and the mistyped hosts name it directly.
#include "FakeSources.h"
#include "LocalHttpServer.h"
#include "StatsTestSupport.h"

#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "stats/NetworkViewController.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 5000;
// Long enough for a request that was sent to reach a loopback server.
constexpr int kQuietMs = 300;

} // namespace

class TestLookupPrivacy final : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalHttpServer> m_standIn;
    std::unique_ptr<TemporarySettings> m_settings;
    fakes::Network m_network;

    QString standInAddress() const { return u"127.0.0.1:%1"_s.arg(m_standIn->url().port()); }

    std::unique_ptr<NetworkViewController> startPane()
    {
        auto pane = std::make_unique<NetworkViewController>(&m_network, m_network.clock(), m_settings->store());
        pane->viewDidLoad();
        return pane;
    }

private Q_SLOTS:
    void init()
    {
        m_standIn = std::make_unique<LocalHttpServer>();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, quint16(m_standIn->url().port())));
        m_settings = std::make_unique<TemporarySettings>();
    }

    void cleanup()
    {
        m_settings.reset();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        m_standIn.reset();
    }

    // The stand-in sees what the pane would send: the public service by
    // default, or a host the settings name.
    void usableSettingsReachTheService_data()
    {
        QTest::addColumn<bool>("ownHost");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("defaults") << false << QByteArray("CONNECT ipapi.co:443 ");
        QTest::newRow("own host") << true << QByteArray("GET /json ");
    }

    void usableSettingsReachTheService()
    {
        QFETCH(bool, ownHost);
        QFETCH(QByteArray, request);
        if (ownHost) {
            m_settings->store()->setValue(keys::IpLookupEnabled, true);
            m_settings->store()->setValue(keys::IpLookupHost, QString(u"http://"_s + standInAddress()));
        }
        auto pane = startPane();
        QVERIFY(pane->lookup()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!m_standIn->requests().isEmpty(), kWaitMs);
        QVERIFY2(m_standIn->requests().constFirst().startsWith(request),
                 m_standIn->requests().constFirst().constData());
    }

    void oddSettingsSendNothing_data()
    {
        QTest::addColumn<QJsonValue>("enabled"); // undefined: not stored
        QTest::addColumn<QJsonValue>("host");    // undefined: not stored; "@" stands for the stand-in's address
        QTest::addColumn<bool>("said");          // one console line says the lookup is off and why

        const QJsonValue unset(QJsonValue::Undefined);
        QTest::newRow("enabled false") << QJsonValue(false) << unset << false;
        QTest::newRow("enabled \"false\"") << QJsonValue(u"false"_s) << unset << true;
        QTest::newRow("enabled \"true\"") << QJsonValue(u"true"_s) << unset << true;
        QTest::newRow("enabled 0") << QJsonValue(0) << unset << true;
        QTest::newRow("enabled 1") << QJsonValue(1) << unset << true;
        QTest::newRow("enabled null") << QJsonValue() << unset << true;
        QTest::newRow("enabled list") << QJsonValue(QJsonArray{true}) << unset << true;
        QTest::newRow("enabled false, own host") << QJsonValue(false) << QJsonValue(u"http://@"_s) << false;
        QTest::newRow("host without scheme") << QJsonValue(true) << QJsonValue(u"@"_s) << true;
        QTest::newRow("host htp") << QJsonValue(true) << QJsonValue(u"htp://@"_s) << true;
        QTest::newRow("host ftp") << unset << QJsonValue(u"ftp://@"_s) << true;
        QTest::newRow("host without a host") << unset << QJsonValue(u"https://"_s) << true;
        QTest::newRow("host empty") << unset << QJsonValue(QString()) << true;
        QTest::newRow("host a number") << unset << QJsonValue(8080) << true;
        QTest::newRow("host null") << unset << QJsonValue() << true;
    }

    void oddSettingsSendNothing()
    {
        QFETCH(QJsonValue, enabled);
        QFETCH(QJsonValue, host);
        QFETCH(bool, said);
        if (host.isString())
            host = host.toString().replace(u'@', standInAddress());
        if (!enabled.isUndefined())
            m_settings->store()->setValue(keys::IpLookupEnabled, enabled);
        if (!host.isUndefined())
            m_settings->store()->setValue(keys::IpLookupHost, host);

        // One clear line when the settings are unusable; none for a plain
        // false.
        if (said)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"; the address lookup is off$"_s));
        auto pane = startPane();
        pane->getPublicIPInfo();
        QVERIFY(!pane->lookup()->isBusy());
        QCOMPARE(pane->ipLabel()->text(), u"Lookup off"_s);
        QTest::qWait(kQuietMs);
        QCOMPARE(m_standIn->requests(), QList<QByteArray>());
    }

    // The user switches the lookup off in the settings file while Lumadeck
    // runs, the way the README tells: from then on nothing is sent.
    void switchedOffInTheFileWhileRunning()
    {
        m_settings->store()->setValue(keys::IpLookupHost, QString(u"http://"_s + standInAddress()));
        QVERIFY(m_settings->store()->flush());
        auto pane = startPane();
        QTRY_COMPARE_WITH_TIMEOUT(m_standIn->requests().size(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!pane->lookup()->isBusy(), kWaitMs);

        const QString path = m_settings->store()->filePath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject edited = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        edited.insert(u"ipLookupEnabled"_s, u"no"_s);
        const QString temporary = path + u".tmp"_s;
        QFile out(temporary);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(edited).toJson());
        out.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\"ipLookupEnabled\" holds \"no\""_s));
        QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);

        QTRY_COMPARE_WITH_TIMEOUT(pane->ipLabel()->text(), u"Lookup off"_s, kWaitMs);
        pane->getPublicIPInfo();
        QVERIFY(!pane->lookup()->isBusy());
        QTest::qWait(kQuietMs);
        QCOMPARE(m_standIn->requests().size(), 1);
    }
};

QTEST_MAIN(TestLookupPrivacy)
#include "tst_lookupprivacy.moc"
