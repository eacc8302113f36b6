// Where a map layer's labels go: a label whose box would overlap one taken
// before is refused (the first keeps its place); boxes apart, or only
// touching, are both taken, wherever on the map and past its edges.

#include "views/graphics/MapLabelSpace.h"

#include <gtest/gtest.h>

#include <cmath>

using map_layers::LabelSpace;

TEST(MapLabelSpace, OverlappingLabelsKeepTheFirst)
{
    struct Case {
        const char* what;
        QRectF first, second;
        bool secondTaken;
    };
    const Case cases[] = {
        {"the same place", {100, 100, 60, 14}, {100, 100, 60, 14}, false},
        {"a corner over the first", {100, 100, 60, 14}, {150, 110, 60, 14}, false},
        {"inside the first", {100, 100, 60, 14}, {110, 103, 10, 5}, false},
        {"across cells", {20, 20, 200, 40}, {210, 50, 30, 30}, false},
        {"far apart", {100, 100, 60, 14}, {600, 400, 60, 14}, true},
        {"side by side, touching", {100, 100, 60, 14}, {160, 100, 60, 14}, true},
        {"one above the other", {100, 100, 60, 14}, {100, 114, 60, 14}, true},
        {"past the left edge and far", {-30, 5, 50, 14}, {700, 5, 50, 14}, true},
        {"both past the bottom edge", {300, 590, 80, 20}, {350, 595, 80, 20}, false},
    };
    for (const Case& c : cases) {
        LabelSpace space(QRect(0, 0, 800, 600));
        EXPECT_TRUE(space.Take(c.first)) << c.what;
        EXPECT_EQ(space.Take(c.second), c.secondTaken) << c.what;
        // The first is never given up, and a refused box takes nothing.
        EXPECT_FALSE(space.Take(c.first)) << c.what;
        EXPECT_TRUE(space.Covers(c.first.center())) << c.what;
        EXPECT_EQ(space.Covers(c.second.center()), c.secondTaken || c.first.contains(c.second.center())) << c.what;
    }
}

TEST(MapLabelSpace, BoxesThatCannotBePlacedAreRefused)
{
    LabelSpace space(QRect(0, 0, 200, 100));
    EXPECT_FALSE(space.Take(QRectF(10, 10, 0, 10)));
    EXPECT_FALSE(space.Take(QRectF(10, 10, std::nan(""), 10)));
    EXPECT_FALSE(space.Take(QRectF(10, 10, INFINITY, 10)));
    EXPECT_FALSE(space.Covers(QPointF(std::nan(""), 5)));
    EXPECT_TRUE(space.Take(QRectF(10, 10, 20, 10)));
}
