#pragma once

#include "panel/PointerSource.h"

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <memory>

namespace lumadeck {

class MouseHookDelegate
{
public:
    virtual ~MouseHookDelegate() = default;
    virtual void onMouseMove(const QPointF &point) = 0;
};

// Reports every pointer movement anywhere on the screen to its delegate.
// X11 has no listen-only global hook for absolute motion (XInput2 raw events
// miss warped pointers), so while the hook is started it polls the pointer
// about 60 times a second and reports each new position. A stopped hook runs
// no timer at all: nothing polls while the panel is closed.
class MouseHook final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MouseHook)

public:
    static constexpr int kPollIntervalMs = 16;

    explicit MouseHook(std::unique_ptr<PointerSource> source = std::make_unique<CursorPointerSource>(),
                       QObject *parent = nullptr);
    ~MouseHook() override;

    MouseHookDelegate *delegate() const { return m_delegate; }
    void setDelegate(MouseHookDelegate *delegate) { m_delegate = delegate; }

    // Starting takes the pointer's position as the starting point: only
    // later changes are movements.
    void start();
    void stop();
    bool isEnabled() const { return m_timer.isActive(); }

    // One poll, as the timer runs it.
    void poll();

private:
    std::unique_ptr<PointerSource> m_source;
    MouseHookDelegate *m_delegate = nullptr;
    QTimer m_timer;
    QPoint m_last;
};

} // namespace lumadeck
