#pragma once

#include "stats/StatsSources.h"

#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>

class QVBoxLayout;
class QWidget;

namespace lumadeck {

class CPUViewController;
class DiskViewController;
class NetworkViewController;
class PowerViewController;
class ProcessFeed;
class RAMViewController;
class BatteryViewController;

// The Stats page: a vertical stack of the monitor panes, CPU, memory,
// network, power and, on machines with a battery, battery. Each pane samples
// on its own timers from start-up for the life of the program; the page only
// owns them and their sources.
//
// Whoever puts the page on screen says when it is (setPanelShown()). While
// it is not, the panes with a graph sample into their histories only (no
// label, no graph reload, no accessibility event), and the process scan, the
// address lookup and the battery rest; showing the page brings every pane up
// to date at once, its graphs with the samples taken meanwhile.
//
// The battery answers its opening asynchronously; the battery pane joins the
// stack, last, when it does, and only if there is a battery.
class StatsViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsViewController)

public:
    // The page over the machine's own figures.
    explicit StatsViewController(QObject *parent = nullptr);
    // Creates the panes (the memory and battery panes start sampling here).
    StatsViewController(StatsSources sources, QObject *parent = nullptr);
    ~StatsViewController() override;

    QWidget *view() const { return m_view; }
    // Stacks the panes and starts the others' sampling. Runs once.
    void setUp();

    // The pane views in stack order.
    QList<QWidget *> paneViews() const;

    // Not shown when created.
    bool isPanelShown() const { return m_panelShown; }
    void setPanelShown(bool shown);

    NetworkViewController *networkController() const { return m_networkController; }
    DiskViewController *diskController() const { return m_diskController; }
    RAMViewController *ramController() const { return m_ramController; }
    PowerViewController *powerController() const { return m_powerController; }
    CPUViewController *cpuController() const { return m_cpuController; }
    BatteryViewController *batteryController() const { return m_batteryController; }

private:
    void insertBatteryPane();

    StatsSources m_sources;
    QPointer<QWidget> m_view;
    QVBoxLayout *m_stack = nullptr;
    bool m_assembled = false;
    bool m_panelShown = true;

    ProcessFeed *m_processFeed = nullptr;
    NetworkViewController *m_networkController = nullptr;
    DiskViewController *m_diskController = nullptr;
    RAMViewController *m_ramController = nullptr;
    PowerViewController *m_powerController = nullptr;
    CPUViewController *m_cpuController = nullptr;
    BatteryViewController *m_batteryController = nullptr;
};

} // namespace lumadeck
