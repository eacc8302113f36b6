#pragma once
// What the globe's worker keeps between frames (the context, its lists,
// skins and the state they were built from) and what one frame collects
// while it draws. Worker only; shared by the files of ViewSphericalOpenGL.

#include "views/graphics/globe/GLHelpers.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include <GL/gl.h>

#include "model/astro/GeodeticPosition.h"
#include "model/astro/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

struct ViewSphericalOpenGL::GLState {
    std::unique_ptr<GLTarget> target;
    std::string failure;
    GLuint sphereList = 0, gridList = 0;
    GLuint boundaryLists[4] = {};
    GLTexture dayTexture, nightTexture;
    struct TextureState {
        bool showImage = false;
        uint32_t colorLand = 0xFFFFFF, colorSeas = 0xFFFFFF, colorDay = 0xFFFFFF, colorNight = 0xFFFFFF;
        bool fillLand = false, fillSeas = false;
        int alphaLand = std::numeric_limits<int>::max(), alphaSeas = std::numeric_limits<int>::max();
        bool operator==(const TextureState&) const = default;
    } textureState;
    struct FontState {
        QString name;
        bool bold = false, italic = false;
        int size = -99;
        bool operator==(const FontState&) const = default;
    } fontState;
};

// One drawing of the globe: the shared context (snapshot, frame, date,
// screen or output) and what the globe draws from besides.
struct ViewSphericalOpenGL::Scene : DrawingContext {
    // The GL state of the context the drawing draws in: the worker's, or an
    // off-screen pass's own.
    GLState* gl = nullptr;
    GlobeSettings settings;
    SymbolSizeOffsets sizes;
    QRect rect;
    double centerLonDeg = 0, centerLatDeg = 0, altitudeKm = 10000;
    globe::FrameMatrices m;
    // The label font's size in points; 0: the size the rectangle gives.
    int labelPoints = 0;
    // Made once a frame for the markers: the turned product and the
    // camera's inverse.
    globe::Matrix turned{}, cameraInverse{};
    globe::Vec3 camera;
    bool refraction = false;
    struct Label {
        QString text;
        double x = 0, y = 0;  // window coordinates, y up
        int markerSize = 0;
        bool background = false;
        uint32_t color = 0, backgroundColor = 0;
        int vertical = 0, horizontal = 0;
    };
    std::vector<Label> labels;
};

namespace globe_gl {

inline void Vertex(const globe::Vec3& v)
{
    glVertex3d(v.x, v.y, v.z);
}

// The current colour (the element's alpha) and the front emission (opaque):
// with lighting on and no lights, each element shows its own colour.
inline void SetColor(uint32_t ref, int alpha)
{
    glColor4ub(GLubyte(ColorRed(ref)), GLubyte(ColorGreen(ref)), GLubyte(ColorBlue(ref)),
               GLubyte(std::clamp(alpha, 0, 255)));
}

inline void SetEmission(uint32_t ref)
{
    const GLfloat e[4] = {ColorRed(ref) / 255.0f, ColorGreen(ref) / 255.0f, ColorBlue(ref) / 255.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, e);
}

inline void SetColorAndEmission(uint32_t ref, int alpha = 255)
{
    SetEmission(ref);
    SetColor(ref, alpha);
}

inline bool Usable(const GeodeticPosition& p)
{
    return std::isfinite(p.GetLongitude()) && std::isfinite(p.GetLatitude()) && std::isfinite(p.GetAltitude());
}

} // namespace globe_gl
