#pragma once

#include <QList>
#include <QWidget>

class QActionGroup;
class QStackedWidget;
class QToolBar;

namespace lumadeck {

class PreferencePane;

// The preferences window: a toolbar with one item per pane over a stack of
// the panes' views. Created hidden at start-up; shown on demand.
class PreferencesWindowController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesWindowController)

public:
    // Takes ownership of the panes.
    PreferencesWindowController(const QList<PreferencePane *> &panes, const QString &title, QWidget *parent = nullptr);

    const QList<PreferencePane *> &viewControllers() const { return m_panes; }
    PreferencePane *selectedViewController() const;
    // Shows the pane with that identifier; false when there is none.
    bool selectPane(const QString &identifier);

    void showWindow();

private:
    QList<PreferencePane *> m_panes;
    QToolBar *m_toolbar;
    QStackedWidget *m_stack;
    QActionGroup *m_group;
};

} // namespace lumadeck
