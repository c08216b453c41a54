/*
 * Runs the music pane. A bottom strip with the transport buttons and volume is always visible. A
 * top part with the cover, titles and position is revealed as the pane grows from kCollapsedHeight
 * to kExpandedHeight. The players agent is created lazily, on the first global update, through the
 * factory. The agent reports players that launch or terminate, and each player reports its changes
 * and poll results back through delegate callbacks. The pane binds one current player and polls it
 * on a timer only while the panel is shown. It resizes itself through the panel when a running
 * player with a track appears or goes away.
 */
#include "controls/MusicViewController.h"

#include "controls/CoverView.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"
#include "ui/FlatButton.h"
#include "ui/GlowImageView.h"
#include "ui/LayoutConstraint.h"
#include "ui/PaneResizing.h"
#include "ui/ScrollingTextField.h"
#include "ui/TemplateImage.h"
#include "ui/TrackSlider.h"
#include "ui/VibrantSlider.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QResizeEvent>

namespace lumadeck {

namespace {

// The top part is exactly the extra height, so at full height it starts at y 0 and ends where the
// bottom strip begins.
constexpr int kTopHeight = MusicViewController::kExpandedHeight - MusicViewController::kCollapsedHeight;
constexpr QSize kButtonSize(36, 36);
constexpr QSize kButtonImageSize(22, 22);
constexpr QSize kVolumeImageSize(16, 16);

// The pane's view lays its two parts out itself: the transport and volume
// at the bottom, the cover, titles and position above them, revealed from
// the top as the pane grows.
class MusicView final : public QWidget
{
public:
    // Lets the controller relay out without the view knowing about it. This fires on every resize,
    // including each step of a panel animation.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

qreal pixelRatio()
{
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

} // namespace

MusicViewController::MusicViewController(QObject *parent)
    : MusicViewController([] { return std::make_unique<PlayersAgent>(QDBusConnection::sessionBus()); }, parent)
{}

MusicViewController::MusicViewController(AgentFactory agentFactory, QObject *parent)
    : QObject(parent)
    , m_agentFactory(std::move(agentFactory))
{
    // The placeholder shape shown in the cover when a track has no artwork.
    m_defaultAlbumImage = templateImage(QStringLiteral("music"), QSize(64, 64), pixelRatio());
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &MusicViewController::timerPoll);
    buildView();
    auto *center = NotificationCenter::defaultCenter();
    center->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });
    observeThemeUpdate(this, [this] { themeUpdate(); });
    themeUpdate();
}

MusicViewController::~MusicViewController()
{
    // The players go with the agent; none may call back into a half-gone
    // pane.
    m_currentPlayer = nullptr;
    if (m_agent) {
        // Each player's delegate is cleared before the agent that owns the players is destroyed.
        for (Player *player : m_agent->runningPlayers())
            player->setDelegate(nullptr);
        m_agent->setDelegate(nullptr);
    }
    m_agent.reset();
    // Deleted only while it has no parent. Once the page has inserted it, the page's widget owns
    // it.
    if (m_view && !m_view->parent())
        delete m_view;
}

void MusicViewController::buildView()
{
    auto *view = new MusicView;
    m_view = view;
    view->setObjectName(QStringLiteral("MusicViewController"));
    view->setAccessibleName(tr("Music"));
    view->setFixedWidth(kPaneWidth);
    // The view's height is pinned by a constraint that starts collapsed. height() reads that
    // constant, not the widget's current height.
    m_height = LayoutConstraint::fix(view, LayoutConstraint::Attribute::Height, kCollapsedHeight);

    m_top = new QWidget(view);
    m_top->setFixedSize(kPaneWidth, kTopHeight);
    m_imageView = new CoverView(m_top);
    // A 110-pixel square, centred horizontally, 10 pixels below the top edge.
    m_imageView->setGeometry((kPaneWidth - 110) / 2, 10, 110, 110);
    m_trackLabel = new ScrollingTextField(m_top);
    QFont titleFont = m_trackLabel->font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    m_trackLabel->setFont(titleFont);
    m_trackLabel->setGeometry(15, 126, kPaneWidth - 30, 20);
    m_trackLabel->setAlignment(Qt::AlignHCenter);
    m_trackLabel->setAccessibleDescription(tr("Track title"));
    m_albumLabel = new ScrollingTextField(m_top);
    QFont albumFont = m_albumLabel->font();
    albumFont.setPixelSize(12);
    m_albumLabel->setFont(albumFont);
    m_albumLabel->setGeometry(15, 147, kPaneWidth - 30, 17);
    m_albumLabel->setAlignment(Qt::AlignHCenter);
    m_albumLabel->setAccessibleDescription(tr("Track artist and album"));
    // Titles stay hidden and still until the pane expands. animateMusicUI sets their speed once
    // the growth finishes.
    for (ScrollingTextField *label : {m_trackLabel, m_albumLabel}) {
        label->setSpeed(0);
        label->hide();
    }
    m_trackSlider = new TrackSlider(m_top);
    m_trackSlider->setGeometry(15, 169, kPaneWidth - 30, TrackSlider::kHeight);
    m_trackSlider->setAccessibleName(tr("Track position"));
    connect(m_trackSlider, &TrackSlider::userChanged, this, &MusicViewController::trackPress);

    m_bottom = new QWidget(view);
    m_bottom->setFixedSize(kPaneWidth, kCollapsedHeight);
    const qreal ratio = pixelRatio();
    auto transport = [this, ratio](const QString &name, const QString &image, int x) {
        auto *button = new FlatButton(m_bottom);
        button->setAccessibleName(name);
        button->setImage(templateImage(image, kButtonImageSize, ratio));
        button->setGeometry(x, 8, kButtonSize.width(), kButtonSize.height());
        return button;
    };
    // Play is centred, with previous and next 56 pixels to either side, all at y 8.
    const int playX = (kPaneWidth - kButtonSize.width()) / 2;
    m_previousButton = transport(tr("Previous track"), QStringLiteral("previous"), playX - 56);
    m_playButton = transport(tr("Play or pause"), QStringLiteral("play"), playX);
    m_nextButton = transport(tr("Next track"), QStringLiteral("next"), playX + 56);
    connect(m_previousButton, &QAbstractButton::clicked, this, &MusicViewController::previousPress);
    connect(m_playButton, &QAbstractButton::clicked, this, &MusicViewController::playPress);
    connect(m_nextButton, &QAbstractButton::clicked, this, &MusicViewController::nextPress);
    setPlayImage(QStringLiteral("play"));

    m_volumeLowView = new GlowImageView(m_bottom);
    m_volumeLowView->setImage(templateImage(QStringLiteral("volume-low"), kVolumeImageSize, ratio));
    m_volumeLowView->setGeometry(15, 55, kVolumeImageSize.width(), kVolumeImageSize.height());
    m_volumeLowView->setAccessibleName(tr("Quiet"));
    m_volumeHighView = new GlowImageView(m_bottom);
    m_volumeHighView->setImage(templateImage(QStringLiteral("volume-high"), kVolumeImageSize, ratio));
    m_volumeHighView->setGeometry(kPaneWidth - 15 - kVolumeImageSize.width(), 55, kVolumeImageSize.width(),
                                  kVolumeImageSize.height());
    m_volumeHighView->setAccessibleName(tr("Loud"));
    m_volumeSlider = new VibrantSlider(m_bottom);
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setSingleStep(5);
    m_volumeSlider->setPageStep(10);
    m_volumeSlider->setAccessibleName(tr("Volume"));
    // The slider spans 39 pixels in from each side, leaving room for the 16-pixel speaker icons
    // placed at 15 pixels from each edge.
    m_volumeSlider->setGeometry(39, 53, kPaneWidth - 78, VibrantSlider::kKnobSize);
    connect(m_volumeSlider, &VibrantSlider::userChanged, this, &MusicViewController::volumePress);
    // The speaker icons glow while the knob is held.
    connect(m_volumeSlider, &QAbstractSlider::sliderPressed, this, [this] {
        m_volumeLowView->animateGlow(true);
        m_volumeHighView->animateGlow(true);
    });
    connect(m_volumeSlider, &QAbstractSlider::sliderReleased, this, [this] {
        m_volumeLowView->animateGlow(false);
        m_volumeHighView->animateGlow(false);
    });

    view->onResize = [this] { layOut(); };
    // Positions both parts once now, before any resize has happened.
    layOut();
}

void MusicViewController::layOut()
{
    const int h = m_view->height();
    // Both parts hang from the bottom edge. At kCollapsedHeight, the top part sits at -kTopHeight,
    // above the view and out of sight. At kExpandedHeight, it sits at 0.
    m_bottom->move(0, h - kCollapsedHeight);
    m_top->move(0, h - kExpandedHeight);
}

int MusicViewController::height() const
{
    return qRound(m_height->constant());
}

void MusicViewController::setPlayImage(const QString &name)
{
    // Skips reloading the icon when the state has not changed, which happens on most polls.
    if (name == m_playImageName)
        return;
    m_playImageName = name;
    m_playButton->setImage(templateImage(name, kButtonImageSize, pixelRatio()));
    // What a press does now, for screen readers.
    m_playButton->setAccessibleDescription(name == u"pause" ? tr("Pause") : tr("Play"));
}

void MusicViewController::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    m_trackLabel->setTextColor(theme->resolvedLabelColor());
    m_albumLabel->setTextColor(theme->resolvedSecondaryLabelColor());
    m_imageView->setTemplateColor(theme->resolvedSecondaryLabelColor());
    for (FlatButton *button : {m_previousButton, m_playButton, m_nextButton}) {
        button->setColor(Color::clearColor());
        button->setActiveColor(Color::clearColor());
        button->setDetailColor(theme->resolvedLabelColor());
        button->setActiveDetailColor(theme->activeColor());
    }
    m_trackSlider->update();
    m_volumeSlider->update();
}

void MusicViewController::globalUpdate()
{
    // The agent is created only once, and later global updates do nothing. An empty factory leaves
    // the pane with no agent and no players.
    if (m_agent)
        return;
    m_agent = m_agentFactory ? m_agentFactory() : nullptr;
    if (m_agent) {
        m_agent->setDelegate(this);
        m_agent->start();
    }
    setPlayImage(QStringLiteral("play"));
    // The timer runs only while the panel is open. setPanelShown starts and stops it afterwards.
    if (m_panelShown)
        m_timer.start();
    animateMusicUI();
}

void MusicViewController::setPanelShown(bool shown)
{
    m_panelShown = shown;
    if (!shown) {
        m_timer.stop();
        return;
    }
    // Without an agent there is nothing to poll. globalUpdate() starts the timer once the agent
    // exists.
    if (!m_agent)
        return;
    m_timer.start();
    // Polls at once, so the opened panel shows current values without waiting kPollMs.
    timerPoll();
}

void MusicViewController::bind(Player *player)
{
    m_currentPlayer = player;
    // A null player shows the play icon and clears the cover through updateTrackInfo.
    setPlayImage(player && player->playbackState() == PlaybackState::Playing ? QStringLiteral("pause")
                                                                             : QStringLiteral("play"));
    updateTrackInfo();
    if (player) {
        m_trackSlider->setDoubleValue(player->playerPosition());
        m_volumeSlider->setValue(player->volume());
    }
    // timerPoll also calls animateMusicUI, so both branches settle the pane's height.
    if (m_panelShown)
        timerPoll();
    else
        animateMusicUI();
}

void MusicViewController::updateTrackInfo()
{
    const std::optional<Track> track = m_currentPlayer ? m_currentPlayer->currentTrack() : std::nullopt;
    // With no player or no track, only the cover is cleared. The labels and sliders keep their
    // last values, while collapsing hides the labels.
    if (!track) {
        m_imageView->clear();
        return;
    }
    if (track->artwork.isNull())
        m_imageView->setTemplateImage(m_defaultAlbumImage);
    else
        m_imageView->setImage(track->artwork);
    m_trackLabel->setStringValue(track->trackName);
    // Joins artist and album with an em dash, for example "Artist — Album".
    m_albumLabel->setStringValue(track->artistName + QStringLiteral(" %1 ").arg(QChar(0x2014)) + track->albumName);
    m_trackSlider->setMaxValue(track->duration);
}

void MusicViewController::timerPoll()
{
    if (m_currentPlayer && m_currentPlayer->isRunning())
        m_currentPlayer->poll();
    animateMusicUI();
}

void MusicViewController::playerDidPoll(Player *player)
{
    // Ignores poll results from a player that is not bound or is no longer running.
    if (player != m_currentPlayer || !player->isRunning())
        return;
    const int volume = player->volume();
    const QPropertyAnimation &animation = m_volumeSlider->valueAnimation();
    // Compares against where the slider is heading, so a poll during a volume animation toward the
    // same value does not restart it.
    const int heading =
        animation.state() == QAbstractAnimation::Running ? animation.endValue().toInt() : m_volumeSlider->value();
    if (heading != volume)
        m_volumeSlider->animateToValue(volume);
    if (m_trackSlider->doubleValue() != player->playerPosition())
        m_trackSlider->setDoubleValue(player->playerPosition());
}

void MusicViewController::animateMusicUI()
{
    // The pane should be expanded only while the bound player is running and has a track.
    const bool wanted = m_currentPlayer && m_currentPlayer->isRunning() && m_currentPlayer->currentTrack();
    // The expanded state is judged from the constraint's constant against a threshold, not from
    // the widget's current height.
    const bool expanded = height() > kExpandedThreshold;
    // While a resize is running, changes are not acted on. The done callback calls this method
    // again to catch up.
    if (wanted == expanded || m_animating)
        return;
    m_animating = true;
    m_trackLabel->setVisible(wanted);
    m_albumLabel->setVisible(wanted);
    m_imageView->setOpacity(wanted ? 1.0 : 0.0);
    // The QPointer guards against the controller being destroyed before the panel's resize
    // finishes.
    resizeTo(wanted ? kExpandedHeight : kCollapsedHeight, [self = QPointer<MusicViewController>(this), wanted] {
        if (!self)
            return;
        const double speed = wanted ? kExpandedScrollSpeed : 0.0;
        self->m_trackLabel->setSpeed(speed);
        self->m_albumLabel->setSpeed(speed);
        self->m_animating = false;
        // Whatever changed meanwhile is caught up with now.
        self->animateMusicUI();
    });
}

void MusicViewController::resizeTo(int height, std::function<void()> done)
{
    // Without a panel, the height is set at once and done() runs synchronously. Its nested
    // animateMusicUI call then finds wanted equal to expanded and returns.
    if (m_panel) {
        m_panel->resizeView(m_view, height, std::move(done));
        return;
    }
    m_height->setConstant(height);
    done();
}

void MusicViewController::playPress()
{
    // Sent even to a player that does not answer; it may be starting.
    if (m_currentPlayer)
        m_currentPlayer->playpause();
}

void MusicViewController::previousPress()
{
    if (m_currentPlayer)
        m_currentPlayer->previous();
}

void MusicViewController::nextPress()
{
    if (m_currentPlayer)
        m_currentPlayer->next();
}

void MusicViewController::trackPress(double seconds)
{
    // Seeking and volume changes go only to a running player, unlike the transport buttons.
    if (m_currentPlayer && m_currentPlayer->isRunning())
        m_currentPlayer->setPlayerPosition(seconds);
}

void MusicViewController::volumePress(int volume)
{
    if (m_currentPlayer && m_currentPlayer->isRunning())
        m_currentPlayer->setVolume(volume);
}

void MusicViewController::playerDidChange(Player *player)
{
    if (player != m_currentPlayer) {
        // Another player that starts playing takes the pane over.
        if (player->playbackState() == PlaybackState::Playing && m_agent && m_agent->preferredPlayer() == player)
            bind(player);
        return;
    }
    // A stopped player keeps its last track info. animateMusicUI collapses the pane if its track
    // is gone.
    if (player->playbackState() != PlaybackState::Stopped)
        updateTrackInfo();
    setPlayImage(player->playbackState() == PlaybackState::Playing ? QStringLiteral("pause") : QStringLiteral("play"));
    animateMusicUI();
}

void MusicViewController::playersAgentDidLaunchPlayer(PlayersAgent *, Player *player)
{
    // Every launched player becomes a delegate source and is started. It is bound only if no
    // player is bound yet.
    player->setDelegate(this);
    player->start();
    if (!m_currentPlayer)
        bind(player);
}

void MusicViewController::playersAgentDidTerminatePlayer(PlayersAgent *agent, Player *player)
{
    player->setDelegate(nullptr);
    if (player != m_currentPlayer)
        return;
    m_currentPlayer = nullptr;
    // Falls back to the agent's preferred player. If that is null, bind clears the pane and it
    // collapses.
    bind(agent->preferredPlayer());
}

} // namespace lumadeck
