#include "panel/PanelController.h"

#include "controls/ControlsViewController.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/OGPanel.h"
#include "panel/PanelMaterial.h"
#include "panel/TrackingController.h"
#include "platform/ScreenIdentity.h"
#include "platform/X11WindowHints.h"
#include "shelf/DropController.h"
#include "stats/StatsViewController.h"
#include "themes/ThemeManager.h"
#include "ui/LayoutConstraint.h"
#include "ui/VibrantSegmentButton.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace lumadeck {

namespace {

QWidget *fillingChild(QWidget *parent, const QString &name)
{
    auto *child = new QWidget(parent);
    child->setObjectName(name);
    child->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(child);
    return child;
}

void setBackground(QWidget *view, const QColor &color)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
}

} // namespace

PanelController::PanelController(SettingsStore *settings, std::unique_ptr<PointerSource> pointer, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_statsViewController(new StatsViewController(this))
    , m_controlsViewController(new ControlsViewController(this))
    , m_dropController(new DropController(this))
    , m_window(std::make_unique<OGPanel>())
    , m_trackingController(new TrackingController(settings, std::move(pointer), this))
{
    // Translucency needs an alpha channel in the window, chosen when the
    // window is created; it pays off only where a compositor blends it.
    m_translucent = X11WindowHints::compositorRunning();
    if (m_translucent)
        m_window->setAttribute(Qt::WA_TranslucentBackground);

    m_rootView = fillingChild(m_window.get(), QStringLiteral("rootView"));
    m_backgroundView = fillingChild(m_rootView, QStringLiteral("backgroundView"));

    m_menuView = new QWidget(m_backgroundView);
    m_menuView->setObjectName(QStringLiteral("menuView"));
    m_menuView->setGeometry(panel::kClosedLeftContentX, 0, panel::kOpenWidth, kMenuHeight);
    m_menuButton = new VibrantSegmentButton(m_menuView);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    const int buttonHeight = m_menuButton->sizeHint().height();
    m_menuButton->setGeometry(kMenuMargin, (kMenuHeight - buttonHeight) / 2, panel::kOpenWidth - 2 * kMenuMargin,
                              buttonHeight);
    connect(m_menuButton, &VibrantSegmentButton::triggered, this,
            [this](VibrantSegmentButton *sender) { menuPress(sender->selectedSegment()); });

    m_contentView = new QScrollArea(m_backgroundView);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->setAccessibleName(tr("Panel page"));
    m_contentView->setFrameShape(QFrame::NoFrame);
    // The panes are one panel wide, so the scroll bar lies over their right
    // edge instead of taking width from them: the area's own bar keeps the
    // range and position, and a bar over the page shows them while the page
    // is taller than the panel.
    m_contentView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentView->setWidgetResizable(true);
    m_scrollBar = new QScrollBar(Qt::Vertical, m_contentView);
    m_scrollBar->setObjectName(QStringLiteral("pageScrollBar"));
    m_scrollBar->setAccessibleName(tr("Scroll page"));
    m_scrollBar->hide();
    QScrollBar *areaBar = m_contentView->verticalScrollBar();
    connect(areaBar, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        m_scrollBar->setRange(minimum, maximum);
        m_scrollBar->setPageStep(m_contentView->viewport()->height());
        m_scrollBar->setVisible(maximum > minimum);
    });
    connect(areaBar, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, areaBar, &QScrollBar::setValue);
    m_contentView->viewport()->setAutoFillBackground(false);
    m_contentView->setGeometry(panel::kClosedLeftContentX, kMenuHeight, panel::kOpenWidth, 0);
    m_pagesView = new QWidget;
    m_pagesView->setObjectName(QStringLiteral("pagesView"));
    m_pagesView->setAutoFillBackground(false);
    m_contentView->setWidget(m_pagesView);
    // Both pages are stacked in the same place so that they can cross-fade.
    auto *pages = new QStackedLayout(m_pagesView);
    pages->setStackingMode(QStackedLayout::StackAll);
    pages->setContentsMargins(0, 0, 0, 0);
}

PanelController::~PanelController() = default;

void PanelController::setUp()
{
    auto *center = NotificationCenter::defaultCenter();
    center->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });
    center->addObserver(notifications::ThemeUpdate, this, [this] { themeUpdate(); });

    m_statsViewController->setUp();
    // The Stats page keeps its labels and graphs current only while it can
    // be seen.
    connect(m_window.get(), &OGPanel::shownChanged, this, [this](bool shown) {
        m_windowShown = shown;
        updatePagesShown();
    });
    connect(m_window.get(), &OGPanel::frameChanged, m_trackingController, &TrackingController::windowDidResize);
    connect(m_window.get(), &OGPanel::frameChanged, this, &PanelController::fitContentToFrame);

    m_controlsViewController->setPanel(this);
    m_dropController->setPanel(this);
    m_controlsViewController->setShelfView(m_dropController->view());
    m_controlsViewController->setUp();
    auto *pages = static_cast<QStackedLayout *>(m_pagesView->layout());
    QWidget *controls = m_controlsViewController->view();
    pages->addWidget(controls);
    controls->show();
    setContentHeight(fittingHeight(controls));

    m_trackingController->setPanelController(this);
    // A drag from the shelf out to another program, or one hovering over
    // the shelf, would be cut off if the panel slid away under it.
    m_trackingController->addPaneHoldOpenQuery(
        [shelf = QPointer<DropController>(m_dropController)] { return shelf && shelf->isDragInProgress(); });
    m_trackingController->enableTracking();

    m_animationDuration = m_settings->read(keys::AnimationDuration);
    // An edit in the settings file while Lumadeck runs sets the next slide.
    connect(m_settings, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == keys::AnimationDuration.name)
            m_animationDuration = m_settings->read(keys::AnimationDuration);
    });
}

bool PanelController::isShown() const
{
    return m_window->isVisible() && !m_hiding;
}

QScreen *PanelController::panelScreen() const
{
    return m_window->panelScreen();
}

TrackingControlling *PanelController::trackingController() const
{
    return m_trackingController;
}

QRect PanelController::panelFrame() const
{
    return m_window->frame();
}

bool PanelController::isPanelVisible() const
{
    return m_window->isVisible();
}

panel::Side PanelController::side() const
{
    return panel::sideFromSetting(m_settings->read(keys::Location));
}

void PanelController::moveContent(int x)
{
    m_contentView->move(x, m_contentView->y());
    m_menuView->move(x, m_menuView->y());
}

void PanelController::globalUpdate()
{
    windowLocationUpdate();
}

void PanelController::windowLocationUpdate()
{
    // A panel that is on screen or on its way is closed at once: the new
    // place is for a closed panel, and a closed panel is not on screen.
    if (m_slide) {
        m_slide->stop();
        m_slide = nullptr;
        updateAnimating();
    }
    placeClosed();
    if (m_window->isVisible()) {
        m_hiding = true;
        setPagesShown(false);
        m_trackingController->panelWillHide();
        m_window->hide();
        m_trackingController->panelDidHide();
    }
    m_trackingController->updateTrackingWindow();
    m_trackingController->updateTrackingRect();
}

void PanelController::placeClosed()
{
    followScreen(ScreenIdentity::selectedScreen(m_settings));
    const panel::SlideTarget closed = panel::closedPlacement(side(), m_window->screenGeometry(), m_window->frame());
    moveContent(closed.contentX);
    m_window->setFrame(closed.frame);
}

void PanelController::followScreen(QScreen *screen)
{
    m_window->setPanelScreen(screen);
    if (screen == m_followedScreen)
        return;
    if (m_followedScreen)
        disconnect(m_followedScreen, nullptr, this, nullptr);
    m_followedScreen = screen;
    if (!screen)
        return;
    // Rotation and a new resolution change the geometry; a screen moved
    // among the others changes it too; a desktop panel appearing, leaving or
    // growing changes the available area.
    connect(screen, &QScreen::geometryChanged, this, &PanelController::screenChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &PanelController::screenChanged);
}

void PanelController::screenChanged()
{
    if (!m_window->isVisible() || m_hiding) {
        windowLocationUpdate();
        return;
    }
    placeOpen();
}

void PanelController::placeOpen()
{
    // An open panel stays open: it takes the open place at the edge of the
    // screen as it is now. A slide or resize under way would aim at the old
    // place, so it ends here.
    if (m_slide)
        m_slide->setCurrentTime(m_slide->totalDuration());
    if (m_resize)
        m_resize->setCurrentTime(m_resize->totalDuration());
    const panel::SlideTarget open = panel::slideTarget(side(), true, m_window->screenGeometry(), m_window->frame());
    moveContent(open.contentX);
    m_window->setOpenFrame(open.frame.x(), kMenuHeight + m_contentHeight);
    m_trackingController->updateTrackingWindow();
    m_trackingController->updateTrackingRect();
}

void PanelController::fitContentToFrame()
{
    // The page area is what the frame leaves below the page switch; the
    // page scrolls inside it when it is taller.
    const int visibleHeight = qMax(0, m_window->frame().height() - kMenuHeight);
    const int height = qMin(visibleHeight, m_contentHeight);
    m_contentView->resize(panel::kOpenWidth, height);
    m_scrollBar->setGeometry(panel::kOpenWidth - kScrollBarWidth, 0, kScrollBarWidth, height);
    m_scrollBar->raise();
}

void PanelController::animatePanel(bool show)
{
    if (m_animating)
        return;
    m_hiding = !show;
    setPagesShown(show);
    if (show) {
        m_trackingController->panelWillShow();
        m_window->showActivated();
    } else {
        m_trackingController->panelWillHide();
    }

    const panel::SlideTarget target = panel::slideTarget(side(), show, m_window->screenGeometry(), m_window->frame());
    const int duration = panel::slideDurationMs(m_animationDuration);
    m_animating = true;

    auto *group = new QParallelAnimationGroup(this);
    auto *frame = new QPropertyAnimation(m_window.get(), "slideFrame", group);
    frame->setEndValue(target.frame);
    auto *content = new QPropertyAnimation(m_contentView, "pos", group);
    content->setEndValue(QPoint(target.contentX, m_contentView->y()));
    auto *menu = new QPropertyAnimation(m_menuView, "pos", group);
    menu->setEndValue(QPoint(target.contentX, m_menuView->y()));
    for (QPropertyAnimation *animation : {frame, content, menu}) {
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::Linear);
    }
    connect(group, &QAbstractAnimation::finished, this, &PanelController::animationDidEnd);
    m_slide = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PanelController::setPagesShown(bool shown)
{
    m_pagesShown = shown;
    updatePagesShown();
}

void PanelController::updatePagesShown()
{
    // Only the page in view does the work of being seen (polling, labels,
    // graphs, lookups); the other one keeps at most its histories.
    const bool controls = m_pagesShown && m_currentIndex == 0;
    const bool stats = m_windowShown && m_currentIndex == 1;
    if (controls != m_controlsShown) {
        m_controlsShown = controls;
        m_controlsViewController->setPanelShown(controls);
    }
    if (stats != m_statsShown) {
        m_statsShown = stats;
        m_statsViewController->setPanelShown(stats);
    }
}

void PanelController::updateAnimating()
{
    m_animating = m_slide || m_pageSwitch || m_resize;
}

void PanelController::animationDidEnd()
{
    m_slide = nullptr;
    updateAnimating();
    if (m_hiding) {
        m_window->hide();
        m_trackingController->panelDidHide();
    }
}

void PanelController::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    setBackground(m_rootView, panel::materialColor(theme->material(), m_translucent));
    m_menuButton->applyTheme(*theme);
    setBackground(m_backgroundView, theme->panelColor().toQColor());
}

void PanelController::menuPress(int index)
{
    if (index == m_currentIndex)
        return;
    if (index == 0)
        switchViews(m_statsViewController->view(), m_controlsViewController->view());
    else
        switchViews(m_controlsViewController->view(), m_statsViewController->view());
    m_currentIndex = index;
    updatePagesShown();
}

void PanelController::showPage(int index)
{
    if (index != 0 && index != 1)
        return;
    m_menuButton->setSelectedSegment(index);
    menuPress(index);
}

void PanelController::switchViews(QWidget *oldView, QWidget *newView)
{
    if (!oldView || !newView)
        return;
    // A switch still fading finishes first, so that it hides the page it
    // was fading out and not the one this switch brings in.
    if (m_pageSwitch)
        m_pageSwitch->setCurrentTime(m_pageSwitch->totalDuration());

    auto *pages = static_cast<QStackedLayout *>(m_pagesView->layout());
    if (pages->indexOf(newView) < 0)
        pages->addWidget(newView);
    auto *fadeOut = new QGraphicsOpacityEffect(oldView);
    fadeOut->setOpacity(1.0);
    oldView->setGraphicsEffect(fadeOut);
    auto *fadeIn = new QGraphicsOpacityEffect(newView);
    fadeIn->setOpacity(0.0);
    newView->setGraphicsEffect(fadeIn);
    newView->setGeometry(m_pagesView->rect());
    newView->show();
    newView->raise();
    m_animating = true;

    auto *group = new QParallelAnimationGroup(this);
    auto *out = new QPropertyAnimation(fadeOut, "opacity", group);
    out->setEndValue(0.0);
    auto *in = new QPropertyAnimation(fadeIn, "opacity", group);
    in->setEndValue(1.0);
    auto *height = new QPropertyAnimation(this, "contentHeight", group);
    height->setEndValue(fittingHeight(newView));
    for (QPropertyAnimation *animation : {out, in, height}) {
        animation->setDuration(panel::kPageSwitchMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    connect(group, &QAbstractAnimation::finished, this,
            [this, oldView = QPointer<QWidget>(oldView), newView = QPointer<QWidget>(newView)] {
                if (oldView) {
                    oldView->hide();
                    oldView->setGraphicsEffect(nullptr);
                }
                // The effect renders the page through an offscreen pixmap; without
                // it the page paints directly again.
                if (newView)
                    newView->setGraphicsEffect(nullptr);
                m_pageSwitch = nullptr;
                updateAnimating();
            });
    m_pageSwitch = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

int PanelController::fittingHeight(const QWidget *view)
{
    return qMax(0, view->sizeHint().height());
}

void PanelController::endResize()
{
    m_resize = nullptr;
    m_resizeView = nullptr;
    updateAnimating();
    if (std::function<void()> done = std::exchange(m_resizeDone, {}))
        done();
}

void PanelController::resizeView(QWidget *view, int height, std::function<void()> done)
{
    // Two animations of the panel's height must not run at once. Ending one
    // runs its completion, which may ask for another height: hence the loop.
    std::optional<int> rest;
    while (QAbstractAnimation *running = m_resize) {
        if (m_resizeView == view) {
            // Stopped midway the heights are fractions; the page around the
            // pane is what the running change was heading for.
            rest = m_resizeContentEnd - m_resizePaneEnd;
            running->stop();
        } else
            running->setCurrentTime(running->totalDuration());
        if (m_resize == running)
            endResize();
    }
    if (!view) {
        if (done)
            done();
        return;
    }
    height = qMax(0, height);
    // The pane's own height constraint; a pane that has none gets one at
    // the height it has now.
    LayoutConstraint *constraint = constraintForAttribute(view, LayoutConstraint::Attribute::Height);
    if (!constraint) {
        const int now = view->minimumHeight() == view->maximumHeight() ? view->maximumHeight() : view->height();
        constraint = LayoutConstraint::fix(view, LayoutConstraint::Attribute::Height, now);
    }
    const int target = qMax(0, rest.value_or(m_contentHeight - qRound(constraint->constant())) + height);
    if (!m_window->isVisible()) {
        constraint->setConstant(height);
        setContentHeight(target);
        if (done)
            done();
        return;
    }

    m_animating = true;
    auto *group = new QParallelAnimationGroup(this);
    auto *pane = new QPropertyAnimation(constraint, "constant", group);
    pane->setEndValue(qreal(height));
    auto *panelHeight = new QPropertyAnimation(this, "contentHeight", group);
    panelHeight->setEndValue(target);
    for (QPropertyAnimation *animation : {pane, panelHeight}) {
        animation->setDuration(panel::kPageSwitchMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        if (m_resize == group)
            endResize();
    });
    m_resize = group;
    m_resizeView = view;
    m_resizeContentEnd = target;
    m_resizePaneEnd = height;
    m_resizeDone = std::move(done);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PanelController::toggleView(QWidget *view, bool isShowing, int height, bool animate)
{
    Q_UNUSED(animate) // the window's visibility decides
    resizeView(view, isShowing ? height : 0);
}

void PanelController::setContentHeight(int height)
{
    height = qMax(0, height);
    m_contentHeight = height;
    m_pagesView->setMinimumHeight(height);
    m_pagesView->setMaximumHeight(height);
    const QRect frame = m_window->frame();
    // Asks for the open width as a layout does; a closed panel keeps its
    // width. Mid-slide the slide owns the width.
    const int width = m_slide ? frame.width() : panel::kOpenWidth;
    m_window->setFrame(QRect(frame.x(), frame.y(), width, kMenuHeight + height));
    fitContentToFrame();
}

} // namespace lumadeck
