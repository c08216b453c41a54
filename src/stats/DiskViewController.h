#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace lumadeck {

// A pane kept for a disk monitor. It has a view and no figures; the Stats
// page creates it but never shows it.
class DiskViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiskViewController)

public:
    explicit DiskViewController(QObject *parent = nullptr);
    ~DiskViewController() override;

    QWidget *view() const { return m_view; }

private:
    QPointer<QWidget> m_view;
};

} // namespace lumadeck
