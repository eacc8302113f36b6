#pragma once
// The marker shapes and line styles of ui/MarkerShapes.h for the globe. Lives
// with the views since only they link OpenGL.

#include "ui/MarkerShapes.h"

// --- OpenGL: the globe --------------------------------------------------------
// Legacy fixed pipeline, current model-view frame (y up); a context must be
// current.

// The shape with GL_LINE_LOOP / GL_LINES in the plane z = point[2] around
// (point[0], point[1]) with the colour, line width and stipple in force. The
// half-size is used as given. Shapes 0, 11 and others begin no primitive.
void DrawShapeOpenGL(const double point[3], int shape, double halfSize);

// Style 1 sets the solid stipple (factor 1, 0xFFFF) and disables
// GL_LINE_STIPPLE; 2-5 enable it with factor 1 and 0xFF00, 0xCCCC, 0xFFCC,
// 0xFCCC. Other values change nothing. After a styled line callers apply
// style 1 so that later lines are solid.
void ApplyLineStyleOpenGL(int style);
