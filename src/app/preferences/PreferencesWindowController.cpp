/*
 * A window with a toolbar of checkable actions, one per pane, grouped so that only one is checked,
 * above a stack holding the panes. Checking an action, whether by click, by selectPane() or by
 * assistive technology, brings its pane to the front of the stack. The first action is checked at
 * construction, so the first pane shows. selectPane() finds a pane by its identifier, which is
 * stored as the action's object name.
 */
#include "app/preferences/PreferencesWindowController.h"

#include "app/preferences/PreferencePane.h"

#include <QAction>
#include <QActionGroup>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumadeck {

PreferencesWindowController::PreferencesWindowController(const QList<PreferencePane *> &panes, const QString &title,
                                                         QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_panes(panes)
    , m_toolbar(new QToolBar(this))
    , m_stack(new QStackedWidget(this))
    , m_group(new QActionGroup(this))
{
    setObjectName(QStringLiteral("PreferencesWindow"));
    setWindowTitle(title);
    setAccessibleName(title);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumadeck.svg")));

    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    m_toolbar->setAccessibleName(tr("Preference panes"));
    m_group->setExclusive(true);

    for (PreferencePane *pane : m_panes) {
        // Adding a pane to the stack reparents it into the window, which is how the window comes
        // to own the panes.
        m_stack->addWidget(pane);
        QAction *action = m_toolbar->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
        action->setCheckable(true);
        action->setObjectName(pane->identifier());
        m_group->addAction(action);
        // toggled, not triggered: a screen reader's Toggle action on the
        // toolbar button checks the action without triggering it.
        connect(action, &QAction::toggled, this, [this, pane](bool checked) {
            if (checked)
                m_stack->setCurrentWidget(pane);
        });
    }
    if (!m_group->actions().isEmpty())
        m_group->actions().constFirst()->setChecked(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_stack, 1);
    resize(560, 420);
}

PreferencePane *PreferencesWindowController::selectedViewController() const
{
    // qobject_cast gives null when the stack has no current widget.
    return qobject_cast<PreferencePane *>(m_stack->currentWidget());
}

bool PreferencesWindowController::selectPane(const QString &identifier)
{
    for (QAction *action : m_group->actions()) {
        if (action->objectName() == identifier) {
            // In the exclusive group, triggering an unchecked action checks it and unchecks the
            // previous one, which fires toggled(true); an already checked action stays checked, so
            // its pane stays shown.
            action->trigger();
            return true;
        }
    }
    return false;
}

void PreferencesWindowController::showWindow()
{
    show();
    raise();
    activateWindow();
}

} // namespace lumadeck
