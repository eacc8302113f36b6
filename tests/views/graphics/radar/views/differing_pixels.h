#pragma once
// How many pixels two pictures of one size differ in (0: the same pixels).

#include <QImage>

namespace viewtest {

inline int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a == b)
        return 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

} // namespace viewtest
