/*
 * Keeps labels from overlapping by listing the taken boxes in a coarse grid of cells. Taking a box
 * compares it only with the boxes listed in the cells it reaches, then lists its index in those
 * cells; a point query looks in a single cell. Both clamp to the border cells in the same way, so
 * boxes and points past the area still meet there.
 */
#include "views/graphics/MapLabelSpace.h"

#include <algorithm>
#include <cmath>

namespace map_layers {

LabelSpace::LabelSpace(const QRect& area) : area_(area)
{
    // Rounded up, so a width of 100 gives 4 columns; at least 1 keeps the clamps below valid for
    // an empty area.
    columns_ = std::max(1, (area.width() + kCell - 1) / kCell);
    rows_ = std::max(1, (area.height() + kCell - 1) / kCell);
    cells_.resize(std::size_t(columns_) * std::size_t(rows_));
}

int LabelSpace::CellColumn(double x) const
{
    // Boxes past the area fall into its border cells.
    const double column = std::floor((x - area_.left()) / kCell);
    return int(std::clamp(column, 0.0, double(columns_ - 1)));
}

int LabelSpace::CellRow(double y) const
{
    const double row = std::floor((y - area_.top()) / kCell);
    return int(std::clamp(row, 0.0, double(rows_ - 1)));
}

bool LabelSpace::Covers(const QPointF& p) const
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return false;
    for (int index : cells_[std::size_t(CellRow(p.y())) * std::size_t(columns_) + std::size_t(CellColumn(p.x()))]) {
        const QRectF& box = boxes_[std::size_t(index)];
        if (p.x() > box.left() && p.x() < box.right() && p.y() > box.top() && p.y() < box.bottom())
            return true;
    }
    return false;
}

bool LabelSpace::Take(const QRectF& box)
{
    if (box.isEmpty() || !std::isfinite(box.left() + box.top() + box.width() + box.height()))
        return false;
    const int c0 = CellColumn(box.left()), c1 = CellColumn(box.right());
    const int r0 = CellRow(box.top()), r1 = CellRow(box.bottom());
    // Boxes that only touch along an edge do not intersect, so both can be taken.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (int index : cells_[std::size_t(r) * std::size_t(columns_) + std::size_t(c)])
                if (boxes_[std::size_t(index)].intersects(box))
                    return false;
    const int index = int(boxes_.size());
    boxes_.push_back(box);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cells_[std::size_t(r) * std::size_t(columns_) + std::size_t(c)].push_back(index);
    return true;
}

} // namespace map_layers
