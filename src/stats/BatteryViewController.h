#pragma once

#include "platform/Battery.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace lumadeck {

class OGBar;

// The battery pane: charge as a bar and a percentage, power mode, remaining
// time, charge cycles, the condition the system reports and the full-charge
// capacity against the design capacity.
//
// The pane opens the battery when it is created. Whether the machine has one
// is known when the battery answers (presenceDecided()); without one the
// pane never samples and the page leaves it out. With one it refreshes every
// kIntervalMs and whenever the system reports a change, as long as it is
// shown: it keeps no history, so while nobody can see it the battery is not
// read at all, and showing it asks for fresh figures at once.
class BatteryViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatteryViewController)

public:
    static constexpr int kIntervalMs = 20000;

    // The battery is not owned and must outlive the pane.
    explicit BatteryViewController(Battery *battery, QObject *parent = nullptr);
    ~BatteryViewController() override;

    QWidget *view() const { return m_view; }
    // Whether the battery could be opened; empty until it answered.
    std::optional<bool> isPresent() const { return m_present; }

    // Rewrites the labels and the bar from the battery's last figures.
    void update();

    // Whether anybody can see the pane; shown when created.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    OGBar *bar() const { return m_bar; }
    QLabel *currentChargeLabel() const { return m_currentChargeLabel; }
    QLabel *currentModeLabel() const { return m_currentModeLabel; }
    QLabel *remainingLabel() const { return m_remainingLabel; }
    QLabel *cyclesLabel() const { return m_cyclesLabel; }
    QLabel *conditionLabel() const { return m_conditionLabel; }
    QLabel *capacityLabel() const { return m_capacityLabel; }
    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    // Once, when the battery answered the opening.
    void presenceDecided(bool present);

private:
    void batteryOpened(bool success);

    Battery *m_battery;
    std::optional<bool> m_present;
    QPointer<QWidget> m_view;
    OGBar *m_bar = nullptr;
    QLabel *m_currentChargeLabel = nullptr;
    QLabel *m_currentModeLabel = nullptr;
    QLabel *m_remainingLabel = nullptr;
    QLabel *m_cyclesLabel = nullptr;
    QLabel *m_conditionLabel = nullptr;
    QLabel *m_capacityLabel = nullptr;
    QTimer m_timer;
    bool m_shown = true;
};

} // namespace lumadeck
