/*
 * Builds the Controls page's widget: a vertical stack that holds a fixed-size row of four
 * checkable toggle buttons, followed by the night mode, brightness, music and shelf panes. The
 * constructor creates the toggle row and the music pane right away. The night mode and brightness
 * controllers and the shelf view must be handed over before setUp(). setUp() inserts whichever of
 * them exist, in that fixed order, and ignores any later call. Panel notifications are passed only
 * to the panes that use them. themeUpdate() recolours only the toggle buttons, once in the
 * constructor and again on each later theme change.
 */
#include "controls/ControlsViewController.h"

#include "controls/BrightnessController.h"
#include "controls/NightModeController.h"
#include "core/NotificationCenter.h"
#include "themes/ThemeManager.h"
#include "ui/FlatButton.h"
#include "ui/TemplateImage.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lumadeck {

// Delegates with an empty factory. The constructor below treats an empty factory as "use the music
// pane's own default constructor".
ControlsViewController::ControlsViewController(QObject *parent)
    : ControlsViewController(MusicViewController::AgentFactory(), parent)
{}

ControlsViewController::ControlsViewController(MusicViewController::AgentFactory agentFactory, QObject *parent)
    : QObject(parent)
    , m_view(new QWidget)
    , m_stack(new QVBoxLayout(m_view))
{
    m_view->setObjectName(QStringLiteral("ControlsViewController"));
    m_view->setAccessibleName(tr("Controls"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);

    m_toggleView = new QWidget;
    m_toggleView->setObjectName(QStringLiteral("toggleView"));
    // The row is given the music pane's width so that every slot in the stack lines up at the same
    // width.
    m_toggleView->setFixedSize(MusicViewController::kPaneWidth, kToggleRowHeight);
    auto *row = new QHBoxLayout(m_toggleView);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(0);
    m_doNotDisturbButton = addToggle(tr("Do Not Disturb"), QStringLiteral("do-not-disturb"));
    m_wifiButton = addToggle(tr("Wi-Fi"), QStringLiteral("wifi"));
    m_bluetoothButton = addToggle(tr("Bluetooth"), QStringLiteral("bluetooth"));
    m_desktopButton = addToggle(tr("Hide desktop icons"), QStringLiteral("desktop-icons"));

    // An empty std::function tests false, so the one-argument constructor ends up here with
    // MusicViewController's default agent.
    m_musicController =
        agentFactory ? new MusicViewController(std::move(agentFactory), this) : new MusicViewController(this);

    // Colours the buttons that were just created. The observer below repeats this on every later
    // theme change.
    themeUpdate();
    observeThemeUpdate(this, [this] { themeUpdate(); });
}

ControlsViewController::~ControlsViewController()
{
    // Deleted explicitly so the music pane goes before the views it may have placed in the stack.
    // As a child of this object, it removes itself from the child list, so Qt does not delete it a
    // second time.
    delete m_musicController;
    // The row has no parent until setUp() inserts it, which reparents it to m_view. Only a row
    // that was never inserted is deleted here. If the row was already destroyed along with its
    // parent, the QPointer is null.
    if (m_toggleView && !m_toggleView->parent())
        delete m_toggleView;
    // The panel may have reparented the view; delete it only if nobody did.
    if (m_view && !m_view->parent())
        delete m_view;
}

FlatButton *ControlsViewController::addToggle(const QString &name, const QString &image)
{
    // Relies on the constructor having put a QHBoxLayout on m_toggleView before the first call.
    auto *row = static_cast<QHBoxLayout *>(m_toggleView->layout());
    // A stretch goes between buttons, never before the first one. Four buttons therefore get three
    // equal gaps and touch both margins.
    if (row->count() > 0)
        row->addStretch(1);
    auto *button = new FlatButton(m_toggleView);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCheckable(true);
    // Until its service is there.
    button->setEnabled(false);
    button->setFixedSize(kToggleSize, kToggleSize);
    // The icon is rendered at the application's pixel ratio, or 1.0 when no QGuiApplication
    // exists.
    button->setImage(templateImage(image, QSize(24, 24), qApp ? qApp->devicePixelRatio() : 1.0));
    row->addWidget(button);
    return button;
}

void ControlsViewController::setUp()
{
    if (m_assembled)
        return;
    // Set before building, so any repeated call returns early. From this point,
    // setNightModeController() and setBrightnessController() also refuse new panes.
    m_assembled = true;
    // The shortcuts have no pane yet; their slot, and those of panes nobody
    // handed over, stay out of the stack.
    const QList<QWidget *> stack = {m_toggleView,
                                    m_nightModeController ? m_nightModeController->view() : nullptr,
                                    m_brightnessController ? m_brightnessController->view() : nullptr,
                                    m_musicController->view(),
                                    m_shelfView,
                                    nullptr};
    // index counts only the views actually inserted, so absent panes leave no gap. For example,
    // with no night mode and no brightness pane, music is inserted at 1, directly after the toggle
    // row.
    int index = 0;
    for (QWidget *view : stack) {
        if (!view)
            continue;
        // Inserting reparents each view to m_view. A stretch of 0 keeps every pane at its own
        // height.
        m_stack->insertWidget(index++, view, 0, Qt::AlignHCenter);
    }
}

QList<QWidget *> ControlsViewController::paneViews() const
{
    QList<QWidget *> views;
    // Walks the layout items rather than the widget's children, so the result follows stack order.
    // Items that hold no widget are skipped.
    for (int i = 0; i < m_stack->count(); ++i) {
        if (QWidget *widget = m_stack->itemAt(i)->widget())
            views.append(widget);
    }
    return views;
}

void ControlsViewController::setNightModeController(NightModeController *nightMode)
{
    // Only the first controller given before setUp() is taken. A later or duplicate call returns
    // without taking ownership. nightMode must not be null, because setParent is called on it.
    if (m_assembled || m_nightModeController)
        return;
    m_nightModeController = nightMode;
    nightMode->setParent(this);
}

void ControlsViewController::setBrightnessController(BrightnessController *brightness)
{
    // Same rule as night mode: brightness must be non-null, and is accepted once, before setUp().
    if (m_assembled || m_brightnessController)
        return;
    m_brightnessController = brightness;
    brightness->setParent(this);
}

void ControlsViewController::setPanel(PaneResizing *panel)
{
    // Night mode receives the panel but brightness does not. setPanelShown below does the reverse.
    m_musicController->setPanel(panel);
    if (m_nightModeController)
        m_nightModeController->setPanel(panel);
}

void ControlsViewController::setPanelShown(bool shown)
{
    m_musicController->setPanelShown(shown);
    if (m_brightnessController)
        m_brightnessController->setPanelShown(shown);
}

void ControlsViewController::themeUpdate()
{
    const ThemePtr theme = ThemeManager::shared()->theme();
    // Direct children of the row are exactly the four toggles made by addToggle.
    const QList<FlatButton *> buttons = m_toggleView->findChildren<FlatButton *>(Qt::FindDirectChildrenOnly);
    for (FlatButton *button : buttons) {
        button->setColor(theme->buttonColor());
        button->setActiveColor(theme->activeColor());
        button->setDetailColor(theme->buttonDetailColor());
        button->setActiveDetailColor(theme->activeButtonDetailColor());
    }
}

} // namespace lumadeck
