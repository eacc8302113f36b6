#pragma once
// Where a view frame opens when its document gives it no placement, where
// one with a saved placement goes, and what counts as a collapsed size that
// must never be kept. Without these a frame took the size hint of a view that
// has no layout (a title bar alone), or any size a document named (a frame of
// 20000 x 20000 pixels made its view draw into gigabytes).
// Any thread (plain arithmetic).

#include <QRect>
#include <QSize>

#include <optional>

// The smallest window (frame) size kept or restored; anything smaller is a
// collapsed frame and gets the default size instead.
inline constexpr int kMinimumFrameWidth = 160;
inline constexpr int kMinimumFrameHeight = 100;

// True when a frame rectangle is too small to show its view.
bool IsCollapsedFrameSize(QSize size);

// The default size of a new frame in an area: three quarters of the area,
// at least `minimum` and the collapsed-size floor, at most the area (unless
// the minimum itself is larger).
QSize DefaultFrameSize(QSize area, QSize minimum);

// The rectangle of a new frame in an area (in the area's coordinates): the
// default size, cascaded `step` pixels right and down from the last frame
// made, back at the area's top left once it would leave the area.
QRect DefaultFrameRect(QSize area, std::optional<QRect> last, int step, QSize minimum);

// A saved frame rectangle placed in an area (the workspace in its own
// coordinates, or the screen for a floating frame): no larger than the area
// (nor smaller than the collapsed-size floor), moved the least needed to lie
// inside it, as a frame the user drags can be. An empty area keeps the
// rectangle.
QRect FitFrameRect(QRect wanted, QRect area);
