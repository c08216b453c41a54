#pragma once

#include "FakePlayer.h"

#include "controls/MusicViewController.h"
#include "core/Alerts.h"
#include "platform/PlayersAgent.h"
#include "platform/ToggleService.h"
#include "ui/LayoutConstraint.h"
#include "ui/PaneResizing.h"

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace lumadeck::test {

// An agent over fake players, for a music pane: the test announces players
// with launch() and removes them with quit().
struct FakeAgents {
    std::vector<FakePlayer *> made;
    PlayersAgent *agent = nullptr;

    MusicViewController::AgentFactory factory()
    {
        return [this] {
            auto created = std::make_unique<PlayersAgent>(QDBusConnection(QString()), [this](const QString &name) {
                auto player = std::make_unique<FakePlayer>(name);
                made.push_back(player.get());
                return player;
            });
            agent = created.get();
            return created;
        };
    }

    FakePlayer *launch(const QString &name)
    {
        agent->didLaunchApplication(name);
        return made.back();
    }

    void quit(FakePlayer *player)
    {
        std::erase(made, player);
        agent->didTerminateApplication(player->playerBundleIdentifier());
    }
};

// The panel's side of height changes, held until the test lets them end.
struct HeldResizes final : PaneResizing {
    struct Request {
        QWidget *view;
        int height;
        std::function<void()> done;
    };
    std::vector<Request> requests;

    void resizeView(QWidget *view, int height, std::function<void()> done) override
    {
        requests.push_back({view, height, std::move(done)});
    }

    // Ends the oldest height change still held: the pane gets its height.
    void finish()
    {
        Request request = std::move(requests.front());
        requests.erase(requests.begin());
        constraintForAttribute(request.view, LayoutConstraint::Attribute::Height)->setConstant(request.height);
        request.done();
    }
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
