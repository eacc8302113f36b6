/*
 * Draws marker outlines and sets line stipples with immediate-mode OpenGL calls. Both functions
 * act on the current context and hold no state of their own; a stipple set by ApplyLineStyleOpenGL
 * stays in force for whatever is drawn next, markers included.
 */
#include "views/framework/MarkerShapesOpenGL.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

struct Vertex2 {
  double x;
  double y;
};

// The mode decides how the vertices are read: GL_LINE_LOOP joins them in order and closes the
// outline, GL_LINES takes them in pairs, so a list for GL_LINES needs an even count.
void Primitive(GLenum mode, double z, std::initializer_list<Vertex2> vertices)
{
  glBegin(mode);
  for (const Vertex2& v : vertices)
    glVertex3d(v.x, v.y, z);
  glEnd();
}

}  // namespace

void DrawShapeOpenGL(const double point[3], int shape, double halfSize)
{
  const double x = point[0];
  const double y = point[1];
  const double z = point[2];
  const double a = halfSize;
  switch (shape) {
  case ShapeCircle: {
    constexpr int kVertices = 20;
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < kVertices; ++i) {
      // Steps of 18 degrees starting at the left: i = 0 gives (x - a, y), i = 5 gives (x, y + a).
      // The loop closes itself, so the first point is not repeated.
      const double t = i * 2 * std::numbers::pi / kVertices;
      glVertex3d(x - a * std::cos(t), y + a * std::sin(t), z);
    }
    glEnd();
    break;
  }
  case ShapeSquare:
    Primitive(GL_LINE_LOOP, z, {{x - a, y - a}, {x - a, y + a}, {x + a, y + a}, {x + a, y - a}});
    break;
  case ShapeTriangle:
    Primitive(GL_LINE_LOOP, z, {{x, y + a}, {x - a, y - a}, {x + a, y - a}});
    break;
  case ShapeInvertedTriangle:
    Primitive(GL_LINE_LOOP, z, {{x, y - a}, {x - a, y + a}, {x + a, y + a}});
    break;
  case ShapeCross:
    Primitive(GL_LINES, z, {{x - a, y - a}, {x + a, y + a}, {x - a, y + a}, {x + a, y - a}});
    break;
  case ShapePlus:
    Primitive(GL_LINES, z, {{x, y - a}, {x, y + a}, {x - a, y}, {x + a, y}});
    break;
  case ShapeDiamond:
    Primitive(GL_LINE_LOOP, z, {{x, y - a}, {x - a, y}, {x, y + a}, {x + a, y}});
    break;
  case ShapeAsterisk:
    Primitive(GL_LINES, z,
              {{x - a, y - a}, {x + a, y + a}, {x - a, y + a}, {x + a, y - a},
               {x, y - a}, {x, y + a}, {x - a, y}, {x + a, y}});
    break;
  case ShapeLeftTriangle:
    Primitive(GL_LINE_LOOP, z, {{x + a, y}, {x - a, y - a}, {x - a, y + a}});
    break;
  case ShapeRightTriangle:
    Primitive(GL_LINE_LOOP, z, {{x - a, y}, {x + a, y - a}, {x + a, y + a}});
    break;
  default:
    break;
  }
}

void ApplyLineStyleOpenGL(int style)
{
  GLushort pattern = 0;
  switch (style) {
  case LineSolid:
    glLineStipple(1, 0xFFFF);
    glDisable(GL_LINE_STIPPLE);
    return;
  // OpenGL reads a pattern from its lowest bit, one bit a pixel at factor 1, and repeats it after
  // 16. 0xFF00 is thus 8 off, 8 on; 0xCCCC is 2 off, 2 on; 0xFFCC is 2 off, 2 on, 2 off, 10 on.
  case LineDash:
    pattern = 0xFF00;
    break;
  case LineDot:
    pattern = 0xCCCC;
    break;
  case LineDashDot:
    pattern = 0xFFCC;
    break;
  case LineDashDotDot:
    pattern = 0xFCCC;
    break;
  default:
    // Leaves before glEnable, so an unknown style keeps the stipple in force.
    return;
  }
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, pattern);
}
