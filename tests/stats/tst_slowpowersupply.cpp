#include "core/SettingsKeys.h"
#include "platform/SamplingThread.h"
#include "platform/SysfsBattery.h"
#include "platform/SysfsPowerSource.h"
#include "stats/StatsViewController.h"

#include "FakeSources.h"
#include "StatsTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A FIFO that answers every reader with text after a delay, the way an
// attribute behind a slow embedded controller does. Each reader meets a
// FIFO of its own.
class SlowAttribute final
{
public:
    SlowAttribute(const QString &path, QByteArray text, std::chrono::milliseconds delay)
        : m_path(QFile::encodeName(path))
        , m_text(std::move(text))
        , m_delay(delay)
    {
        m_ok = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_ok)
            m_thread = std::thread([this] { serve(); });
    }
    ~SlowAttribute()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // A writer waiting in open() for a reader gets one.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_thread.joinable())
            m_thread.join();
        if (fd >= 0)
            ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(SlowAttribute)

    bool isOk() const { return m_ok; }
    int answered() const { return m_answered; }

private:
    void serve()
    {
        for (;;) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC); // waits for a reader
            std::unique_lock lock(m_mutex);
            if (m_stop || fd < 0) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            m_wake.wait_for(lock, m_delay, [this] { return m_stop; });
            lock.unlock();
            if (::write(fd, m_text.constData(), std::size_t(m_text.size())) == m_text.size())
                ++m_answered;
            // The next reader gets a FIFO of its own: one that opened this
            // one before the reader now at it is done would keep it from
            // seeing the end and take the text twice.
            const QByteArray fresh = m_path + ".next";
            if (::mkfifo(fresh.constData(), 0600) != 0 || ::rename(fresh.constData(), m_path.constData()) != 0) {
                ::close(fd);
                return;
            }
            ::close(fd);
        }
    }

    QByteArray m_path;
    QByteArray m_text;
    std::chrono::milliseconds m_delay;
    bool m_ok = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<int> m_answered = 0;
    std::thread m_thread;
};

} // namespace

class TestSlowPowerSupply final : public QObject
{
    Q_OBJECT

    TemporarySettings m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // A reader that gives up must fail the test, not end it.
        ::signal(SIGPIPE, SIG_IGN);
    }

    // A battery whose voltage takes a second to read: the main thread goes on
    // serving its timers meanwhile, and the power and battery panes show the
    // figures once they arrive.
    void slowAttributeDoesNotBlock()
    {
        QTemporaryDir root;
        const QString bat = u"class/power_supply/BAT0/"_s;
        const QList<std::pair<QString, QByteArray>> attributes{{u"type"_s, "Battery"},
                                                               {u"present"_s, "1"},
                                                               {u"status"_s, "Discharging"},
                                                               {u"capacity"_s, "87"},
                                                               {u"current_now"_s, "1500000"},  // 1.5 A
                                                               {u"energy_now"_s, "43500000"},  // 43.5 Wh
                                                               {u"energy_full"_s, "45000000"}, // 45 Wh
                                                               {u"energy_full_design"_s, "50000000"}};
        for (const auto &[name, value] : attributes)
            QVERIFY(writeFile(root.filePath(bat + name), value + '\n'));
        // 12 V, after a second.
        SlowAttribute voltage(root.filePath(bat + u"voltage_now"_s), "12000000\n", 1000ms);
        QVERIFY(voltage.isOk());

        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(20);
        QTest::qWait(100);

        m_settings.store()->setValue(keys::IpLookupEnabled, false);
        StatsSources sources;
        sources.samplingThread = std::make_unique<SamplingThread>();
        sources.cpu = std::make_unique<fakes::Cpu>();
        sources.memory = std::make_unique<fakes::Memory>();
        sources.processes = std::make_unique<fakes::Processes>();
        sources.network = std::make_unique<fakes::Network>();
        sources.power = std::make_unique<SysfsPowerSource>(sources.samplingThread.get(), root.path());
        sources.battery = std::make_unique<SysfsBattery>(sources.samplingThread.get(), root.path());
        sources.clock = [] { return std::chrono::nanoseconds(0); };
        sources.settings = m_settings.store();
        StatsViewController page(std::move(sources));
        page.setUp();
        page.setPanelShown(true);

        QTRY_COMPARE_WITH_TIMEOUT(describedLabels(page.view()).value(u"Power draw"_s), u"18 W"_s, 10000);
        // 43.5 Wh at 18 W.
        QTRY_COMPARE_WITH_TIMEOUT(describedLabels(page.view()).value(u"Time remaining"_s), u"2 hours, 25 minutes"_s,
                                  10000);
        QCOMPARE_GE(voltage.answered(), 2); // the battery's reading and the power pane's
        // A blocked main thread would have missed the ticks of a whole second.
        QCOMPARE_LT(longestGap, 500);
    }
};

QTEST_MAIN(TestSlowPowerSupply)
#include "tst_slowpowersupply.moc"
