#pragma once
// Edge snapping of view frames while Shift is held, and the size caption shown
// while a frame is moved or sized. Pure functions over window rectangles in
// the edge form of the window system (right and bottom exclusive), so that
// the rules can be tested without windows.

#include <QRect>
#include <QString>

#include <vector>

struct FrameRect {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0; // exclusive

    static FrameRect From(const QRect& rect) { return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()}; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const FrameRect&) const = default;
};

// The part of the pointer movement swallowed by snapping.
struct SnapRemainder {
    int dx = 0;
    int dy = 0;
    void Reset() { dx = dy = 0; }
};

// Edges distances below this snap.
inline constexpr int kSnapDistance = 10;

// A move: the proposed rectangle (the current one plus the pointer movement)
// is first shifted by the remainder; then horizontally the smallest distance
// below kSnapDistance among own left/right to each candidate's left/right
// wins (the first found on a tie) and the rectangle moves so that those edges
// meet; vertically the same with top and bottom. The remainder becomes the
// unsnapped minus the snapped position.
FrameRect SnapMove(const FrameRect& proposed, SnapRemainder& remainder, const std::vector<FrameRect>& candidates);

enum SizingEdge : int { kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 4, kEdgeBottom = 8 };
// Sizing: only the dragged edges (SizingEdge bits) move, each to the nearest
// candidate edge of the same orientation closer than kSnapDistance.
FrameRect SnapSize(const FrameRect& proposed, int draggedEdges, const std::vector<FrameRect>& candidates);

// "%d × %d [%d × %d] (%d, %d)": the client size the frame will have (the
// proposed window size less the current non-client size), the proposed window
// size and its left and top edges.
QString SizeCaptionText(const FrameRect& proposed, const QSize& nonClient);
