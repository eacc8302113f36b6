#pragma once
// The pixels of the pickers' figures, worked out here from the figures' vertex
// lists, independently of the drawing code under test.
//
// A line lights one pixel per step along its major axis (x when |dx| >= |dy|);
// the other coordinate is the one nearest the exact line, halves going to the
// smaller coordinate. (That fixes every pixel of lines whose slope is 0, 1/2,
// 1 or 2, the slopes of the figures; other slopes are left to the rasteriser
// within a pixel.) MoveTo/LineTo strokes leave out their end pixel, so the
// open strokes run one pixel past the figure; closed paths light every vertex.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

inline void AddSegment(PixelSet& pixels, int x1, int y1, int x2, int y2, bool withEnd)
{
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int steps = xMajor ? std::abs(dx) : std::abs(dy);
  if (steps == 0) {
    if (withEnd)
      pixels.insert({x1, y1});
    return;
  }
  const int last = withEnd ? steps : steps - 1;
  for (int k = 0; k <= last; ++k) {
    // Exact minor coordinate; a half is exact in a double for these small ints.
    const double exact = xMajor ? y1 + static_cast<double>(k) * dy / steps : x1 + static_cast<double>(k) * dx / steps;
    const int minor = static_cast<int>(std::ceil(exact - 0.5));
    if (xMajor)
      pixels.insert({x1 + (dx > 0 ? k : -k), minor});
    else
      pixels.insert({minor, y1 + (dy > 0 ? k : -k)});
  }
}

inline void AddClosedPath(PixelSet& pixels, const std::vector<Pixel>& vertices)
{
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Pixel& a = vertices[i];
    const Pixel& b = vertices[(i + 1) % vertices.size()];
    AddSegment(pixels, a.first, a.second, b.first, b.second, true);
  }
}

// The figure of a shape at (x, y) as the pickers' table gives it. No value for
// the circle, whose pixels are the rasteriser's choice within its box.
inline std::optional<PixelSet> ExpectedGdiFigure(int shape, int x, int y, int halfSize)
{
  const int s = std::max(halfSize, 1);
  PixelSet p;
  auto crossStrokes = [&] {
    AddSegment(p, x - s, y - s, x + s + 1, y + s + 1, false);
    AddSegment(p, x - s, y + s, x + s + 1, y - s - 1, false);
  };
  auto plusStrokes = [&] {
    AddSegment(p, x, y - s, x, y + s + 1, false);
    AddSegment(p, x - s, y, x + s + 1, y, false);
  };
  switch (shape) {
  case 1:
    return std::nullopt;
  case 2: {
    // Rectangle (x-s, y-s)-(x+s+1, y+s+1): the border inside the box.
    const int left = x - s, top = y - s, right = x + s + 1, bottom = y + s + 1;
    for (int i = left; i < right; ++i) {
      p.insert({i, top});
      p.insert({i, bottom - 1});
    }
    for (int j = top; j < bottom; ++j) {
      p.insert({left, j});
      p.insert({right - 1, j});
    }
    break;
  }
  case 3:
    AddClosedPath(p, {{x, y - s}, {x + s, y + s}, {x - s, y + s}});
    break;
  case 4:
    AddClosedPath(p, {{x, y + s}, {x + s, y - s}, {x - s, y - s}});
    break;
  case 5:
    crossStrokes();
    break;
  case 6:
    plusStrokes();
    break;
  case 7:
    AddClosedPath(p, {{x, y - s}, {x - s, y}, {x, y + s}, {x + s, y}});
    break;
  case 8:
    crossStrokes();
    plusStrokes();
    break;
  case 9:
    AddClosedPath(p, {{x + s, y}, {x - s, y - s}, {x - s, y + s}});
    break;
  case 10:
    AddClosedPath(p, {{x - s, y}, {x + s, y - s}, {x + s, y + s}});
    break;
  default:
    break;
  }
  return p;
}

// Pixels of the image whose colour differs from the background.
inline PixelSet PixelsNotOf(const QImage& image, QColor background)
{
  PixelSet pixels;
  const QRgb bg = background.rgb();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != bg)
        pixels.insert({x, y});
  return pixels;
}

// Pixels of exactly this colour.
inline PixelSet PixelsOf(const QImage& image, QColor color)
{
  PixelSet pixels;
  const QRgb c = color.rgb();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == c)
        pixels.insert({x, y});
  return pixels;
}

// A picture of two pixel sets for failure messages: '#' both, 'w' wanted only,
// 'g' got only.
inline std::string DrawDifference(const PixelSet& want, const PixelSet& got)
{
  PixelSet all = want;
  all.insert(got.begin(), got.end());
  if (all.empty())
    return "(both empty)\n";
  int x0 = all.begin()->first, x1 = x0, y0 = all.begin()->second, y1 = y0;
  for (const Pixel& q : all) {
    x0 = std::min(x0, q.first);
    x1 = std::max(x1, q.first);
    y0 = std::min(y0, q.second);
    y1 = std::max(y1, q.second);
  }
  std::string text = "x from " + std::to_string(x0) + ", y from " + std::to_string(y0) + "\n";
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const bool w = want.count({x, y}) > 0, g = got.count({x, y}) > 0;
      text += w && g ? '#' : w ? 'w' : g ? 'g' : '.';
    }
    text += '\n';
  }
  return text;
}
