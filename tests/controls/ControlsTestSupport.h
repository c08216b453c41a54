#pragma once

#include "FakePlayer.h"

#include "controls/MusicViewController.h"
#include "platform/PlayersAgent.h"
#include "ui/LayoutConstraint.h"
#include "ui/PaneResizing.h"

#include <QDBusConnection>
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

} // namespace lumadeck::test
