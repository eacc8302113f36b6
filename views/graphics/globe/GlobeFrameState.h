#pragma once
// What the globe's worker keeps between frames (the context, its lists,
// skins and the state they were built from) and what one frame collects
// while it draws. Worker only; shared by the files of ViewSphericalOpenGL.

#include "views/graphics/globe/GLHelpers.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include <GL/gl.h>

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

struct ViewSphericalOpenGL::Scene {
    const ViewObjectSnapshot* snapshot = nullptr;
    GlobeFrame* frame = nullptr;
    GlobeSettings settings;
    SymbolSizeOffsets sizes;
    QRect rect;
    double julianDate = 0;
    double centreLonDeg = 0, centreLatDeg = 0, altitudeKm = 10000;
    globe::FrameMatrices m;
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
