#pragma once

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsStore.h"
#include "platform/ToggleService.h"
#include "themes/ThemeManager.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace lumadeck::test {

// A theme store on a settings file of its own, installed as the
// process-wide one while it lives, so that no test reads or writes the
// user's settings.
struct ThemeScope {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("defaults.json"))};
    ThemeManager manager{&store, NotificationCenter::defaultCenter()};

    ThemeScope() { ThemeManager::setShared(&manager); }
    ~ThemeScope() { ThemeManager::setShared(nullptr); }
    Q_DISABLE_COPY_MOVE(ThemeScope)
};

// A system switch the test drives: it is there or not, on or off, and it
// answers a change by switching or by refusing, as told.
class FakeToggleService final : public ToggleService
{
    Q_OBJECT

public:
    enum class Answer { Switch, Refuse, Nothing };

    void start() override { ++starts; }
    bool isAvailable() const override { return available; }
    QString unavailableReason() const override { return available ? QString() : reason; }
    bool isOn() const override { return available && on; }
    void setOn(bool wanted) override
    {
        asked << wanted;
        if (answer == Answer::Switch)
            set(true, wanted);
        else if (answer == Answer::Refuse)
            Q_EMIT failed(QStringLiteral("refused by the test"));
    }

    void set(bool isAvailable, bool isOn, const QString &why = QStringLiteral("The service is not running."))
    {
        available = isAvailable;
        on = isOn;
        reason = why;
        notifyIfChanged();
    }

    bool available = false;
    bool on = false;
    QString reason = QStringLiteral("The service is not running.");
    Answer answer = Answer::Switch;
    QList<bool> asked;
    int starts = 0;
};

// Collects the alerts shown while it lives.
class AlertRecorder final
{
public:
    struct Alert {
        QString title;
        QString message;
        AlertStyle style;
    };

    AlertRecorder()
    {
        m_previous = Alerts::setPresenter([this](const QString &title, const QString &message, AlertStyle style) {
            alerts << Alert{title, message, style};
        });
    }
    ~AlertRecorder() { Alerts::setPresenter(m_previous); }
    Q_DISABLE_COPY_MOVE(AlertRecorder)

    QList<Alert> alerts;

private:
    Alerts::Presenter m_previous;
};

} // namespace lumadeck::test
