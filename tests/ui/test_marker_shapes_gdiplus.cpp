// The antialiased back end: the strokes a painter receives for each shape (read
// back from a recording paint engine), the chevron's turn and the dash patterns.

#include "ui/MarkerShapes.h"

#include <gtest/gtest.h>

#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <numbers>
#include <ostream>
#include <vector>

namespace {

// One captured primitive. The kind decides which geometry counts: a line fills line and leaves
// rect null, an ellipse or rectangle does the reverse. The defaults are also what the expected
// strokes carry, so integer starts out true.
struct Stroke {
  enum Kind { Line, Ellipse, Rectangle, Other } kind = Other;
  QLine line;
  QRect rect;
  bool integer = true;  // integer coordinates reached the engine
  QPen pen;
  QBrush brush;
  bool antialiased = false;

  // Compares geometry and coordinate type only. Pen, brush and antialiasing stay out because
  // expected strokes never set them; the pen test checks those fields one by one.
  bool operator==(const Stroke& o) const
  {
    return kind == o.kind && line == o.line && rect == o.rect && integer == o.integer;
  }
};

// Lets googletest print readable strokes when two lists differ. The floating-point suffix matters,
// as two strokes may show the same numbers and still be unequal.
std::ostream& operator<<(std::ostream& out, const Stroke& s)
{
  switch (s.kind) {
  case Stroke::Line:
    out << "line (" << s.line.x1() << ", " << s.line.y1() << ")-(" << s.line.x2() << ", " << s.line.y2() << ")";
    break;
  case Stroke::Ellipse:
  case Stroke::Rectangle:
    out << (s.kind == Stroke::Ellipse ? "ellipse " : "rectangle ") << s.rect.x() << ", " << s.rect.y() << " "
        << s.rect.width() << " x " << s.rect.height();
    break;
  case Stroke::Other:
    out << "another primitive";
    break;
  }
  return out << (s.integer ? "" : " in floating point");
}

Stroke MakeLine(int x1, int y1, int x2, int y2)
{
  Stroke s;
  s.kind = Stroke::Line;
  s.line = QLine(x1, y1, x2, y2);
  return s;
}

// Takes a centre and a half-size, so the sides are 2 * s long. Centre (50, 60) with s = 2 gives
// QRect(48, 58, 4, 4).
Stroke MakeBox(Stroke::Kind kind, int x, int y, int s)
{
  Stroke stroke;
  stroke.kind = kind;
  stroke.rect = QRect(x - s, y - s, 2 * s, 2 * s);
  return stroke;
}

// Records every primitive with the pen, brush and antialiasing in force.
class RecordingEngine : public QPaintEngine {
public:
  // Claiming all features keeps QPainter from emulating missing ones, which could turn a line or
  // an ellipse into another primitive before it gets here.
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

  std::vector<Stroke> strokes;

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }
  // QPainter reports only the state that changed since the last call, so each part is copied under
  // its own dirty flag and the fields keep the rest from earlier calls.
  void updateState(const QPaintEngineState& s) override
  {
    if (s.state() & DirtyPen)
      pen_ = s.pen();
    if (s.state() & DirtyBrush)
      brush_ = s.brush();
    if (s.state() & DirtyHints)
      antialiased_ = s.renderHints().testFlag(QPainter::Antialiasing);
  }
  // Both overloads are overridden because the base class turns integer lines into floating-point
  // ones, which would hide which kind the painter was given.
  void drawLines(const QLine* lines, int count) override
  {
    for (int i = 0; i < count; ++i) {
      Stroke s = Current(Stroke::Line);
      s.line = lines[i];
      strokes.push_back(s);
    }
  }
  // Coordinates are rounded for storage, and clearing integer makes the stroke unequal to an
  // expected one even where the rounded numbers agree.
  void drawLines(const QLineF* lines, int count) override
  {
    for (int i = 0; i < count; ++i) {
      Stroke s = Current(Stroke::Line);
      s.line = lines[i].toLine();
      s.integer = false;
      strokes.push_back(s);
    }
  }
  void drawEllipse(const QRect& r) override { Box(Stroke::Ellipse, r, true); }
  void drawEllipse(const QRectF& r) override { Box(Stroke::Ellipse, r.toRect(), false); }
  void drawRects(const QRect* rects, int count) override
  {
    for (int i = 0; i < count; ++i)
      Box(Stroke::Rectangle, rects[i], true);
  }
  void drawRects(const QRectF* rects, int count) override
  {
    for (int i = 0; i < count; ++i)
      Box(Stroke::Rectangle, rects[i].toRect(), false);
  }
  // This primitive and the ones below are not in any expected list. Recording them as Other makes
  // a shape drawn that way fail the comparison instead of leaving no trace.
  void drawPath(const QPainterPath&) override { strokes.push_back(Current(Stroke::Other)); }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override { strokes.push_back(Current(Stroke::Other)); }
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override { strokes.push_back(Current(Stroke::Other)); }
  void drawPoints(const QPointF*, int) override { strokes.push_back(Current(Stroke::Other)); }
  void drawPoints(const QPoint*, int) override { strokes.push_back(Current(Stroke::Other)); }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { strokes.push_back(Current(Stroke::Other)); }
  void drawTextItem(const QPointF&, const QTextItem&) override { strokes.push_back(Current(Stroke::Other)); }
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override
  {
    strokes.push_back(Current(Stroke::Other));
  }
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
  {
    strokes.push_back(Current(Stroke::Other));
  }

private:
  // Starts a stroke with a copy of the current state, so a later pen or brush change does not
  // alter strokes already recorded.
  Stroke Current(Stroke::Kind kind) const
  {
    Stroke s;
    s.kind = kind;
    s.pen = pen_;
    s.brush = brush_;
    s.antialiased = antialiased_;
    return s;
  }
  void Box(Stroke::Kind kind, const QRect& r, bool integer)
  {
    Stroke s = Current(kind);
    s.rect = r;
    s.integer = integer;
    strokes.push_back(s);
  }

  QPen pen_;
  QBrush brush_;
  bool antialiased_ = false;
};

class RecordingDevice : public QPaintDevice {
public:
  // paintEngine() is const but must hand out a non-const engine, hence the mutable member. The
  // engine lives inside the device, so its strokes can be read after painting has ended.
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable RecordingEngine engine;

protected:
  // Fixed figures for a device without a real surface. Metrics not listed, such as the device
  // pixel ratio, come from the base class.
  int metric(PaintDeviceMetric metric) const override
  {
    switch (metric) {
    case PdmWidth:
    case PdmHeight:
      return 400;
    case PdmWidthMM:
    case PdmHeightMM:
      return 100;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return 96;
    case PdmDepth:
      return 32;
    case PdmNumColors:
      return 1 << 24;
    default:
      return QPaintDevice::metric(metric);
    }
  }
};

// The segments of each shape as the antialiased back end's table lists them.
std::vector<Stroke> ExpectedStrokes(int shape, int x, int y, int halfSize)
{
  // Half-sizes below 1 count as 1, so -2, 0 and 1 all expect the same strokes.
  const int s = std::max(halfSize, 1);
  // The order of the segments and the direction of each one matter: the lists are compared element
  // by element, and a QLine with its ends swapped is a different line.
  const std::vector<Stroke> cross = {MakeLine(x - s, y - s, x + s, y + s), MakeLine(x - s, y + s, x + s, y - s)};
  const std::vector<Stroke> plus = {MakeLine(x, y - s, x, y + s), MakeLine(x - s, y, x + s, y)};
  switch (shape) {
  case 1:
    return {MakeBox(Stroke::Ellipse, x, y, s)};
  case 2:
    return {MakeBox(Stroke::Rectangle, x, y, s)};
  // Closed figures are separate lines, each starting where the one before ended, and the last
  // returns to the first point. Here the path runs from the apex to bottom right, bottom left and
  // back.
  case 3:
    return {MakeLine(x, y - s, x + s, y + s), MakeLine(x + s, y + s, x - s, y + s), MakeLine(x - s, y + s, x, y - s)};
  case 4:
    return {MakeLine(x, y + s, x + s, y - s), MakeLine(x + s, y - s, x - s, y - s), MakeLine(x - s, y - s, x, y + s)};
  case 5:
    return cross;
  case 6:
    return plus;
  case 7:
    return {MakeLine(x, y - s, x - s, y), MakeLine(x - s, y, x, y + s), MakeLine(x, y + s, x + s, y),
            MakeLine(x + s, y, x, y - s)};
  // The two diagonals come first, then the vertical and the horizontal: four strokes in all.
  case 8: {
    std::vector<Stroke> all = cross;
    all.insert(all.end(), plus.begin(), plus.end());
    return all;
  }
  case 9:
    return {MakeLine(x + s, y, x - s, y - s), MakeLine(x - s, y - s, x - s, y + s), MakeLine(x - s, y + s, x + s, y)};
  case 10:
    return {MakeLine(x - s, y, x + s, y - s), MakeLine(x + s, y - s, x + s, y + s), MakeLine(x + s, y + s, x - s, y)};
  // Any other value expects nothing. The chevron is not listed here either, since its strokes
  // depend on the heading; its own test spells them out.
  default:
    return {};
  }
}

// Draws one shape on a fresh device and returns what the engine saw. It also checks on every call
// that the painter comes back with the caller's pen and brush.
std::vector<Stroke> Record(int shape, int x, int y, int halfSize, double heading, const QPen& pen,
                           bool antialiased = true)
{
  RecordingDevice device;
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  // This pen and the yellow brush differ from what the tests ask for, so a shape drawn with the
  // painter's own settings, or settings left changed, shows up.
  const QPen callersPen(Qt::green, 7);
  painter.setPen(callersPen);
  painter.setBrush(Qt::yellow);
  DrawShapeGdiplus(painter, pen, x, y, shape, halfSize, heading);
  EXPECT_EQ(painter.pen(), callersPen) << "shape " << shape;
  EXPECT_EQ(painter.brush(), QBrush(Qt::yellow)) << "shape " << shape;
  painter.end();
  return device.engine.strokes;
}

const QPen kMarkerPen(QColor(200, 30, 40), 1);

}  // namespace

TEST(DrawShapeGdiplus, EachShapeIsItsListOfIntegerSegments)
{
  // The heading of 0.7 is deliberate noise: these ten shapes must come out unturned. The two
  // centres show that the coordinates follow x and y.
  for (int shape = 1; shape <= 10; ++shape)
    for (int halfSize : {-2, 0, 1, 2, 7})
      for (const QPoint c : {QPoint(50, 60), QPoint(13, 200)}) {
        const std::vector<Stroke> want = ExpectedStrokes(shape, c.x(), c.y(), halfSize);
        const std::vector<Stroke> got = Record(shape, c.x(), c.y(), halfSize, 0.7, kMarkerPen);
        EXPECT_EQ(got, want) << "shape " << shape << " half-size " << halfSize << " at (" << c.x() << ", " << c.y()
                             << ")";
      }
}

TEST(DrawShapeGdiplus, DrawsWithTheGivenPenNoFillAndThePaintersAntialiasing)
{
  // Colour, width, style and cap all differ from the caller's pen in Record, so a partly applied
  // pen is noticed.
  const QPen pen(QColor(10, 20, 30), 2, Qt::DashLine, Qt::FlatCap);
  // The range goes one past the ten fixed shapes. The inner loop checks only strokes that arrive;
  // that each shape yields the right ones is left to the other tests.
  for (int shape = 1; shape <= 11; ++shape)
    for (bool antialiased : {true, false})
      for (const Stroke& s : Record(shape, 40, 40, 3, 0.0, pen, antialiased)) {
        EXPECT_EQ(s.pen, pen) << "shape " << shape;
        EXPECT_EQ(s.brush.style(), Qt::NoBrush) << "shape " << shape;
        EXPECT_EQ(s.antialiased, antialiased) << "shape " << shape;
      }
}

TEST(DrawShapeGdiplus, NothingForNoShapeAndValuesOutsideTheTable)
{
  // Takes in the values just outside 1 to 11 on both sides, and two further away.
  for (int shape : {0, 12, -1, 500})
    EXPECT_TRUE(Record(shape, 40, 40, 4, 0.0, kMarkerPen).empty()) << "shape " << shape;
}

TEST(DrawShapeGdiplus, ChevronTipPointsAlongTheHeading)
{
  const double pi = std::numbers::pi;
  // Each case is the upright chevron turned clockwise about (100, 50). With y growing downwards,
  // an offset (dx, dy) becomes (-dy, dx) after a quarter turn: the tip (0, -4) moves to (4, 0),
  // hence (104, 50), and the arm end (4, 4) to (-4, 4), hence (96, 54). The arms keep their order
  // through the turn.
  const struct {
    double heading;
    std::vector<Stroke> want;
  } cases[] = {
      // Tip straight up, arms down to either side.
      {0.0, {MakeLine(100, 46, 104, 54), MakeLine(100, 46, 96, 54)}},
      // A quarter turn clockwise: tip to the right.
      {pi / 2, {MakeLine(104, 50, 96, 54), MakeLine(104, 50, 96, 46)}},
      {pi, {MakeLine(100, 54, 96, 46), MakeLine(100, 54, 104, 46)}},
      {-pi / 2, {MakeLine(96, 50, 104, 46), MakeLine(96, 50, 104, 54)}},
  };
  // The match is exact, so the turned points must be rounded to whole pixels: the cosine of pi / 2
  // is not quite zero in floating point.
  for (const auto& c : cases)
    EXPECT_EQ(Record(ShapeChevron, 100, 50, 4, c.heading, kMarkerPen), c.want) << "heading " << c.heading;
  // Half-size below 1 counts as 1.
  EXPECT_EQ(Record(ShapeChevron, 10, 10, 0, 0.0, kMarkerPen),
            (std::vector<Stroke>{MakeLine(10, 9, 11, 11), MakeLine(10, 9, 9, 11)}));
}

TEST(ApplyLineStyleGdiplus, SetsTheDashPatternsInPenWidths)
{
  // Dash lengths count in pen widths, starting with a dash and alternating with gaps. At the width
  // of 3 used below, {5, 5} means 15 pixels drawn and 15 left out.
  const struct {
    int style;
    QList<qreal> pattern;
  } dashed[] = {
      {LineDash, {5, 5}},
      {LineDot, {1, 2}},
      {LineDashDot, {5, 2, 1, 2}},
      {LineDashDotDot, {5, 2, 1, 2, 1, 2}},
  };
  for (const auto& c : dashed) {
    // Starts with square caps so that the change to flat ones can be seen. A square cap adds half
    // a width at each end, which would make a dot of 1 width 2 long and shrink its gap from 2 to
    // 1.
    QPen pen(Qt::red, 3, Qt::SolidLine, Qt::SquareCap);
    ApplyLineStyleGdiplus(pen, c.style);
    // Setting a pattern turns the style into CustomDashLine; the built-in dash styles have
    // patterns of their own.
    EXPECT_EQ(pen.style(), Qt::CustomDashLine) << "style " << c.style;
    EXPECT_EQ(pen.dashPattern(), c.pattern) << "style " << c.style;
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap) << "style " << c.style << ": square caps would lengthen the dashes";
    EXPECT_EQ(pen.widthF(), 3.0);
    EXPECT_EQ(pen.color(), QColor(Qt::red));
  }
}

TEST(ApplyLineStyleGdiplus, SolidStyleClearsADashPattern)
{
  QPen pen(Qt::red, 2);
  // This already makes the style CustomDashLine, so the check below fails if the call leaves the
  // pen alone.
  pen.setDashPattern({3, 4});
  ApplyLineStyleGdiplus(pen, LineSolid);
  EXPECT_EQ(pen.style(), Qt::SolidLine);
}

TEST(ApplyLineStyleGdiplus, OtherStylesLeaveThePenAsItWas)
{
  // The cast gives all list elements the type int, without which the braced list has no single
  // type to loop over.
  for (int style : {int{LineNone}, 6, -1, 99}) {
    // A round cap and a custom pattern are both things the dashed styles would replace, so any
    // touch to the pen shows.
    QPen pen(Qt::blue, 2, Qt::SolidLine, Qt::RoundCap);
    pen.setDashPattern({3, 4});
    const QPen before = pen;
    ApplyLineStyleGdiplus(pen, style);
    EXPECT_EQ(pen, before) << "style " << style;
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{3, 4})) << "style " << style;
  }
}
