#pragma once

#include "panel/PointerSource.h"
#include "panel/TrackedPanel.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>

#include <memory>

namespace lumadeck {

// A pointer the test moves by hand. Shared, so the test keeps a handle
// after handing it to the hook.
class FakePointer final : public PointerSource
{
public:
    explicit FakePointer(std::shared_ptr<QPoint> position)
        : m_position(std::move(position))
    {}
    QPoint position() const override { return *m_position; }

private:
    std::shared_ptr<QPoint> m_position;
};

// A panel that opens and closes at once and records the requests.
class FakePanel final : public TrackedPanel
{
public:
    QRect frame{0, 340, 0, 400};
    bool visible = false;
    bool animating = false;
    QList<bool> requests;

    QRect panelFrame() const override { return frame; }
    bool isPanelVisible() const override { return visible; }
    bool isAnimating() const override { return animating; }
    QScreen *panelScreen() const override { return QGuiApplication::primaryScreen(); }
    void animatePanel(bool show) override
    {
        requests << show;
        visible = show;
        frame.setWidth(show ? 270 : 0);
    }
};

} // namespace lumadeck
