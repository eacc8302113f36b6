// The pickers' figures pixel by pixel, the styled picker line, and the
// back-end-free parts: SVG paths, symbol scaling and turned offsets.

#include "ui/MarkerShapes.h"

#include "GdiFigures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// Paints figures and lines in black on small white images and compares the set of changed pixels
// with an expected set, or with properties such as symmetry where exact pixels are left to the
// rasteriser. Helpers from GdiFigures.h work out the expected sets and describe differences for
// the failure text. Painters are set up with unusual pens, brushes and hints, so both stray
// drawing and changed painter state are noticed. The SVG paths, symbol sizes and turned offsets
// need no painter and are checked from tables.
const QColor kPaper(Qt::white);
const QColor kInk(Qt::black);

QImage Blank(int width = 48, int height = 48)
{
  // An opaque format without alpha, so an untouched pixel compares equal to the paper colour
  // exactly.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kPaper);
  return image;
}

PixelSet PaintGdiShape(int shape, int x, int y, int halfSize, bool antialiasedPainter, qreal penWidth = 1)
{
  QImage image = Blank();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, antialiasedPainter);
  // Width 0 is Qt's cosmetic pen, one pixel wide like width 1, so both must give the same figure.
  painter.setPen(QPen(kInk, penWidth));
  painter.setBrush(Qt::red);  // must not fill the circle or the square
  DrawShapeGdi(painter, x, y, shape, halfSize);
  // Ends the painting before the image is read.
  painter.end();
  // Everything that is not paper counts, including red from a wrongly used brush and grey from
  // blending, so either would show up as extra pixels.
  return PixelsNotOf(image, kPaper);
}

struct Center {
  int x;
  int y;
};
// Two of the centres have unlike coordinates, so swapping x and y is noticed. With the largest
// half-size the figures reach from 3 to 38 and stay inside the 48 pixel image.
const Center kCenters[] = {{10, 10}, {17, 12}, {24, 31}};
// Includes -3 and 0, which are below the smallest figure; the circle test below expects both to be
// drawn like 1.
const int kHalfSizes[] = {-3, 0, 1, 2, 7};

}  // namespace

TEST(DrawShapeGdi, FiguresLightExactlyThePixelsOfTheirVertexLists)
{
  // Shape 1, the circle, has its own test because it has no vertex list. Shapes 0 and 11 draw
  // nothing.
  for (int shape = 2; shape <= 10; ++shape)
    for (const Center& c : kCenters)
      for (int halfSize : kHalfSizes)
        for (bool antialiased : {false, true})
          for (qreal penWidth : {0.0, 1.0}) {
            const PixelSet want = *ExpectedGdiFigure(shape, c.x, c.y, halfSize);
            const PixelSet got = PaintGdiShape(shape, c.x, c.y, halfSize, antialiased, penWidth);
            EXPECT_EQ(want, got) << "shape " << shape << " at (" << c.x << ", " << c.y << ") half-size " << halfSize
                                 << (antialiased ? " on an antialiased painter" : "") << " pen width " << penWidth
                                 << "\n"
                                 << DrawDifference(want, got);
          }
}

// Wide pens are drawn as they are: no end pixel is cut out of a thick stroke,
// so the one-pixel figure lies wholly under the wide one.
TEST(DrawShapeGdi, WidePensCoverTheOnePixelFigure)
{
  for (int shape = 2; shape <= 10; ++shape) {
    const PixelSet thin = *ExpectedGdiFigure(shape, 20, 20, 7);
    const PixelSet wide = PaintGdiShape(shape, 20, 20, 7, false, 3);
    // std::includes needs sorted ranges, which the ordered pixel sets provide.
    EXPECT_TRUE(std::includes(wide.begin(), wide.end(), thin.begin(), thin.end()))
        << "shape " << shape << "\n" << DrawDifference(thin, wide);
    EXPECT_GT(wide.size(), thin.size()) << "shape " << shape;
  }
}

TEST(DrawShapeGdi, NothingForNoShapeTheChevronAndValuesOutsideTheTable)
{
  // The chevron, 11, has an SVG path but no figure here, so it is listed with the values outside
  // the table.
  for (int shape : {0, 11, 12, -1, 1000, -1000})
    for (int halfSize : {0, 2, 7})
      EXPECT_TRUE(PaintGdiShape(shape, 20, 20, halfSize, false).empty()) << "shape " << shape;
}

// The circle's pixels are the rasteriser's; what the figure promises is a
// closed, symmetric ring in the box x-s..x+s that touches all four sides at
// their middles.
TEST(DrawShapeGdi, CircleIsAClosedSymmetricRingFillingItsBox)
{
  for (const Center& c : kCenters)
    for (int halfSize : kHalfSizes) {
      // Half-sizes below 1 are drawn as 1, so -3 and 0 still give a ring around the centre.
      const int s = std::max(halfSize, 1);
      const PixelSet got = PaintGdiShape(1, c.x, c.y, halfSize, false);
      SCOPED_TRACE("centre (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") half-size " +
                   std::to_string(halfSize) + "\n" + DrawDifference({}, got));
      // The loops over lit pixels would pass without checking anything if the set were empty.
      ASSERT_FALSE(got.empty());
      for (const Pixel& p : {Pixel{c.x - s, c.y}, Pixel{c.x + s, c.y}, Pixel{c.x, c.y - s}, Pixel{c.x, c.y + s}})
        EXPECT_TRUE(got.count(p)) << "side middle (" << p.first << ", " << p.second << ") not lit";
      for (const Pixel& p : got) {
        const int dx = p.first - c.x, dy = p.second - c.y;
        EXPECT_LE(std::abs(dx), s);
        EXPECT_LE(std::abs(dy), s);
        // Each lit pixel lies less than one pixel from the exact circle. For s = 7 the offset (5,
        // 5) is 7.07 from the centre and fits, while (4, 4) at 5.66 does not.
        EXPECT_LT(std::abs(std::hypot(dx, dy) - s), 1.0) << "(" << dx << ", " << dy << ") is off the ring";
        // Left-right, up-down and diagonal mirror images together cover all eight parts of the
        // circle.
        EXPECT_TRUE(got.count({c.x - dx, c.y + dy}) && got.count({c.x + dx, c.y - dy}) &&
                    got.count({c.x + dy, c.y + dx}))
            << "(" << dx << ", " << dy << ") has no mirror image";
        // Counts lit pixels among the eight around this one; the test on i and j leaves out the
        // pixel itself. In a closed ring each pixel has at least two, and a loose end would have
        // one.
        int neighbours = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i)
            neighbours += (i || j) && got.count({p.first + i, p.second + j});
        EXPECT_GE(neighbours, 2) << "ring open at (" << dx << ", " << dy << ")";
      }
    }
}

TEST(DrawShapeGdi, LeavesThePaintersBrushAndHintsAsTheyWere)
{
  QImage image = Blank();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::red);
  const QPen pen(Qt::blue, 1, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  // Runs through the shapes that draw nothing as well, since an early return must also leave the
  // painter unchanged.
  for (int shape = 0; shape <= 11; ++shape)
    DrawShapeGdi(painter, 20, 20, shape, 3);
  EXPECT_EQ(painter.brush(), QBrush(Qt::red));
  EXPECT_EQ(painter.pen(), pen);
  EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST(DrawShapeGdi, LeftTrianglePointsRightAndRightTrianglePointsLeft)
{
  // The apex is the single pixel of the figure's far column.
  const PixelSet left = PaintGdiShape(ShapeLeftTriangle, 20, 20, 5, false);
  const PixelSet right = PaintGdiShape(ShapeRightTriangle, 20, 20, 5, false);
  auto column = [](const PixelSet& set, int x) {
    int n = 0;
    for (const Pixel& p : set)
      n += p.first == x;
    return n;
  };
  // With centre 20 and half-size 5 the outer columns are 15 and 25. The base covers y from 15 to
  // 25, which is 11 pixels, and the apex is one pixel on the other side.
  EXPECT_EQ(column(left, 25), 1);
  EXPECT_EQ(column(left, 15), 11);
  EXPECT_EQ(column(right, 15), 1);
  EXPECT_EQ(column(right, 25), 11);
}

TEST(PenStyleFromLineStyle, MapsTheFiveStylesAndFallsBackToSolid)
{
  // Styles 2 to 5 have a broken pen each. 1 is solid itself, and 0, 6, negative and large values
  // fall back to solid.
  const struct {
    int style;
    Qt::PenStyle want;
  } cases[] = {
      {0, Qt::SolidLine},       {1, Qt::SolidLine},      {2, Qt::DashLine},   {3, Qt::DotLine},
      {4, Qt::DashDotLine},     {5, Qt::DashDotDotLine}, {6, Qt::SolidLine},  {-1, Qt::SolidLine},
      {1000, Qt::SolidLine},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PenStyleFromLineStyle(c.style), c.want) << "style " << c.style;
}

namespace {

PixelSet PaintStyledLine(int x1, int y1, int x2, int y2, int style)
{
  QImage image = Blank();
  QPainter painter(&image);
  // Differs from the line's own pen in colour, width and style, so a pen that is not put back
  // cannot pass by chance.
  const QPen previous(Qt::green, 3, Qt::DashLine);
  painter.setPen(previous);
  painter.setRenderHint(QPainter::Antialiasing, true);
  DrawStyledLineGdi(painter, kInk, x1, y1, x2, y2, style);
  EXPECT_EQ(painter.pen(), previous);
  EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
  painter.end();
  // Each changed pixel must be pure ink. The painter has antialiasing switched on, so a line that
  // followed the hint would leave grey pixels here.
  EXPECT_EQ(PixelsNotOf(image, kPaper), PixelsOf(image, kInk)) << "the line is not drawn in the colour, unblended";
  return PixelsNotOf(image, kPaper);
}

}  // namespace

TEST(DrawStyledLineGdi, SolidLinesLeaveOutTheirEndPixelWhicheverWayTheyRun)
{
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {
      {2, 5, 40, 5},   {40, 5, 2, 5},    // horizontal, both ways
      {7, 2, 7, 30},   {7, 30, 7, 2},    // vertical
      {5, 5, 20, 20},  {20, 20, 5, 5},   // diagonals
      {5, 30, 20, 15}, {20, 15, 5, 30},
      {4, 4, 12, 8},   {12, 8, 4, 4},    // the slopes of the triangles' sides
      {30, 3, 26, 11}, {26, 11, 30, 3},
  };
  // 0 and 6 are not styles of their own and must draw the same solid line as 1.
  for (int style : {0, 1, 6}) {
    for (const auto& l : lines) {
      PixelSet want;
      // The expected set leaves out the end point: (2, 5) to (40, 5) lights x from 2 to 39, and
      // the way back lights 40 down to 3. Direction therefore matters, although the geometry is
      // the same.
      AddSegment(want, l.x1, l.y1, l.x2, l.y2, false);
      const PixelSet got = PaintStyledLine(l.x1, l.y1, l.x2, l.y2, style);
      EXPECT_EQ(want, got) << "style " << style << " (" << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2
                           << ")\n"
                           << DrawDifference(want, got);
    }
  }
  EXPECT_TRUE(PaintStyledLine(9, 9, 9, 9, 1).empty()) << "a line to its own start draws nothing";
}

// Other slopes are the rasteriser's choice within a pixel of the exact line;
// the start is lit, the end is not, one pixel per step along the major axis.
TEST(DrawStyledLineGdi, AnySlopeRunsFromItsStartPixelUpToItsEndPixel)
{
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {
      {5, 2, 8, 12}, {8, 12, 5, 2}, {3, 9, 30, 14}, {30, 14, 3, 9}, {40, 2, 11, 19}, {11, 19, 40, 2},
  };
  for (const auto& l : lines) {
    const PixelSet got = PaintStyledLine(l.x1, l.y1, l.x2, l.y2, LineSolid);
    SCOPED_TRACE("(" + std::to_string(l.x1) + ", " + std::to_string(l.y1) + ") to (" + std::to_string(l.x2) + ", " +
                 std::to_string(l.y2) + ")\n" + DrawDifference({}, got));
    const int dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    // The major axis is the one with the longer extent; equal extents count as x.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    EXPECT_TRUE(got.count({l.x1, l.y1}));
    EXPECT_FALSE(got.count({l.x2, l.y2}));
    // For (5, 2) to (8, 12) the extents are 3 and 10, so 10 pixels are lit, one for each y from 2
    // to 11.
    EXPECT_EQ(static_cast<int>(got.size()), xMajor ? std::abs(dx) : std::abs(dy));
    std::set<int> steps;
    for (const Pixel& p : got) {
      steps.insert(xMajor ? p.first : p.second);
      // Distance from the exact line, in pixels.
      const double off = std::abs(dy * (p.first - l.x1) - dx * (p.second - l.y1)) / std::hypot(dx, dy);
      EXPECT_LT(off, 1.0) << "(" << p.first << ", " << p.second << ")";
    }
    // Steps are gathered in a set, so two pixels sharing a step would make it smaller than the
    // line.
    EXPECT_EQ(steps.size(), got.size()) << "two pixels in one step";
  }
}

TEST(DrawStyledLineGdi, BrokenStylesLeaveGapsInTheSolidLineEachInItsOwnPattern)
{
  PixelSet solid;
  // The solid line has 47 pixels, x from 0 to 46, because the end pixel is left out.
  AddSegment(solid, 0, 10, 47, 10, false);
  std::set<PixelSet> patterns;
  for (int style = LineDash; style <= LineDashDotDot; ++style) {
    const PixelSet got = PaintStyledLine(0, 10, 47, 10, style);
    EXPECT_TRUE(std::includes(solid.begin(), solid.end(), got.begin(), got.end())) << "style " << style;
    EXPECT_TRUE(got.count({0, 10})) << "style " << style << " does not start at its start";
    // In whole numbers the limits for 47 pixels are 35 and 11, so a broken line must light between
    // 12 and 34 of them.
    EXPECT_LT(got.size(), solid.size() * 3 / 4) << "style " << style << " has too few gaps";
    EXPECT_GT(got.size(), solid.size() / 4) << "style " << style << " is too faint";
    // A set of pixel sets: two styles with the same pattern would fall together and leave fewer
    // than four.
    patterns.insert(got);
  }
  EXPECT_EQ(patterns.size(), 4u) << "two styles draw the same pattern";
}

TEST(GetShapeSvgPath, GivesEachShapesPathText)
{
  // The position in the array is the shape number. Coordinates run from -1 to 1 with y pointing
  // down, as in SVG, so the triangle at 3 has its tip at the top.
  const char* const want[] = {
      "",
      "M -1,0 A1,1 0 1,1 1,0 A1,1 0 1,1 -1,0 z",
      "M -1,-1 1,-1 1,1 -1,1 z",
      "M -1,1 1,1 0,-1 z",
      "M -1,-1 1,-1 0,1 z",
      "M -1,-1 1,1 M -1,1 1,-1",
      "M -1,0 1,0 M 0,-1 0,1",
      "M -1,0 0,1 1,0 0,-1 z",
      "M -1,0 1,0 M 0,-1 0,1 M -1,-1 1,1 M -1,1 1,-1",
      "M -1,-1 -1,1 1,0 z",
      "M -1,0 1,1 1,-1 z",
      "M -1,1 0,-1 1,1",
  };
  for (int shape = 0; shape <= 11; ++shape)
    EXPECT_EQ(GetShapeSvgPath(shape).toStdString(), want[shape]) << "shape " << shape;
  // Values outside the table give an empty path, the same as shape 0, and must not read beyond it.
  for (int shape : {-1, 12, 100, -100})
    EXPECT_TRUE(GetShapeSvgPath(shape).isEmpty()) << "shape " << shape;
}

TEST(ScaleSymbolSize, AddsOnePixelPer400PixelsOfWidthAndNeverFallsBelowOne)
{
  // One is added per full 400 pixels, so 799 still adds 1 and 800 adds 2. The lower limit is
  // applied after the addition: -4 at width 2400 gives -4 + 6 = 2, where limiting first would give
  // 7.
  const struct {
    int size;
    QRect client;
    int want;
  } cases[] = {
      {5, QRect(0, 0, 1, 300), 5},      {5, QRect(0, 0, 399, 300), 5},   {5, QRect(0, 0, 400, 300), 6},
      {5, QRect(0, 0, 799, 300), 6},    {5, QRect(0, 0, 800, 300), 7},   {5, QRect(0, 0, 1600, 10), 9},
      {5, QRect(250, 40, 400, 10), 6},  // only the width counts
      {0, QRect(0, 0, 100, 100), 1},    {-4, QRect(0, 0, 100, 100), 1},  {-4, QRect(0, 0, 2000, 100), 1},
      {-4, QRect(0, 0, 2400, 100), 2},  {3, QRect(0, 0, 0, 0), 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaleSymbolSize(c.size, c.client), c.want)
        << "size " << c.size << " width " << c.client.width();
}

TEST(RotateSymbolOffset, TurnsClockwiseOnTheScreenAndRoundsToWholePixels)
{
  const double pi = std::numbers::pi;
  // The expected values follow dx = a cos h + b sin h and dy = b cos h - a sin h, with the heading
  // h in radians. For (4, -4) at a quarter turn that is -4 and -4.
  const struct {
    int a, b;
    double heading;
    int dx, dy;
  } cases[] = {
      {0, 4, 0, 0, 4},           {4, -4, 0, 4, -4},         {0, 4, pi / 2, 4, 0},       {4, -4, pi / 2, -4, -4},
      {-4, -4, pi / 2, -4, 4},   {0, 4, pi, 0, -4},         {4, -4, pi, -4, 4},         {0, 4, -pi / 2, -4, 0},
      {3, 0, pi / 3, 2, -3},     // 1.5 (just above) up, -2.598 down
      {-3, 0, pi / 3, -2, 3},    // and the mirror image away from zero
      {0, 10, pi / 4, 7, 7},     // 7.07
      {1, 0, pi / 4, 1, -1},     // 0.707
      {0, 0, 1.234, 0, 0},
  };
  for (const auto& c : cases) {
    // Both parts must be rounded and not cut off: (1, 0) at an eighth turn gives 0.707 and -0.707,
    // which become 1 and -1, while truncation would make the offset vanish.
    const SymbolOffset o = RotateSymbolOffset(c.a, c.b, c.heading);
    EXPECT_EQ(o.dx, c.dx) << "(" << c.a << ", " << c.b << ") heading " << c.heading;
    EXPECT_EQ(o.dy, c.dy) << "(" << c.a << ", " << c.b << ") heading " << c.heading;
  }
}
