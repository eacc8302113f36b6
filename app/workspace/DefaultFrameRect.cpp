/*
 * Plain rectangle arithmetic for view frames: new frames get a size and a cascaded origin, saved
 * ones are shrunk and shifted into their area, both under one minimum size.
 */
#include "app/workspace/DefaultFrameRect.h"

#include <algorithm>

bool IsCollapsedFrameSize(QSize size)
{
    // One short side is enough: 400 x 90 is collapsed, 160 x 100 is not.
    return size.width() < kMinimumFrameWidth || size.height() < kMinimumFrameHeight;
}

QSize DefaultFrameSize(QSize area, QSize minimum)
{
    const QSize floor = minimum.expandedTo(QSize(kMinimumFrameWidth, kMinimumFrameHeight));
    const QSize wanted(area.width() * 3 / 4, area.height() * 3 / 4);
    // The floor comes last so it wins over the area: 150 x 90 wants 112 x 67 but gives at least
    // 160 x 100.
    return wanted.boundedTo(area).expandedTo(floor);
}

QRect DefaultFrameRect(QSize area, std::optional<QRect> last, int step, QSize minimum)
{
    const QSize size = DefaultFrameSize(area, minimum);
    QPoint origin(0, 0);
    if (last) {
        const QPoint next = last->topLeft() + QPoint(step, step);
        // In a 1000 x 800 area with a 750 x 600 frame and step 30, a last origin of (180, 180)
        // gives 210 + 600 > 800, so the cascade restarts at (0, 0).
        const bool fits = next.x() >= 0 && next.y() >= 0 && next.x() + size.width() <= area.width() &&
                          next.y() + size.height() <= area.height();
        if (fits)
            origin = next;
    }
    return QRect(origin, size);
}

QRect FitFrameRect(QRect wanted, QRect area)
{
    if (area.isEmpty())
        return wanted;
    const QSize floor(kMinimumFrameWidth, kMinimumFrameHeight);
    const QSize size = wanted.size().boundedTo(area.size()).expandedTo(floor);
    // Right and bottom first, so that a frame larger than a tiny area keeps
    // its top left corner in view.
    const int left = std::max(std::min(wanted.left(), area.left() + area.width() - size.width()), area.left());
    // Uses top plus height because QRect::bottom() is one less than the edge.
    const int top = std::max(std::min(wanted.top(), area.top() + area.height() - size.height()), area.top());
    return QRect(QPoint(left, top), size);
}
