#pragma once
// Golden-section search for the maximum of a function bracketed by an
// interval, for the pass search's tops (PassSearch::FindCulmination, the top
// of a pass of days). Units are the caller's; pure, any thread.

#include <limits>

// A bracket narrowed onto a maximum: its ends, its two inner points and the
// function's values there (an end's value is known once it was an inner
// point, NaN before).
struct GoldenSectionBracket {
    double lo = 0.0, hi = 0.0, left = 0.0, right = 0.0;
    double loValue = std::numeric_limits<double>::quiet_NaN();
    double hiValue = std::numeric_limits<double>::quiet_NaN();
    double leftValue = 0.0, rightValue = 0.0;
};

// Narrows [lo, hi] onto a maximum of f until it is no wider than width.
template <class F>
GoldenSectionBracket GoldenSectionNarrow(F&& f, double lo, double hi, double width)
{
    constexpr double kGolden = 0.6180339887498949;
    GoldenSectionBracket b;
    b.lo = lo;
    b.hi = hi;
    b.left = hi - kGolden * (hi - lo);
    b.right = lo + kGolden * (hi - lo);
    b.leftValue = f(b.left);
    b.rightValue = f(b.right);
    while (b.hi - b.lo > width) {
        if (b.leftValue > b.rightValue) {
            b.hi = b.right;
            b.hiValue = b.rightValue;
            b.right = b.left;
            b.rightValue = b.leftValue;
            b.left = b.hi - kGolden * (b.hi - b.lo);
            b.leftValue = f(b.left);
        } else {
            b.lo = b.left;
            b.loValue = b.leftValue;
            b.left = b.right;
            b.leftValue = b.rightValue;
            b.right = b.lo + kGolden * (b.hi - b.lo);
            b.rightValue = f(b.right);
        }
    }
    return b;
}
