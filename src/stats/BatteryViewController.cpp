/*
 * Builds the battery pane and keeps it in step with a Battery. The constructor lays out the bar
 * and labels, connects timer ticks to Battery::refresh and the battery's changed() signal to
 * update(), and then opens the battery. m_present and m_shown together gate everything: the timer
 * runs only while both are true, and update() returns early otherwise. A label whose figure is
 * missing keeps its last text.
 */
#include "stats/BatteryViewController.h"

#include "charts/OGBar.h"
#include "stats/PaneWidgets.h"
#include "stats/StatsText.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace lumadeck {

BatteryViewController::BatteryViewController(Battery *battery, QObject *parent)
    : QObject(parent)
    , m_battery(battery)
    , m_view(panewidgets::makePane(u"BatteryView"_s))
{
    QBoxLayout *layout = panewidgets::paneLayout(m_view);
    auto *chargeRow = new QHBoxLayout;
    m_bar = new OGBar(m_view);
    m_bar->setBarRadius(3);
    m_bar->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    m_bar->setBarColor(QColor::fromRgbF(67 / 255.0f, 186 / 255.0f, 112 / 255.0f, 1.0f));
    m_bar->setHorizontal(true);
    m_bar->setFixedHeight(8);
    m_currentChargeLabel = panewidgets::makeFigureLabel(u"Battery charge"_s, m_view);
    chargeRow->addWidget(m_bar, 1);
    chargeRow->addWidget(m_currentChargeLabel);
    layout->addLayout(chargeRow);

    m_currentModeLabel = panewidgets::makeFigureLabel(u"Power mode"_s, m_view);
    m_remainingLabel = panewidgets::makeFigureLabel(u"Time remaining"_s, m_view);
    m_cyclesLabel = panewidgets::makeFigureLabel(u"Charge cycles"_s, m_view);
    m_conditionLabel = panewidgets::makeFigureLabel(u"Battery condition"_s, m_view);
    m_capacityLabel = panewidgets::makeFigureLabel(u"Battery capacity"_s, m_view);
    layout->addLayout(panewidgets::makeFigureRow({{QString(), m_currentModeLabel}, {QString(), m_remainingLabel}}));
    layout->addLayout(panewidgets::makeFigureRow({{u"Cycles"_s, m_cyclesLabel}, {u"Capacity"_s, m_capacityLabel}}));
    layout->addLayout(panewidgets::makeFigureRow({{u"Condition"_s, m_conditionLabel}}));

    // The timer is not started here; it starts only once the battery has answered and the pane is
    // shown.
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, m_battery, &Battery::refresh);
    connect(m_battery, &Battery::changed, this, &BatteryViewController::update);
    connect(m_battery, &Battery::opened, this, &BatteryViewController::batteryOpened);
    // open() is called after the connections, so an answer that comes during the call still
    // reaches batteryOpened.
    m_battery->open();
}

BatteryViewController::~BatteryViewController()
{
    // Once the view has been placed in a parent widget, that parent deletes it. The QPointer
    // becomes null if the view has already been destroyed.
    if (m_view && !m_view->parent())
        delete m_view;
}

void BatteryViewController::batteryOpened(bool success)
{
    // This tests whether an answer has been stored, not its value, so a first failure is just as
    // final as a success.
    if (m_present)
        return; // decided once, for the whole run
    m_present = success;
    // A pane that is hidden at this point starts sampling later, in setShown(true).
    if (success && m_shown) {
        m_timer.start();
        update();
    }
    Q_EMIT presenceDecided(success);
}

void BatteryViewController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Before the answer, or without a battery, only m_shown is recorded; batteryOpened reads it
    // later.
    if (!m_present.value_or(false))
        return;
    if (!shown) {
        m_timer.stop();
        return;
    }
    // Asks for fresh figures and redraws at once rather than waiting up to kIntervalMs for the
    // next tick.
    m_battery->refresh();
    update();
    m_timer.start();
}

void BatteryViewController::update()
{
    if (!m_present.value_or(false) || !m_shown)
        return;
    const BatteryStatus status = m_battery->status();
    if (status.cycleCount)
        m_cyclesLabel->setText(QString::number(*status.cycleCount));
    if (status.charge) {
        m_currentChargeLabel->setText(statstext::wholePercent(*status.charge));
        // The charge is a percentage and the bar takes a fraction, so 73 becomes 0.73.
        m_bar->setGrade(float(*status.charge / 100.0));
    }
    // A battery that reports no design capacity has no share to show.
    if (status.maxCapacity && status.designCapacity && *status.maxCapacity >= 0 && *status.designCapacity > 0) {
        // The full-charge capacity is divided by the design capacity; when ratioPercent gives
        // nothing, the label keeps its old text.
        if (const auto capacity =
                statstext::ratioPercent(quint64(*status.maxCapacity), quint64(*status.designCapacity)))
            m_capacityLabel->setText(*capacity);
    }
    m_currentModeLabel->setText(statstext::powerMode(status.acPowered, status.charging));
    if (status.condition)
        m_conditionLabel->setText(*status.condition);
    // The estimate that matters depends on charging: minutes to full while charging, minutes to
    // empty otherwise. The label changes only when that one exists, and any absent figure is
    // passed as 0.
    const std::optional<qint64> &estimate = status.charging ? status.minutesToFull : status.minutesToEmpty;
    if (estimate) {
        m_remainingLabel->setText(statstext::remaining(
            status.acPowered, status.charging, status.minutesToEmpty.value_or(0), status.minutesToFull.value_or(0)));
    }
}

} // namespace lumadeck
