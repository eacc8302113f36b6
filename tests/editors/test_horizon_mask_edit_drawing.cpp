// The horizon-mask editor's graph as drawn: the back buffer's filled area
// meeting the plot's edges at the seam elevation, outlines only for entries
// inside the plot, and the hot entry's frame painted over the buffer on hover
// without re-rendering it.

#include "horizon_mask_edit_support.h"

#include <QImage>
#include <QPixmap>

#include <cmath>

namespace {

using namespace maskedit;

class MaskDrawing : public MaskEditor {
protected:
    QColor Role(QPalette::ColorRole role) const { return Editor()->Graph()->palette().color(role); }
    // The elevation of the topmost filled pixel in a column of the buffer;
    // NaN when the column holds no fill.
    double TopOfFill(int x) const
    {
        const QImage& buffer = Editor()->Graph()->Buffer();
        const MaskGraphRect plot = Editor()->Graph()->Plot();
        for (int y = plot.top; y <= plot.bottom; ++y)
            if (buffer.pixelColor(x, y) == Role(QPalette::ButtonText))
                return static_cast<double>(plot.bottom - y) * Editor()->Scale() / plot.Height();
        return std::nan("");
    }
    // The graph as the screen shows it: the buffer and what is painted over it.
    QImage Shown() const { return Editor()->Graph()->grab().toImage(); }
};

TEST_F(MaskDrawing, TheFilledAreaMeetsThePlotEdgesAtTheSeamElevation)
{
    struct Case {
        const char* name;
        HorizonMaskEntry first, last;
        double left, right; // degrees at the plot's edge columns
    };
    // One pixel inside the edges the line has moved by at most a quarter
    // degree from the seam (slopes of 1 degree per degree of azimuth or
    // less); the topmost pixel whose centre lies inside adds a pixel or two.
    const Case cases[] = {
        {"interpolated across north", {10.0f, 5.0f}, {350.0f, 15.0f}, 10.0, 10.0},
        // The ends lie on 0 and 360: the seam (their mean) is a vertical spike
        // of no width, and the edges show the entries themselves.
        {"ends at 0 and 360", {0.0f, 5.0f}, {360.0f, 15.0f}, 5.0, 15.0},
        {"first at 0", {0.0f, 5.0f}, {350.0f, 15.0f}, 5.0, 5.0},
    };
    const double tolerance = 0.5; // degrees
    for (const Case& c : cases) {
        AddMask(c.name, {c.first, c.last});
        Edit(c.name);
        ASSERT_EQ(Editor()->Scale(), 20) << c.name;
        const MaskGraphRect plot = Editor()->Graph()->Plot();
        EXPECT_NEAR(TopOfFill(plot.left + 1), c.left, tolerance) << c.name;
        EXPECT_NEAR(TopOfFill(plot.right - 1), c.right, tolerance) << c.name;
        // Nothing is filled outside the plot.
        const QImage& buffer = Editor()->Graph()->Buffer();
        for (int y = 0; y < buffer.height(); ++y) {
            ASSERT_NE(buffer.pixelColor(plot.left - 2, y), Role(QPalette::ButtonText)) << c.name << " y " << y;
            ASSERT_NE(buffer.pixelColor(plot.right + 3, y), Role(QPalette::ButtonText)) << c.name << " y " << y;
        }
    }
}

TEST_F(MaskDrawing, OnlyEntriesInsideThePlotAreOutlined)
{
    AddMask("Peak", {{90.0f, 85.0f}, {180.0f, 20.0f}});
    Edit("Peak");
    ASSERT_EQ(Editor()->Scale(), 80);
    const QImage& buffer = Editor()->Graph()->Buffer();
    const MaskGraphRect plot = Editor()->Graph()->Plot();
    const QPoint inside = PointOf(180.0f, 20.0f);
    EXPECT_EQ(buffer.pixelColor(inside.x() - 2, inside.y()), Role(QPalette::Highlight));
    EXPECT_EQ(buffer.pixelColor(inside.x() + 2, inside.y() - 2), Role(QPalette::Highlight));
    const QPoint above = PointOf(90.0f, 85.0f);
    ASSERT_LT(above.y(), plot.top);
    for (int y = 0; y < plot.top; ++y)
        for (int x = above.x() - 3; x <= above.x() + 3; ++x)
            ASSERT_NE(buffer.pixelColor(x, y), Role(QPalette::Highlight)) << x << "," << y;
}

TEST_F(MaskDrawing, TheHotEntrysFrameShowsOnHoverOnlyAndHoverDoesNotReRender)
{
    AddMask("Hills", {{90.0f, 5.0f}, {270.0f, 8.0f}});
    Edit("Hills");
    // The hot frame's colour must differ from the outlines' for the check to
    // tell them apart.
    ASSERT_NE(Role(QPalette::Window), Role(QPalette::Highlight));
    const QPoint at = PointOf(90.0f, 5.0f);
    const QPoint frameCorner(at.x() - 2, at.y() - 2);
    const qint64 rendered = Editor()->Graph()->Buffer().cacheKey();
    EXPECT_EQ(Shown().pixelColor(frameCorner), Role(QPalette::Highlight));

    Hover(at);
    ASSERT_EQ(Editor()->HotEntry(), 0);
    EXPECT_EQ(Shown().pixelColor(frameCorner), Role(QPalette::Window));
    EXPECT_EQ(Editor()->Graph()->Buffer().pixelColor(frameCorner), Role(QPalette::Highlight));
    EXPECT_EQ(Editor()->Graph()->Buffer().cacheKey(), rendered) << "hover only repaints";
    // The other entry keeps its plain outline.
    const QPoint other = PointOf(270.0f, 8.0f);
    EXPECT_EQ(Shown().pixelColor(other.x() - 2, other.y() - 2), Role(QPalette::Highlight));

    Hover(QPoint(at.x() + 40, at.y() - 40));
    EXPECT_EQ(Editor()->HotEntry(), -1);
    EXPECT_EQ(Shown().pixelColor(frameCorner), Role(QPalette::Highlight));
    EXPECT_EQ(Editor()->Graph()->Buffer().cacheKey(), rendered);

    // A step changes the shape: the buffer is rendered again, the frame
    // follows the entry.
    Hover(at);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_NE(Editor()->Graph()->Buffer().cacheKey(), rendered);
    const QPoint moved = PointOf(90.0f, 6.0f);
    EXPECT_EQ(Shown().pixelColor(moved.x() - 2, moved.y() - 2), Role(QPalette::Window));
}

} // namespace
