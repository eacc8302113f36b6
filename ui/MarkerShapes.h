#pragma once
// Marker shapes and line styles, drawn alike by every back end: the pickers
// (GDI-style QPainter, no antialiasing), the maps, radar and altitude plot
// (GDI+-style QPainter), the globe (legacy OpenGL) and the web map (SVG path
// text). Both values are plain ints as the display attributes store them; any
// value outside the tables draws nothing.
//
// Stateless. The QPainter functions may run on any thread that owns the
// painter; the OpenGL ones on the thread whose context is current.

#include <QPen>
#include <QString>

class QColor;
class QPainter;
class QRect;

enum MarkerShape : int {
  ShapeNone = 0,
  ShapeCircle = 1,
  ShapeSquare = 2,
  ShapeTriangle = 3,          // apex up
  ShapeInvertedTriangle = 4,  // apex down
  ShapeCross = 5,             // X
  ShapePlus = 6,              // +
  ShapeDiamond = 7,
  ShapeAsterisk = 8,          // X and + together
  ShapeLeftTriangle = 9,      // flat side left, points right
  ShapeRightTriangle = 10,    // flat side right, points left
  ShapeChevron = 11,          // user symbols only; GDI+-style and SVG only
};

enum LineStyle : int {
  LineNone = 0,  // callers draw nothing
  LineSolid = 1,
  LineDash = 2,
  LineDot = 3,
  LineDashDot = 4,
  LineDashDotDot = 5,
};

// --- GDI style: the pickers -------------------------------------------------
// Device pixels, y down, no antialiasing. One-pixel lines follow MoveTo/LineTo:
// the end pixel is left out, which is why open strokes run one pixel past the
// figure.

// Outline of the shape centred at (x, y) with the painter's pen, half-size
// max(halfSize, 1); circle and square are not filled. The painter's brush and
// render hints are restored afterwards. Shapes 0, 11 and others draw nothing.
void DrawShapeGdi(QPainter& painter, int x, int y, int shape, int halfSize);

// Qt::SolidLine, DashLine, DotLine, DashDotLine, DashDotDotLine for styles
// 1-5; solid for 0 and any other value.
Qt::PenStyle PenStyleFromLineStyle(int style);

// A line of width 1 in the colour and the style's pen style from (x1, y1) to
// (x2, y2), the end pixel left out. The painter's pen is restored.
void DrawStyledLineGdi(QPainter& painter, const QColor& color, int x1, int y1, int x2, int y2, int style);

// --- GDI+ style: maps, radar, altitude plot ---------------------------------
// Device pixels, y down, integer coordinates, each segment its own line and no
// end-pixel extension. Antialiasing is the caller's painter setting.

// Outline of the shape with the pen, half-size max(halfSize, 1). The heading
// (radians, clockwise on the screen) turns ShapeChevron only. The painter's
// pen and brush are restored.
void DrawShapeGdiplus(QPainter& painter, const QPen& pen, int x, int y, int shape, int halfSize, double heading);

// Style 1 makes the pen solid; 2-5 give it the dash pattern (in pen widths:
// 5 5, 1 2, 5 2 1 2, 5 2 1 2 1 2) with flat dash ends, as GDI+ draws dashes
// whatever the line caps. Any other value leaves the pen unchanged.
void ApplyLineStyleGdiplus(QPen& pen, int style);

// The globe draws the same shapes with OpenGL: views/framework/MarkerShapesOpenGL.h.

// --- SVG: the web map ------------------------------------------------------------

// Path data of the shape on the square -1..1 (y down), the chevron unturned;
// empty for ShapeNone and values outside 0-11.
QString GetShapeSvgPath(int shape);

// --- Shared geometry ------------------------------------------------------------

// The half-size a graphic view draws with: size + 2 x width / 800 in integer
// arithmetic (one pixel more for every 400 pixels of client width), at least 1.
int ScaleSymbolSize(int size, const QRect& client);

struct SymbolOffset {
  int dx = 0;
  int dy = 0;
};

// (a, b) turned by the heading (radians): dx = a cos h + b sin h,
// dy = b cos h - a sin h, each rounded with halves away from zero.
SymbolOffset RotateSymbolOffset(int a, int b, double heading);
