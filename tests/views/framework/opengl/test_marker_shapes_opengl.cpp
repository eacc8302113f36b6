// The globe's figures in a legacy OpenGL context: each shape drawn into a
// framebuffer object lights its outline, and the line styles set and reset the
// stipple. Runs under a virtual X display (Mesa's software renderer).

#include "views/framework/MarkerShapesOpenGL.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

// Draws the marker figures and line styles with fixed-pipeline OpenGL and judges them by the
// pixels and the stipple state read back. The suite shares one context and one square framebuffer,
// kSize pixels on a side, and SetUp() restores a known state and a black frame; tests that draw
// several times call it again themselves. Lit() turns the frame into a grid indexed [x][y] with y
// up, which is compared with outlines computed here independently of the drawing code. One unit
// equals one pixel, so pixel centres lie at halves such as 32.5.
constexpr int kSize = 64;

struct Vec2 {
  double x;
  double y;
};
using Segment = std::pair<Vec2, Vec2>;

// The outline of each shape from the globe's vertex table (y up), as segments.
std::vector<Segment> ExpectedOutline(int shape, double x, double y, double a)
{
  // Joins each vertex to the next and, through the modulo, the last to the first: four vertices
  // give four segments.
  auto loop = [](std::vector<Vec2> v) {
    std::vector<Segment> s;
    for (size_t i = 0; i < v.size(); ++i)
      s.push_back({v[i], v[(i + 1) % v.size()]});
    return s;
  };
  // Takes the vertices two by two, as GL_LINES does: four vertices give two separate segments.
  auto lines = [](std::vector<Vec2> v) {
    std::vector<Segment> s;
    for (size_t i = 0; i + 1 < v.size(); i += 2)
      s.push_back({v[i], v[i + 1]});
    return s;
  };
  switch (shape) {
  case 1: {
    std::vector<Vec2> v;
    // Twenty corners 18 degrees apart, starting at the left: i = 0 gives (x - a, y), and i = 5
    // gives the top, (x, y + a).
    for (int i = 0; i < 20; ++i) {
      const double t = i * 2 * std::numbers::pi / 20;
      v.push_back({x - a * std::cos(t), y + a * std::sin(t)});
    }
    return loop(v);
  }
  case 2:
    return loop({{x - a, y - a}, {x - a, y + a}, {x + a, y + a}, {x + a, y - a}});
  case 3:
    return loop({{x, y + a}, {x - a, y - a}, {x + a, y - a}});
  case 4:
    return loop({{x, y - a}, {x - a, y + a}, {x + a, y + a}});
  case 5:
    return lines({{x - a, y - a}, {x + a, y + a}, {x - a, y + a}, {x + a, y - a}});
  case 6:
    return lines({{x, y - a}, {x, y + a}, {x - a, y}, {x + a, y}});
  case 7:
    return loop({{x, y - a}, {x - a, y}, {x, y + a}, {x + a, y}});
  case 8:
    // The strokes of cases 5 and 6 together: both diagonals, the upright and the level line.
    return lines({{x - a, y - a}, {x + a, y + a}, {x - a, y + a}, {x + a, y - a},
                  {x, y - a}, {x, y + a}, {x - a, y}, {x + a, y}});
  case 9:
    return loop({{x + a, y}, {x - a, y - a}, {x - a, y + a}});
  case 10:
    return loop({{x - a, y}, {x + a, y - a}, {x + a, y + a}});
  default:
    return {};
  }
}

// Projects the point on the segment's line and clamps the result to its ends. For a segment from
// (0, 0) to (10, 0) and the point (13, 4), t is 1.3, becomes 1, and the distance is 5. A segment
// without length keeps t at 0, which avoids a division by zero and measures to its single point.
double DistanceToSegment(Vec2 p, const Segment& s)
{
  const double dx = s.second.x - s.first.x, dy = s.second.y - s.first.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - s.first.x) * dx + (p.y - s.first.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (s.first.x + t * dx), p.y - (s.first.y + t * dy));
}

class OpenGLShapes : public ::testing::Test {
protected:
  // Runs once for the suite. If no context can be had, it returns with fbo_ still null, and
  // SetUp() then reports the failure for each test. The application object must come first because
  // the offscreen surface needs it, and the framebuffer last because it needs a current context.
  static void SetUpTestSuite()
  {
    TestApplication();
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    surface_ = new QOffscreenSurface;
    surface_->setFormat(format);
    surface_->create();
    context_ = new QOpenGLContext;
    context_->setFormat(format);
    if (!context_->create() || !context_->makeCurrent(surface_))
      return;
    fbo_ = new QOpenGLFramebufferObject(kSize, kSize);
  }

  // Runs before each test and is also called inside loops to wipe the previous figure. It resets
  // everything the drawing depends on, since GL state lasts as long as the shared context.
  void SetUp() override
  {
    ASSERT_NE(fbo_, nullptr) << "no OpenGL context: is the test running under xvfb-run?";
    ASSERT_TRUE(context_->makeCurrent(surface_));
    ASSERT_NE(context_->format().profile(), QSurfaceFormat::CoreProfile) << "a core profile has no fixed pipeline";
    ASSERT_TRUE(fbo_->bind());
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps one unit to one pixel with the origin at the bottom left. Depths from -1 to 1 are
    // visible, so the z values used by the tests must stay in that range.
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_STIPPLE);
    // Disabling the stipple does not reset its pattern or factor, so these are restored
    // separately.
    glLineStipple(1, 0xFFFF);
    glLineWidth(1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
  }

  // Lit pixels of the frame buffer in window coordinates (y up).
  static std::vector<std::vector<bool>> Lit()
  {
    glFinish();
    const QImage image = fbo_->toImage();  // top row first
    std::vector<std::vector<bool>> lit(kSize, std::vector<bool>(kSize));
    // The image begins with its top row, so row 0 is stored at y = 63. The frame holds white on
    // black, which makes half brightness a clear dividing line.
    for (int row = 0; row < kSize; ++row)
      for (int x = 0; x < kSize; ++x)
        lit[x][kSize - 1 - row] = qRed(image.pixel(x, row)) > 128;
    return lit;
  }

  static int CountLit(const std::vector<std::vector<bool>>& lit)
  {
    int n = 0;
    for (const auto& column : lit)
      for (bool on : column)
        n += on;
    return n;
  }

  // Shared by the tests of the suite; a null fbo_ is the sign that setting up the context failed.
  static inline QOffscreenSurface* surface_ = nullptr;
  static inline QOpenGLContext* context_ = nullptr;
  static inline QOpenGLFramebufferObject* fbo_ = nullptr;
};

// Prints the highest y first, so that the figure stands upright in a failure message.
std::string Picture(const std::vector<std::vector<bool>>& lit)
{
  std::string text;
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x)
      text += lit[x][y] ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace

TEST_F(OpenGLShapes, EachFigureLightsItsOutlineAndNothingElse)
{
  const struct {
    double x, y, z, a;
  } placements[] = {
      {32.5, 32.5, 0.0, 10.0},  // vertices on pixel centres
      {20.5, 40.5, 0.3, 6.0},   // another plane z inside the view volume
      {40.25, 25.75, -0.5, 13.5},
  };
  for (int shape = 1; shape <= 10; ++shape)
    for (const auto& p : placements) {
      // Clears the figure drawn before, which would otherwise count as stray pixels.
      SetUp();
      const double point[3] = {p.x, p.y, p.z};
      DrawShapeOpenGL(point, shape, p.a);
      ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      const auto lit = Lit();
      const std::vector<Segment> outline = ExpectedOutline(shape, p.x, p.y, p.a);
      SCOPED_TRACE("shape " + std::to_string(shape) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                   ") half-size " + std::to_string(p.a) + "\n" + Picture(lit));
      // Every point along the outline has a lit pixel at most one pixel away.
      int misses = 0;
      for (const Segment& s : outline)
        for (int k = 0; k <= 40; ++k) {
          // Gives 41 points including both ends. The longest stroke, a diagonal at half-size 13.5,
          // is about 38.2 pixels long, so neighbouring points are less than a pixel apart and a
          // gap cannot slip between them.
          const Vec2 q{s.first.x + (s.second.x - s.first.x) * k / 40, s.first.y + (s.second.y - s.first.y) * k / 40};
          bool found = false;
          for (int i = -1; i <= 1 && !found; ++i)
            for (int j = -1; j <= 1 && !found; ++j) {
              const int px = static_cast<int>(std::floor(q.x)) + i, py = static_cast<int>(std::floor(q.y)) + j;
              // The bounds are tested before the grid is indexed, since a neighbour may lie
              // outside the frame.
              found = px >= 0 && py >= 0 && px < kSize && py < kSize && lit[px][py];
            }
          misses += !found;
        }
      EXPECT_EQ(misses, 0) << "points of the outline without a lit pixel";
      // Every lit pixel's centre lies on the outline, within a pixel.
      int strays = 0;
      for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
          if (!lit[x][y])
            continue;
          double nearest = 1e9;
          for (const Segment& s : outline)
            nearest = std::min(nearest, DistanceToSegment({x + 0.5, y + 0.5}, s));
          // The counterpart of the misses: those reveal missing parts of the outline, this reveals
          // extra ones, such as a filled figure.
          strays += nearest > 1.0;
        }
      EXPECT_EQ(strays, 0) << "lit pixels off the outline";
    }
}

TEST_F(OpenGLShapes, NoFigureForNoShapeTheChevronAndValuesOutsideTheTable)
{
  const double point[3] = {32.5, 32.5, 0};
  for (int shape : {0, 11, 12, -1, 255}) {
    // Starts from a black frame, so any lit pixel comes from this one call.
    SetUp();
    DrawShapeOpenGL(point, shape, 10);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "shape " << shape;
    EXPECT_EQ(CountLit(Lit()), 0) << "shape " << shape;
  }
}

TEST_F(OpenGLShapes, LeftTrianglePointsRightAndRightTrianglePointsLeft)
{
  auto columnCount = [](const std::vector<std::vector<bool>>& lit, int x) {
    int n = 0;
    for (bool on : lit[x])
      n += on;
    return n;
  };
  const double point[3] = {32.5, 32.5, 0};
  // Centre 32.5 and half-size 10 put the sides at 22.5 and 42.5, that is in columns 22 and 42. The
  // upright side is 20 units long; asking for 19 pixels leaves room for how its ends are
  // rasterised, and an apex may light two at most.
  DrawShapeOpenGL(point, ShapeLeftTriangle, 10);
  auto lit = Lit();
  EXPECT_GE(columnCount(lit, 22), 19) << "the upright side is not on the left\n" << Picture(lit);
  EXPECT_LE(columnCount(lit, 42), 2) << "the apex is not on the right\n" << Picture(lit);

  SetUp();
  DrawShapeOpenGL(point, ShapeRightTriangle, 10);
  lit = Lit();
  EXPECT_GE(columnCount(lit, 42), 19) << "the upright side is not on the right\n" << Picture(lit);
  EXPECT_LE(columnCount(lit, 22), 2) << "the apex is not on the left\n" << Picture(lit);

  // With y up the triangle's apex is the top row of its figure.
  SetUp();
  DrawShapeOpenGL(point, ShapeTriangle, 10);
  lit = Lit();
  int top = 0, bottom = 0;
  for (int x = 0; x < kSize; ++x) {
    // Rows 42 and 22 hold the top and the bottom of the figure, by the same reckoning as the
    // columns above.
    top += lit[x][42];
    bottom += lit[x][22];
  }
  EXPECT_LE(top, 2) << Picture(lit);
  EXPECT_GE(bottom, 19) << Picture(lit);
}

TEST_F(OpenGLShapes, HalfSizeIsUsedAsGiven)
{
  // Half a pixel: a 1 x 1 square, not the size-1 figure the painters would draw.
  const double point[3] = {32.5, 32.5, 0};
  DrawShapeOpenGL(point, ShapeSquare, 0.5);
  const auto lit = Lit();
  for (int x = 0; x < kSize; ++x)
    for (int y = 0; y < kSize; ++y)
      if (lit[x][y]) {
        // The corners lie at 32 and 33, so pixels 31 to 33 are allowed in each direction. A
        // half-size raised to 1 would reach from 31.5 to 33.5.
        EXPECT_TRUE(std::abs(x - 32) <= 1 && std::abs(y - 32) <= 1) << "(" << x << ", " << y << ")";
      }
}

namespace {

struct StippleState {
  bool enabled;
  GLint pattern;
  GLint factor;
};

// Asks GL itself for the state, so the tests see what is in force and not what was requested.
StippleState CurrentStipple()
{
  StippleState s{};
  s.enabled = glIsEnabled(GL_LINE_STIPPLE) == GL_TRUE;
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &s.pattern);
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &s.factor);
  return s;
}

}  // namespace

TEST_F(OpenGLShapes, StylesSetTheStippleAndStyleOneMakesLinesSolidAgain)
{
  const struct {
    int style;
    GLint pattern;
  } styles[] = {{LineDash, 0xFF00}, {LineDot, 0xCCCC}, {LineDashDot, 0xFFCC}, {LineDashDotDot, 0xFCCC}};
  for (const auto& s : styles) {
    SetUp();
    // Sets an unusual pattern and factor while SetUp() has left the stipple off. The expected
    // values can then only come from the call under test.
    glLineStipple(3, 0x1234);
    ApplyLineStyleOpenGL(s.style);
    StippleState state = CurrentStipple();
    EXPECT_TRUE(state.enabled) << "style " << s.style;
    EXPECT_EQ(state.pattern, s.pattern) << "style " << s.style;
    EXPECT_EQ(state.factor, 1) << "style " << s.style;

    // A line across the frame: pixel i is lit when bit i % 16 of the pattern is.
    glBegin(GL_LINES);
    glVertex2d(0.5, 10.5);
    // The end lies beyond the right edge because GL may leave out a line's last pixel; this way
    // pixel 63 is still drawn.
    glVertex2d(kSize + 1.0, 10.5);
    glEnd();
    auto lit = Lit();
    std::string want, got;
    for (int x = 0; x < kSize; ++x) {
      // The pattern is used from its lowest bit upwards. With 0xFF00, bits 0 to 7 are clear, so
      // pixels 0 to 7 stay dark and 8 to 15 are lit, and this repeats every 16 pixels.
      want += (s.pattern >> (x % 16)) & 1 ? '#' : '.';
      got += lit[x][10] ? '#' : '.';
    }
    EXPECT_EQ(got, want) << "style " << s.style;

    // Going back to solid must switch the stipple off and also restore the pattern and factor, so
    // that nothing of the old style remains if it is enabled later.
    ApplyLineStyleOpenGL(LineSolid);
    state = CurrentStipple();
    EXPECT_FALSE(state.enabled) << "after style " << s.style;
    EXPECT_EQ(state.pattern, 0xFFFF) << "after style " << s.style;
    EXPECT_EQ(state.factor, 1) << "after style " << s.style;
    glBegin(GL_LINES);
    // Uses row 20, since row 10 still shows the dashed line; the frame is not cleared in between.
    glVertex2d(0.5, 20.5);
    glVertex2d(kSize + 1.0, 20.5);
    glEnd();
    lit = Lit();
    for (int x = 0; x < kSize; ++x)
      EXPECT_TRUE(lit[x][20]) << "solid line broken at " << x << " after style " << s.style;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLShapes, OtherStylesLeaveTheStippleAlone)
{
  // The braces turn the enumerator into an int so that the list has a single type. 6 and -1 lie
  // outside the styles, and LineNone must likewise change nothing.
  for (int style : {int{LineNone}, 6, -1}) {
    // Set anew for each style to values that neither a reset nor a real style would leave, so any
    // interference shows.
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(3, 0x1234);
    ApplyLineStyleOpenGL(style);
    const StippleState state = CurrentStipple();
    EXPECT_TRUE(state.enabled) << "style " << style;
    EXPECT_EQ(state.pattern, 0x1234) << "style " << style;
    EXPECT_EQ(state.factor, 3) << "style " << style;
  }
}
