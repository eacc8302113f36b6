// Locale-independent text helpers and small vector algebra.
#include "internal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace skyvane::spice::detail {

// Strips blanks and tabs from both ends and keeps the ones inside, so " ab  c " gives "AB  C".
// Case is changed by ASCII range, not by toupper, so the locale has no say and bytes above 0x7F
// pass unchanged. Text of blanks alone gives an empty string, as b runs up to e.
std::string upperTrim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    std::string out(s.substr(b, e - b));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Like upperTrim, but each inner run of blanks and tabs also shrinks to one space: "  a \t b "
// gives "A B".
std::string upperSqueeze(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            // The run is only remembered here; its space is written once another character
            // follows, so a trailing run leaves nothing. While out is still empty, a leading run
            // is dropped too.
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    return out;
}

// The whole text must be the number: surrounding blanks or trailing characters make it fail. On
// false, out may already have been overwritten, as "1x" stores 1 before the end check refuses it.
bool parseDouble(std::string_view s, double& out)
{
    if (s.empty() || s.size() > 64) return false;
    char buf[72] = {};
    size_t n = 0;
    // Fortran writes double exponents with D, which from_chars does not know: "1.5D3" becomes
    // "1.5E3" and reads as 1500.
    for (char c : s) buf[n++] = (c == 'D' || c == 'd') ? 'E' : c;
    const char* b = buf;
    const char* e = buf + n;
    if (*b == '+') ++b;   // from_chars refuses a leading plus
    if (b == e) return false;
    // Fortran allows "1." and ".5"; from_chars accepts both.
    auto r = std::from_chars(b, e, out, std::chars_format::general);
    // from_chars also reads "inf" and "nan"; the finite test turns them away.
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Decimal only, and the whole text must be used up. A value beyond long long fails through r.ec.
bool parseInt(std::string_view s, long long& out)
{
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Returns "?" when the fixed form does not fit the buffer: 1e200 alone needs 201 digits.
std::string fmtDouble(double v, int decimals)
{
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

// Without a format or precision, to_chars gives the shortest text that reads back to the same
// double, so 0.1 stays "0.1".
std::string fmtGeneral(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

// lenout is the size of the whole buffer, terminator included: "ABCDEF" with lenout 4 leaves
// "ABC". The rest of the buffer is not padded.
void copyOut(std::string_view text, int lenout, char* out)
{
    if (out == nullptr || lenout < 1) return;
    const size_t n = std::min(text.size(), size_t(lenout - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void cross(const double a[3], const double b[3], double out[3])
{
    // All three results are held in locals before out is written, so out may be the same array as
    // a or b.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x; out[1] = y; out[2] = z;
}

double norm(const double a[3])
{
    const double q = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    // Direct unless the squares could overflow or underflow.
    if (q > 1e-280 && q < 1e280) return std::sqrt(q);
    // Dividing by the largest component keeps the squares near 1. For (3e200, 4e200, 0), q
    // overflows, but m = 4e200 gives 0.75 and 1, a root of 1.25 and the length 5e200.
    const double m = std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
    if (m == 0.0) return 0.0;
    const double x = a[0] / m, y = a[1] / m, z = a[2] / m;
    return m * std::sqrt(x * x + y * y + z * z);
}

void mxvInline(const double m[3][3], const double v[3], double out[3])
{
    const double x = m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2];
    const double y = m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2];
    const double z = m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2];
    out[0] = x; out[1] = y; out[2] = z;
}

// Multiplies by the transpose, without building it. For a rotation matrix this undoes mxvInline.
void mtxv(const double m[3][3], const double v[3], double out[3])
{
    const double x = m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2];
    const double y = m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2];
    const double z = m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2];
    out[0] = x; out[1] = y; out[2] = z;
}

void mxmInline(const double a[3][3], const double b[3][3], double out[3][3])
{
    // The product is built in t because each element of out would otherwise overwrite inputs still
    // needed when out is a or b.
    double t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::memcpy(out, t, sizeof t);
}

// The nearest point x of the ellipsoid sum(x_i^2 / r_i^2) = 1 to p satisfies
// x_i = p_i r_i^2 / (r_i^2 + t) for the root t > -min(r_i^2) of
// g(t) = sum(p_i^2 r_i^2 / (r_i^2 + t)^2) - 1, which is decreasing there.
void nearestPoint(const double p[3], double a, double b, double c, double out[3])
{
    const double r2[3] = {a * a, b * b, c * c};
    // Scale to the largest axis to keep the numbers near 1.
    const double s = std::max({a, b, c});
    double q[3], rr[3];
    for (int i = 0; i < 3; ++i) {
        q[i] = p[i] / s;
        rr[i] = r2[i] / (s * s);
    }
    if (q[0] == 0 && q[1] == 0 && q[2] == 0) {
        // The centre: every point of the shortest axis is nearest; take its end.
        const int k = (c <= a && c <= b) ? 2 : (b <= a ? 1 : 0);
        out[0] = out[1] = out[2] = 0;
        out[k] = (k == 0 ? a : k == 1 ? b : c);
        return;
    }
    // Returns g(t) and, through dg, its slope, which the Newton step below divides by.
    auto g = [&](double t, double& dg) {
        double v = -1.0;
        dg = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = rr[i] + t;
            const double w = q[i] * q[i] * rr[i] / (d * d);
            v += w;
            dg += -2.0 * w / d;
        }
        return v;
    };
    const double rmin = std::min({rr[0], rr[1], rr[2]});
    // Bracket the root: lo has g > 0 (or is the pole of g), hi has g <= 0.
    double lo = -rmin, hi = std::max(0.0, norm(q) * std::sqrt(std::max({rr[0], rr[1], rr[2]})));
    {
        double dg;
        while (g(hi, dg) > 0.0) hi = hi * 2.0 + 1.0;
    }
    // Exact for a sphere from outside: with p at three radii, q has length 3 and t starts at 2,
    // where g = 9/9 - 1 = 0.
    double t = std::max(0.0, std::min(hi, norm(q) - 1.0));
    if (t <= lo) t = 0.5 * (lo + hi);
    for (int it = 0; it < 200; ++it) {
        double dg;
        const double v = g(t, dg);
        // g falls as t grows, so its sign tells which end of the bracket t replaces.
        if (v > 0) lo = t; else hi = t;
        double next = t - v / dg;
        // A Newton step that leaves the bracket, or is NaN, is replaced by bisection. The test is
        // written negated because comparisons with NaN are false.
        if (!(next > lo && next < hi) || !std::isfinite(next)) next = 0.5 * (lo + hi);
        if (std::fabs(next - t) <= 1e-16 * std::max(1.0, std::fabs(t))) { t = next; break; }
        t = next;
    }
    for (int i = 0; i < 3; ++i) {
        const double d = rr[i] + t;
        out[i] = d != 0.0 ? q[i] * rr[i] / d * s : 0.0;
    }
}

}  // namespace skyvane::spice::detail
