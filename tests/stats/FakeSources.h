#pragma once

#include "core/MonotonicClock.h"
#include "platform/Battery.h"
#include "platform/CpuUsageSource.h"
#include "platform/MemorySource.h"
#include "platform/NetworkCounterSource.h"
#include "platform/PowerSource.h"
#include "platform/ProcessSource.h"

#include <QTimer>

#include <chrono>
#include <deque>
#include <optional>

// Sources that answer what the test set or queued.
namespace fakes {

class Cpu final : public lumadeck::CpuUsageSource
{
public:
    std::optional<lumadeck::CpuUsage> usageCPU() override
    {
        ++calls;
        if (queue.empty())
            return std::nullopt;
        auto next = queue.front();
        queue.pop_front();
        return next;
    }
    std::deque<std::optional<lumadeck::CpuUsage>> queue;
    int calls = 0;
};

class Memory final : public lumadeck::MemorySource
{
public:
    std::optional<lumadeck::MemoryUsage> memoryUsage() override { return current; }
    std::optional<lumadeck::MemoryUsage> current;
};

class Processes final : public lumadeck::ProcessSource
{
public:
    lumadeck::ProcessSnapshot scan() override
    {
        ++scans;
        return snapshot;
    }
    lumadeck::ProcessSnapshot snapshot;
    int scans = 0;
};

// Byte counters, with a clock the test steps by hand.
class Network final : public lumadeck::NetworkCounterSource
{
public:
    std::optional<QList<lumadeck::InterfaceCounters>> interfaceCounters() override
    {
        ++reads;
        return counters;
    }
    lumadeck::MonotonicClock clock()
    {
        return [this] { return now; };
    }
    void set(quint64 received, quint64 sent)
    {
        counters = QList<lumadeck::InterfaceCounters>{{QStringLiteral("eth0"), received, sent}};
    }

    std::optional<QList<lumadeck::InterfaceCounters>> counters = QList<lumadeck::InterfaceCounters>{};
    std::chrono::nanoseconds now{std::chrono::seconds(1000)};
    int reads = 0;
};

// Answers from the event loop, as the real source does.
class Power final : public lumadeck::PowerSource
{
public:
    void sample() override
    {
        ++reads;
        QTimer::singleShot(0, this, [this] { Q_EMIT sampled(status); });
    }
    std::optional<lumadeck::PowerStatus> status;
    int reads = 0;
};

// A battery that opens (or fails to) when the test says so, like the real
// ones: opened() never comes from within open().
class Battery final : public lumadeck::Battery
{
public:
    void open() override { ++opens; }
    bool isOpen() const override { return m_open; }
    lumadeck::BatteryStatus status() const override { return current; }
    void refresh() override { ++refreshes; }

    // Answers the pending open().
    void answerOpen(bool success)
    {
        m_open = success;
        Q_EMIT opened(success);
    }
    void push(const lumadeck::BatteryStatus &status)
    {
        current = status;
        Q_EMIT changed();
    }

    lumadeck::BatteryStatus current;
    int opens = 0;
    int refreshes = 0;

private:
    bool m_open = false;
};

} // namespace fakes
