#pragma once
// Where the labels of one map layer went: a label that would overlap one
// already drawn is left out, so a crowded map draws no more labels than can
// be read (the first come, in drawing order, keep their place).
//
// One drawing thread; plain Qt geometry.

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <vector>

namespace map_layers {

class LabelSpace {
public:
    // Labels placed within area (boxes reaching past it count where they are).
    explicit LabelSpace(const QRect& area);

    // Whether p lies inside a box already taken.
    bool Covers(const QPointF& p) const;
    // Takes box and answers true when it overlaps no box taken before;
    // otherwise takes nothing and answers false.
    bool Take(const QRectF& box);

private:
    static constexpr int kCell = 32;
    int CellColumn(double x) const;
    int CellRow(double y) const;

    QRect area_;
    int columns_ = 1, rows_ = 1;
    std::vector<QRectF> boxes_;
    // Per cell, the boxes that reach into it.
    std::vector<std::vector<int>> cells_;
};

} // namespace map_layers
