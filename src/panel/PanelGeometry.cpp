/*
 * Pure geometry for the slide-out panel, with no shared state: it maps the location setting to a
 * side, computes the window frames for closed, open and resized states, the activation strip and
 * the keep-open area, and turns sensitivities and durations into milliseconds. frameForRequest
 * passes its result through centerFrame, while slideTarget and closedPlacement return frames
 * before centring.
 */
#include "panel/PanelGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace lumadeck::panel {

Side sideFromSetting(const std::optional<QString> &location)
{
    return location && *location == QLatin1StringView("left") ? Side::Left : Side::Right;
}

QRect centerFrame(const QRect &rect, int currentHeight, const QRect &screen, int menuBar)
{
    // Never taller than the part of the screen below the top panel: a page
    // that does not fit scrolls inside the panel instead.
    const int height =
        std::max(0, std::min(rect.height() == 0 ? currentHeight : rect.height(), screen.height() - menuBar));
    // std::lround rounds halves away from zero.
    const int y = screen.y() + menuBar + int(std::lround((screen.height() - menuBar - height) * 0.5));
    return {rect.x(), y, rect.width(), height};
}

std::optional<QRect> frameForRequest(const QRect &current, const QRect &requested, const QRect &screen, int menuBar)
{
    // The closed panel keeps its own x, y and width, so a layout cannot open it by asking for
    // width 270.
    if (current.width() <= kClosedWidthLimit && requested.width() == kOpenWidth) {
        if (requested.height() == current.height())
            return std::nullopt;
        return centerFrame(QRect(current.x(), current.y(), current.width(), requested.height()), current.height(),
                           screen, menuBar);
    }
    return centerFrame(requested, current.height(), screen, menuBar);
}

SlideTarget slideTarget(Side side, bool show, const QRect &screen, const QRect &current)
{
    const int width = show ? kOpenWidth : kClosedWidth;
    if (side == Side::Left)
        return {QRect(screen.x(), current.y(), width, current.height()), show ? 0 : kClosedLeftContentX};
    // On a screen at x 0 that is 1920 wide, showing gives x 1650 with width 270, and hiding gives
    // x 1920 with width 0.
    const int x = screen.x() + screen.width() - (show ? kOpenWidth : 0);
    return {QRect(x, current.y(), width, current.height()), 0};
}

SlideTarget closedPlacement(Side side, const QRect &screen, const QRect &current)
{
    if (side == Side::Left)
        return {QRect(screen.x(), current.y(), kClosedWidth, current.height()), kClosedLeftContentX};
    return {QRect(screen.x() + screen.width(), current.y(), kClosedWidth, current.height()), 0};
}

QRect stripFrame(Side side, const QRect &panelFrame, const QRect &screen)
{
    // A closed right panel sits at 1920, so the strip at 1919 stays on the screen.
    const int x = side == Side::Left ? panelFrame.x() : panelFrame.x() - 1;
    const int y = screen.y() + int(std::lround(screen.height() * 0.1));
    const int height = int(std::lround(screen.height() * 0.8));
    return {x, y, 1, height};
}

QRectF keepOpenRect(const QRect &panelFrame, double hideSensitivity)
{
    // A hideSensitivity of 0.5 gives dx 200 and dy 140, so the frame grows 100 on each side and 70
    // above and below.
    const double dx = (1.0 - hideSensitivity) * kKeepOpenWidthMargin;
    const double dy = (1.0 - hideSensitivity) * kKeepOpenHeightMargin;
    return {panelFrame.x() - dx / 2, panelFrame.y() - dy / 2, panelFrame.width() + dx, panelFrame.height() + dy};
}

bool keepOpenContains(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
           point.y() < rect.top() + rect.height();
}

int showDelayMs(double showSensitivity)
{
    // A showSensitivity of 0.25 gives 0.75 × 0.8 × 1000 = 600 ms.
    return int(std::lround((1.0 - showSensitivity) * kLongestShowDelaySeconds * 1000.0));
}

int slideDurationMs(double seconds)
{
    // The negated test also catches NaN, which compares false with everything.
    if (!(seconds > 0.0))
        return kFallbackSlideMs;
    // Capping before the int conversion keeps infinity or huge values from overflowing. A duration
    // of 0.0004 s rounds to 0 and is raised to 1 ms.
    return qBound(1, int(std::lround(qMin(seconds * 1000.0, double(kLongestSlideMs)))), kLongestSlideMs);
}

double clampSensitivity(double value, double fallback)
{
    // Without this check, qBound would turn NaN into 1 instead of returning fallback.
    if (std::isnan(value))
        return fallback;
    return qBound(0.0, value, 1.0);
}

} // namespace lumadeck::panel
