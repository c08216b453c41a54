#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class QWidget;

namespace lumadeck {

// One page of the panel. The view is a plain stack of panes; the page adds
// its panes to that stack in setUp.
class ControlsViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlsViewController)

public:
    explicit ControlsViewController(QObject *parent = nullptr);
    ~ControlsViewController() override;

    QWidget *view() const { return m_view; }
    // Builds the page's panes into the stack. Runs once, after the panel
    // has taken the page.
    void setUp();

private:
    QPointer<QWidget> m_view;
    QVBoxLayout *m_stack = nullptr;
};

} // namespace lumadeck
