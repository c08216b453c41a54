#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

namespace lumadeck::panel {

// Widths and offsets of the panel, in device-independent pixels.
inline constexpr int kOpenWidth = 270;
inline constexpr int kClosedWidth = 0;
// x of the pages inside the window while the panel is closed on the left:
// they sit one panel width outside it and slide in as the window grows.
inline constexpr int kClosedLeftContentX = -kOpenWidth;
// A panel this narrow or narrower counts as closed when a layout asks for
// the open width.
inline constexpr int kClosedWidthLimit = 100;

inline constexpr int kFallbackSlideMs = 50;
// Longest slide a stored duration can ask for; longer would leave the panel
// deaf to every request while it crawls.
inline constexpr int kLongestSlideMs = 10000;
inline constexpr int kPageSwitchMs = 250;

inline constexpr double kLongestShowDelaySeconds = 0.8;
inline constexpr double kKeepOpenWidthMargin = 400.0;
inline constexpr double kKeepOpenHeightMargin = 280.0;

enum class Side { Left, Right };

// "left" is the left edge; any other value, or none, the right edge.
Side sideFromSetting(const std::optional<QString> &location);

// The frame vertically centred in the part of the screen below its top
// panel (menuBar high): y = screen.y + menuBar + round((H - menuBar - h) / 2),
// halves away from zero. A zero height in rect keeps currentHeight. The
// height is capped at H - menuBar, so the frame never leaves that part.
QRect centerFrame(const QRect &rect, int currentHeight, const QRect &screen, int menuBar);

// The frame the panel takes when asked for requested while it has current.
// A layout asking a closed panel (current width <= kClosedWidthLimit) for the
// open width only changes its height, so it stays closed; with an unchanged
// height nothing changes at all (nullopt). Every other request is centred.
std::optional<QRect> frameForRequest(const QRect &current, const QRect &requested, const QRect &screen, int menuBar);

// Where a slide ends: the window frame (before centring) and the x of the
// pages inside the window.
struct SlideTarget {
    QRect frame;
    int contentX = 0;
    friend bool operator==(const SlideTarget &, const SlideTarget &) = default;
};

// The end of a slide in (show) or out. On the left the window stays at the
// screen's left edge and grows while the pages come in from outside; on the
// right its left edge moves in from the screen's right edge.
SlideTarget slideTarget(Side side, bool show, const QRect &screen, const QRect &current);

// The closed panel at the edge: width 0 at the left edge (pages outside) or
// at the right edge (x = screen.x + width).
SlideTarget closedPlacement(Side side, const QRect &screen, const QRect &current);

// The activation strip: one pixel wide at the panel's edge (at its x on the
// left, one pixel left of it on the right), over the middle 80 % of the
// screen's own height.
QRect stripFrame(Side side, const QRect &panelFrame, const QRect &screen);

// The keep-open rectangle: the panel frame grown on every side by half of
// (1 - hideSensitivity) x 400 across and x 280 up and down.
QRectF keepOpenRect(const QRect &panelFrame, double hideSensitivity);
// Minimum edges inclusive, maximum edges exclusive.
bool keepOpenContains(const QRectF &rect, const QPointF &point);

// Delay between entering the strip and the panel opening:
// (1 - showSensitivity) x 0.8 s.
int showDelayMs(double showSensitivity);

// Slide duration for a stored number of seconds: 0.05 s for zero, negative
// or not-a-number values.
int slideDurationMs(double seconds);

// A sensitivity from the settings clamped to 0..1; fallback when it is not a
// number.
double clampSensitivity(double value, double fallback);

} // namespace lumadeck::panel
