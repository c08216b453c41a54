#pragma once

#include <QObject>
#include <QPointer>

class QVBoxLayout;
class QWidget;

namespace lumadeck {

// One page of the panel. The view is a plain stack of panes; the page adds
// its panes to that stack in awakeFromNib.
class StatsViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsViewController)

public:
    explicit StatsViewController(QObject *parent = nullptr);
    ~StatsViewController() override;

    QWidget *view() const { return m_view; }
    // Builds the page's panes into the stack. Runs once, after the panel
    // has taken the page.
    void awakeFromNib();

private:
    QPointer<QWidget> m_view;
    QVBoxLayout *m_stack = nullptr;
};

} // namespace lumadeck
