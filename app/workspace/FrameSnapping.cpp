/*
 * Pulls the edges of a moved or sized frame onto nearby edges of other frames and formats the
 * caption with its sizes. SnapMove shifts the whole rectangle, each axis on its own, and hands
 * back through the remainder what the shift swallowed; the caller must pass that remainder into
 * the next step. SnapSize keeps no such state and adjusts single edges. Both take a strict
 * distance below kSnapDistance, so 9 snaps and 10 does not.
 */
#include "app/workspace/FrameSnapping.h"

#include "model/core/StringTable.h"

#include <cstdlib>

namespace {

// The shift of the best edge pair of one axis; false when none is close enough.
bool BestShift(int ownLow, int ownHigh, const std::vector<FrameRect>& candidates, bool horizontal, int& shift)
{
    int best = kSnapDistance;
    bool found = false;
    for (const FrameRect& c : candidates) {
        const int low = horizontal ? c.left : c.top;
        const int high = horizontal ? c.right : c.bottom;
        // Own edges 103 and 203 against a candidate at 0 and 100 give -103, -203, -3 and -103, so
        // shift becomes -3.
        for (const int delta : {low - ownLow, low - ownHigh, high - ownLow, high - ownHigh}) {
            if (std::abs(delta) < best) {
                best = std::abs(delta);
                shift = delta;
                found = true;
            }
        }
    }
    return found;
}

// The nearest edge of the same orientation within reach, or the edge itself.
int SnapEdge(int edge, const std::vector<FrameRect>& candidates, bool vertical)
{
    int best = kSnapDistance;
    int result = edge;
    for (const FrameRect& c : candidates) {
        const int targets[2] = {vertical ? c.left : c.top, vertical ? c.right : c.bottom};
        for (const int target : targets)
            if (std::abs(target - edge) < best) {
                best = std::abs(target - edge);
                result = target;
            }
    }
    return result;
}

} // namespace

FrameRect SnapMove(const FrameRect& proposed, SnapRemainder& remainder, const std::vector<FrameRect>& candidates)
{
    // Adding the swallowed part back lets slow movement build up: without it a snapped frame would
    // stick, as each small step would snap back again.
    const FrameRect unsnapped{proposed.left + remainder.dx, proposed.top + remainder.dy, proposed.right + remainder.dx,
                              proposed.bottom + remainder.dy};
    FrameRect snapped = unsnapped;
    int shift = 0;
    if (BestShift(unsnapped.left, unsnapped.right, candidates, true, shift)) {
        snapped.left += shift;
        snapped.right += shift;
    }
    // The leftover horizontal shift does no harm here: shift is read only after a true result,
    // which means it was written anew.
    if (BestShift(unsnapped.top, unsnapped.bottom, candidates, false, shift)) {
        snapped.top += shift;
        snapped.bottom += shift;
    }
    remainder.dx = unsnapped.left - snapped.left;
    remainder.dy = unsnapped.top - snapped.top;
    return snapped;
}

FrameRect SnapSize(const FrameRect& proposed, int draggedEdges, const std::vector<FrameRect>& candidates)
{
    FrameRect snapped = proposed;
    if (draggedEdges & kEdgeLeft)
        snapped.left = SnapEdge(proposed.left, candidates, true);
    if (draggedEdges & kEdgeRight)
        snapped.right = SnapEdge(proposed.right, candidates, true);
    if (draggedEdges & kEdgeTop)
        snapped.top = SnapEdge(proposed.top, candidates, false);
    if (draggedEdges & kEdgeBottom)
        snapped.bottom = SnapEdge(proposed.bottom, candidates, false);
    return snapped;
}

QString SizeCaptionText(const FrameRect& proposed, const QSize& nonClient)
{
    return QString::fromStdString(FormatStringId(IDS_FRAME_SIZE_CAPTION, proposed.Width() - nonClient.width(),
                                                 proposed.Height() - nonClient.height(), proposed.Width(),
                                                 proposed.Height(), proposed.left, proposed.top));
}
