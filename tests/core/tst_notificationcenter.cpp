/*
 * Exercises NotificationCenter through the one instance that defaultCenter returns, so every test
 * shares its observer list. Observers register a callback under a name with a QObject context.
 * post calls the callbacks registered under that name, optionally handing on a QVariant object.
 * Each test uses its own stack-local owner, so its observers leave the shared center when the
 * owner is destroyed or when they are removed explicitly. The tests cover call order, object
 * delivery, cleanup when a context goes away, edits to the list during a post, and posts made from
 * a worker thread.
 */
#include "core/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace lumadeck;
using namespace Qt::StringLiterals;

class TestNotificationCenter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void observersRunInRegistrationOrderAndOnlyForTheirName()
    {
        auto *center = NotificationCenter::defaultCenter();
        QObject owner;
        QStringList calls;
        center->addObserver("themeUpdate"_L1, &owner, [&] { calls << u"a:theme"_s; });
        center->addObserver("globalUpdate"_L1, &owner, [&] { calls << u"b:global"_s; });
        center->addObserver("themeUpdate"_L1, &owner, [&] { calls << u"c:theme"_s; });

        center->post("themeUpdate"_L1);
        center->post("globalUpdate"_L1);
        // Both theme observers run, in the order they were added, before the global one from the
        // second post. An observer never runs for a name it did not register.
        QCOMPARE(calls, (QStringList{u"a:theme"_s, u"c:theme"_s, u"b:global"_s}));
    }

    void objectReachesObserversThatAskForIt()
    {
        auto *center = NotificationCenter::defaultCenter();
        QObject owner;
        QVariantList objects;
        int plainCalls = 0;
        center->addObserver("themeServerResponse"_L1, &owner,
                            NotificationCenter::ObjectCallback([&](const QVariant &object) { objects << object; }));
        center->addObserver("themeServerResponse"_L1, &owner, [&] { ++plainCalls; });

        center->post("themeServerResponse"_L1, true);
        center->post("themeServerResponse"_L1, false);
        center->post("themeServerResponse"_L1);
        // A post without an object hands an invalid QVariant to object callbacks. Plain callbacks
        // still run for every post, which gives three calls.
        QCOMPARE(objects, (QVariantList{true, false, QVariant()}));
        QCOMPARE(plainCalls, 3);
    }

    void observerGoesAwayWithItsContext()
    {
        auto *center = NotificationCenter::defaultCenter();
        int calls = 0;
        {
            QObject owner;
            center->addObserver("themeDownload"_L1, &owner, [&] { ++calls; });
            center->post("themeDownload"_L1);
        }
        center->post("themeDownload"_L1);
        QCOMPARE(calls, 1);
        // Destroying the context must remove the entry itself, not merely stop calling it, so the
        // count for the name drops to zero.
        QCOMPARE(center->observerCount("themeDownload"_L1), 0);
    }

    void observersMayChangeTheListWhileCalled()
    {
        auto *center = NotificationCenter::defaultCenter();
        QObject owner;
        int later = 0;
        NotificationCenter::ObserverId second = 0;
        center->addObserver("scrollingSpeedChange"_L1, &owner, [&] {
            // second is captured by reference and is assigned by the time the post runs. The first
            // observer therefore removes the observer registered right after it.
            center->removeObserver(second); // removes the next one before it runs
            center->addObserver("scrollingSpeedChange"_L1, &owner, [&] { ++later; });
        });
        second = center->addObserver("scrollingSpeedChange"_L1, &owner, [] { QFAIL("removed observer was called"); });
        center->post("scrollingSpeedChange"_L1);
        QCOMPARE(later, 0); // added during the post: not called for it
        // The observers are removed explicitly by their context, including the one added during
        // the post.
        center->removeObservers(&owner);
    }

    void postsFromAnotherThreadArriveOnTheMainThreadInOrder()
    {
        auto *center = NotificationCenter::defaultCenter();
        QObject owner;
        QStringList calls;
        bool allOnMain = true;
        auto record = [&](const QString &what) {
            allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
            calls << what;
        };
        center->addObserver("themeUpdate"_L1, &owner, [&] { record(u"theme"_s); });
        center->addObserver("globalUpdate"_L1, &owner, [&] { record(u"global"_s); });

        // The worker posts 100 times in strict theme/global alternation, without any event loop of
        // its own.
        QThread *worker = QThread::create([center] {
            for (int i = 0; i < 50; ++i) {
                center->post("themeUpdate"_L1);
                center->post("globalUpdate"_L1);
            }
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        // Delivery can lag behind the worker's posts, so QTRY_COMPARE keeps processing events
        // until all 100 calls have arrived or its timeout runs out.
        QTRY_COMPARE(calls.size(), 100);
        QVERIFY(allOnMain);
        // Even indices must be theme and odd ones global, so the order of posts survives the
        // hand-over to the main thread.
        for (int i = 0; i < calls.size(); ++i)
            QCOMPARE(calls.at(i), i % 2 == 0 ? u"theme"_s : u"global"_s);
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
