#include "app/workspace/DefaultFrameRect.h"

#include <algorithm>

bool IsCollapsedFrameSize(QSize size)
{
    return size.width() < kMinimumFrameWidth || size.height() < kMinimumFrameHeight;
}

QSize DefaultFrameSize(QSize area, QSize minimum)
{
    const QSize floor = minimum.expandedTo(QSize(kMinimumFrameWidth, kMinimumFrameHeight));
    const QSize wanted(area.width() * 3 / 4, area.height() * 3 / 4);
    return wanted.boundedTo(area).expandedTo(floor);
}

QRect DefaultFrameRect(QSize area, std::optional<QRect> last, int step, QSize minimum)
{
    const QSize size = DefaultFrameSize(area, minimum);
    QPoint origin(0, 0);
    if (last) {
        const QPoint next = last->topLeft() + QPoint(step, step);
        const bool fits = next.x() >= 0 && next.y() >= 0 && next.x() + size.width() <= area.width() &&
                          next.y() + size.height() <= area.height();
        if (fits)
            origin = next;
    }
    return QRect(origin, size);
}
