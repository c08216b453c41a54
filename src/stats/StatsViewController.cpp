/*
 * Builds the Stats page: a zero-margin vertical layout on m_view, into which setUp() puts the CPU,
 * RAM, network and power pane views, then a trailing stretch. The battery pane goes in at index 4
 * if its presence is already known at setUp(), or later when presenceDecided reports true.
 * setPanelShown() forwards visibility to the process feed and to each pane except disk. The
 * destructor deletes the controllers itself instead of leaving that to QObject.
 */
#include "stats/StatsViewController.h"

#include "stats/BatteryViewController.h"
#include "stats/CPUViewController.h"
#include "stats/DiskViewController.h"
#include "stats/NetworkViewController.h"
#include "stats/PowerViewController.h"
#include "stats/ProcessFeed.h"
#include "stats/RAMViewController.h"

#include <QVBoxLayout>
#include <QWidget>

namespace lumadeck {

StatsViewController::StatsViewController(QObject *parent)
    : StatsViewController(StatsSources::system(), parent)
{}

StatsViewController::StatsViewController(StatsSources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_view(new QWidget)
    , m_stack(new QVBoxLayout(m_view))
{
    m_view->setObjectName(QStringLiteral("StatsViewController"));
    m_view->setAccessibleName(tr("Stats"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);

    // The feed is created before the RAM and CPU controllers because both take it as a constructor
    // argument.
    m_processFeed = new ProcessFeed(m_sources.processes.get(), m_sources.clock, this);
    m_networkController = new NetworkViewController(m_sources.network.get(), m_sources.clock, m_sources.settings, this);
    m_diskController = new DiskViewController(this);
    m_ramController = new RAMViewController(m_sources.memory.get(), m_processFeed, this);
    m_powerController = new PowerViewController(m_sources.power.get(), this);
    m_cpuController = new CPUViewController(m_sources.cpu.get(), m_processFeed, this);
    m_batteryController = new BatteryViewController(m_sources.battery.get(), this);
    connect(m_batteryController, &BatteryViewController::presenceDecided, this, [this](bool present) {
        // Before setUp() the signal only records nothing here; setUp() then reads isPresent()
        // itself, so either arrival order ends with the pane inserted once.
        if (present && m_assembled)
            insertBatteryPane();
    });
    // m_panelShown starts true, so this call passes the equality guard and pushes the hidden state
    // into the feed and every pane.
    setPanelShown(false);
}

StatsViewController::~StatsViewController()
{
    // The panes hold raw pointers to the sources in m_sources, which die
    // before QObject's destructor would delete the panes.
    delete m_batteryController;
    delete m_cpuController;
    delete m_powerController;
    delete m_ramController;
    delete m_diskController;
    delete m_networkController;
    // The feed goes last because the RAM and CPU panes were given a pointer to it.
    delete m_processFeed;
    // The panel may have reparented the view; delete it only if nobody did.
    if (m_view && !m_view->parent())
        delete m_view;
}

void StatsViewController::setUp()
{
    if (m_assembled)
        return;
    m_assembled = true;
    m_stack->insertWidget(0, m_cpuController->view(), 0, Qt::AlignHCenter);
    m_cpuController->viewDidLoad();
    m_stack->insertWidget(1, m_ramController->view(), 0, Qt::AlignHCenter);
    m_stack->insertWidget(2, m_networkController->view(), 0, Qt::AlignHCenter);
    m_networkController->viewDidLoad();
    m_stack->insertWidget(3, m_powerController->view(), 0, Qt::AlignHCenter);
    m_powerController->viewDidLoad();
    // The stretch sits at index 4, after the four panes.
    m_stack->addStretch(1);
    // Inserting at index 4 places the battery before the stretch, so it ends up as the last pane.
    if (m_batteryController->isPresent().value_or(false))
        insertBatteryPane();
    m_processFeed->start();
}

void StatsViewController::setPanelShown(bool shown)
{
    if (shown == m_panelShown)
        return;
    m_panelShown = shown;
    m_processFeed->setActive(shown);
    m_cpuController->setShown(shown);
    m_ramController->setShown(shown);
    m_networkController->setShown(shown);
    m_powerController->setShown(shown);
    m_batteryController->setShown(shown);
}

void StatsViewController::insertBatteryPane()
{
    // Index 4 relies on setUp() having already placed the four panes; the stretch shifts down
    // behind the battery.
    m_stack->insertWidget(4, m_batteryController->view(), 0, Qt::AlignHCenter);
}

QList<QWidget *> StatsViewController::paneViews() const
{
    QList<QWidget *> views;
    for (int i = 0; i < m_stack->count(); ++i) {
        // The stretch item has no widget, so it is skipped and only pane views are returned.
        if (QWidget *widget = m_stack->itemAt(i)->widget())
            views.append(widget);
    }
    return views;
}

} // namespace lumadeck
