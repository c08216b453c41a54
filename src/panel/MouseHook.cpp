/*
 * Polls the PointerSource on m_timer and forwards positions that differ from the last one to the
 * delegate.
 */
#include "panel/MouseHook.h"

namespace lumadeck {

MouseHook::MouseHook(std::unique_ptr<PointerSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_timer.setInterval(kPollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MouseHook::poll);
}

MouseHook::~MouseHook() = default;

void MouseHook::start()
{
    if (m_timer.isActive())
        return;
    // Taken before the timer starts, so the first tick reports nothing unless the pointer moved.
    m_last = m_source->position();
    m_timer.start();
}

void MouseHook::stop()
{
    m_timer.stop();
}

void MouseHook::poll()
{
    const QPoint position = m_source->position();
    if (position == m_last)
        return;
    m_last = position;
    if (m_delegate)
        m_delegate->onMouseMove(QPointF(position));
}

} // namespace lumadeck
