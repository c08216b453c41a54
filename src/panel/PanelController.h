#pragma once

#include "core/SettingsKeys.h"
#include "panel/PanelControlling.h"
#include "panel/PanelGeometry.h"
#include "panel/PointerSource.h"
#include "panel/TrackedPanel.h"
#include "ui/PaneResizing.h"

#include <QAbstractAnimation>
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QScrollBar;
class QWidget;

namespace lumadeck {

class ControlsViewController;
class DropController;
class OGPanel;
class SettingsStore;
class StatsViewController;
class TrackingController;
class VibrantSegmentButton;

// The slide-out panel: places it closed at the configured edge of the
// chosen screen, slides it in and out, switches between the Controls and
// Stats pages, follows height changes of the panes and takes its colours
// from the selected theme.
//
// Window tree: the window holds rootView (the theme's material), which holds
// backgroundView (the theme's panel colour), which holds menuView (the page
// switch) and contentView (the page on display). menuView and contentView
// are one open panel wide; on the left they sit outside the window while it
// is closed and slide in as it grows. contentView scrolls pagesView, which
// stacks both pages, when the page is taller than the screen allows.
//
// The panel follows every change of its screen: size, rotation, place among
// the other screens and the area the desktop's own panels leave free. A
// closed panel moves to the new edge with its activation strip; an open one
// stays open at its new place.
//
// A closed panel is a zero-width frame at the edge with its window unmapped
// (X has no zero-width windows). One animation runs at a time: a slide
// asked for while a slide, page switch or height change runs is dropped,
// and a height change ends the one still running before it starts.
//
// Main thread only.
class PanelController final : public QObject, public PanelControlling, public TrackedPanel, public PaneResizing
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelController)
    // Height of the page area (the window is kMenuHeight taller).
    Q_PROPERTY(int contentHeight READ contentHeight WRITE setContentHeight)

public:
    static constexpr int kMenuHeight = 44;
    static constexpr int kMenuMargin = 10;
    static constexpr int kScrollBarWidth = 8;

    explicit PanelController(SettingsStore *settings,
                             std::unique_ptr<PointerSource> pointer = std::make_unique<CursorPointerSource>(),
                             QObject *parent = nullptr);
    ~PanelController() override;

    // Set-up once the windows exist: observers, the first page, the
    // tracker's link back to the panel, the stored slide duration.
    void setUp();

    // PanelControlling and TrackedPanel
    void animatePanel(bool show) override;
    bool hiding() const override { return m_hiding; }
    bool isShown() const override;
    void windowLocationUpdate() override;
    double animationDuration() const override { return m_animationDuration; }
    void setAnimationDuration(double seconds) override { m_animationDuration = seconds; }
    QScreen *panelScreen() const override;
    TrackingControlling *trackingController() const override;
    QRect panelFrame() const override;
    bool isPanelVisible() const override;
    bool isAnimating() const override { return m_animating; }

    void globalUpdate();
    void themeUpdate();
    // The page switch chose index (0 Controls, 1 Stats).
    void menuPress(int index);
    // Switches to page index from outside the panel (a command), moving the
    // page switch along; other indexes are ignored.
    void showPage(int index) override;
    void switchViews(QWidget *oldView, QWidget *newView);
    // Gives a pane inside a page a new height and grows or shrinks the panel
    // by the same amount, animated while the panel is on screen; done runs
    // when the pane has its height (see PaneResizing). A height change still
    // running is ended first: one of the same pane stops where it is, so the
    // new one starts from what is on screen; one of another pane jumps to
    // its end.
    void resizeView(QWidget *view, int height, std::function<void()> done = {}) override;
    void toggleView(QWidget *view, bool isShowing, int height, bool animate);

    int currentIndex() const { return m_currentIndex; }
    int contentHeight() const { return m_contentHeight; }
    void setContentHeight(int height);
    bool isTranslucent() const { return m_translucent; }

    OGPanel *window() const { return m_window.get(); }
    QWidget *rootView() const { return m_rootView; }
    QWidget *backgroundView() const { return m_backgroundView; }
    QWidget *menuView() const { return m_menuView; }
    VibrantSegmentButton *menuButton() const { return m_menuButton; }
    QScrollArea *contentView() const { return m_contentView; }
    QWidget *pagesView() const { return m_pagesView; }
    // Shown over the page's right edge while the page is taller than the
    // panel.
    QScrollBar *scrollBar() const { return m_scrollBar; }
    StatsViewController *statsViewController() const { return m_statsViewController; }
    ControlsViewController *controlsViewController() const { return m_controlsViewController; }
    // The file shelf, shown in the Controls page's shelf slot.
    DropController *dropController() const { return m_dropController; }
    TrackingController *tracker() const { return m_trackingController; }
    // The slide under way, if any.
    QAbstractAnimation *slideAnimation() const { return m_slide; }

private:
    void animationDidEnd();
    void updateAnimating();
    void endResize();
    // Tells the Controls page whether the panel is shown.
    void setPagesShown(bool shown);
    void updatePagesShown();
    void placeClosed();
    void placeOpen();
    void followScreen(QScreen *screen);
    void screenChanged();
    void fitContentToFrame();
    void moveContent(int x);
    panel::Side side() const;
    static int fittingHeight(const QWidget *view);

    SettingsStore *m_settings;
    int m_currentIndex = 0;
    // The panel on its way in or shown (m_pagesShown), its window mapped
    // (m_windowShown), and what each page was last told.
    bool m_pagesShown = false;
    bool m_windowShown = false;
    bool m_controlsShown = false;
    bool m_statsShown = false;
    StatsViewController *m_statsViewController;
    ControlsViewController *m_controlsViewController;
    DropController *m_dropController;
    std::unique_ptr<OGPanel> m_window;
    QWidget *m_rootView;
    QWidget *m_backgroundView;
    QWidget *m_menuView;
    QScrollArea *m_contentView;
    QWidget *m_pagesView;
    QScrollBar *m_scrollBar;
    QPointer<QScreen> m_followedScreen;
    VibrantSegmentButton *m_menuButton;
    TrackingController *m_trackingController;
    int m_contentHeight = 0;
    bool m_animating = false;
    bool m_hiding = false;
    bool m_translucent = false;
    double m_animationDuration = keys::AnimationDuration.defaultValue;
    QPointer<QAbstractAnimation> m_slide;
    QPointer<QAbstractAnimation> m_pageSwitch;
    QPointer<QAbstractAnimation> m_resize;
    QPointer<QWidget> m_resizeView;
    int m_resizeContentEnd = 0;
    int m_resizePaneEnd = 0;
    std::function<void()> m_resizeDone;
};

} // namespace lumadeck
