#pragma once

#include "platform/Player.h"
#include "platform/PlayersAgent.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace lumadeck {

class CoverView;
class FlatButton;
class GlowImageView;
class LayoutConstraint;
class PaneResizing;
class ScrollingTextField;
class TrackSlider;
class VibrantSlider;

// The music pane of the Controls page: cover art, the scrolling title and
// artist/album lines, previous / play-pause / next, the track position with
// its times, and the volume between two speaker icons.
//
// On "globalUpdate" it starts a PlayersAgent and binds one of the players it
// finds: the one that is playing, else the one seen most recently. It binds
// again when the bound player leaves or another one starts playing. State
// and track changes come from the player at any time; position and volume
// are asked for every kPollMs, but only while the panel is shown, and at
// once when it opens.
//
// The pane is kCollapsedHeight high (transport and volume) and grows to
// kExpandedHeight while a running player has a track. Height changes go
// through the panel (PaneResizing); one at a time, and the state is looked
// at again when one ends.
class MusicViewController final : public QObject, public PlayerDelegate, public PlayersAgentDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MusicViewController)

public:
    static constexpr int kCollapsedHeight = 87;
    static constexpr int kExpandedHeight = 282;
    static constexpr int kExpandedThreshold = 200;
    static constexpr int kPollMs = 200;
    static constexpr double kExpandedScrollSpeed = 0.05;
    static constexpr int kPaneWidth = 270;

    using AgentFactory = std::function<std::unique_ptr<PlayersAgent>()>;

    // Players on the session bus.
    explicit MusicViewController(QObject *parent = nullptr);
    explicit MusicViewController(AgentFactory agentFactory, QObject *parent = nullptr);
    ~MusicViewController() override;

    QWidget *view() const { return m_view; }
    void setPanel(PaneResizing *panel) { m_panel = panel; }
    void setPanelShown(bool shown);
    bool isPanelShown() const { return m_panelShown; }

    void globalUpdate();
    void themeUpdate();
    void updateTrackInfo();
    void timerPoll();
    void animateMusicUI();

    void playPress();
    void previousPress();
    void nextPress();
    void trackPress(double seconds);
    void volumePress(int volume);

    // PlayerDelegate
    void playerDidChange(Player *player) override;
    void playerDidPoll(Player *player) override;
    // PlayersAgentDelegate
    void playersAgentDidLaunchPlayer(PlayersAgent *agent, Player *player) override;
    void playersAgentDidTerminatePlayer(PlayersAgent *agent, Player *player) override;

    Player *currentPlayer() const { return m_currentPlayer; }
    PlayersAgent *agent() const { return m_agent.get(); }
    const QTimer &timer() const { return m_timer; }
    bool animating() const { return m_animating; }
    // The pane's height now.
    int height() const;
    // "play" or "pause": the image on the play button.
    QString playImageName() const { return m_playImageName; }
    QImage defaultAlbumImage() const { return m_defaultAlbumImage; }

    GlowImageView *volumeHighView() const { return m_volumeHighView; }
    GlowImageView *volumeLowView() const { return m_volumeLowView; }
    FlatButton *playButton() const { return m_playButton; }
    FlatButton *previousButton() const { return m_previousButton; }
    FlatButton *nextButton() const { return m_nextButton; }
    CoverView *imageView() const { return m_imageView; }
    VibrantSlider *volumeSlider() const { return m_volumeSlider; }
    TrackSlider *trackSlider() const { return m_trackSlider; }
    ScrollingTextField *trackLabel() const { return m_trackLabel; }
    ScrollingTextField *albumLabel() const { return m_albumLabel; }

private:
    void buildView();
    void layOut();
    void bind(Player *player);
    void setPlayImage(const QString &name);
    void resizeTo(int height, std::function<void()> done);

    AgentFactory m_agentFactory;
    std::unique_ptr<PlayersAgent> m_agent;
    Player *m_currentPlayer = nullptr;
    PaneResizing *m_panel = nullptr;
    QTimer m_timer;
    bool m_panelShown = false;
    bool m_animating = false;
    QString m_playImageName;
    QImage m_defaultAlbumImage;

    QPointer<QWidget> m_view;
    LayoutConstraint *m_height = nullptr;
    QWidget *m_top = nullptr;
    QWidget *m_bottom = nullptr;
    GlowImageView *m_volumeHighView = nullptr;
    GlowImageView *m_volumeLowView = nullptr;
    FlatButton *m_playButton = nullptr;
    FlatButton *m_previousButton = nullptr;
    FlatButton *m_nextButton = nullptr;
    CoverView *m_imageView = nullptr;
    VibrantSlider *m_volumeSlider = nullptr;
    TrackSlider *m_trackSlider = nullptr;
    ScrollingTextField *m_trackLabel = nullptr;
    ScrollingTextField *m_albumLabel = nullptr;
};

} // namespace lumadeck
