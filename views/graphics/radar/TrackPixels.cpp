#include "views/graphics/radar/TrackPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radar_plot {

namespace {

// A point's marks beside its count of samples.
constexpr uint32_t kCount = (1u << 27) - 1;
// The track breaks before this point (its first sample lies near the nadir
// and its azimuth jumps from the sample before).
constexpr uint32_t kBreak = 1u << 27;
// Some sample of this point lies near the nadir.
constexpr uint32_t kNadir = 1u << 28;
// A point of a way round the picture: it stands for the samples off the
// picture it replaces (on the way's first point; the others count none).
constexpr uint32_t kRoute = 1u << 29;

// Grid times inside (from, to], as the instance's track list takes them.
constexpr double kTolerance = 1e-9;
// The samples a window may hold, as the instance's track list allows.
constexpr double kMostSamples = 1e6;

// Beyond the picture by this many pixels a segment is rejected by the line
// drawing's clipping, which reaches a pixel or two past the picture.
constexpr int kOutside = 4;
// How far beyond a side the ways round the picture run.
constexpr int kWayOut = 64;
// Places kept in front of the points: the point at from and the way from
// the first sample round the picture (up to three points).
constexpr size_t kFront = 4;
// The points added before the track is laid out again.
constexpr size_t kFreshPoints = 32;

// Sides of the picture a point lies beyond.
constexpr int kLeft = 1, kRight = 2, kTop = 4, kBottom = 8;

int OneSide(int sides)
{
    for (const int side : {kLeft, kRight, kTop, kBottom})
        if (sides & side)
            return side;
    return 0;
}

} // namespace

bool BreaksAfter(const ProjectedPoint& point, double previousAzimuth)
{
    return point.nearNadir && std::fabs(point.azimuth - previousAzimuth) > 30;
}

int TrackPixels::Outside(const QPoint& pixel) const
{
    int sides = 0;
    if (pixel.x() < picture_.left() - kOutside)
        sides |= kLeft;
    if (pixel.x() > picture_.right() + kOutside)
        sides |= kRight;
    if (pixel.y() < picture_.top() - kOutside)
        sides |= kTop;
    if (pixel.y() > picture_.bottom() + kOutside)
        sides |= kBottom;
    return sides;
}

namespace {

// The way from a point beyond some side to another: every segment of it
// lies wholly beyond one side (one point beyond the corner of two sides,
// or two round a third side between opposite ones).
template <class Add>
void WayRound(const QRect& picture, int from, int to, const Add& add)
{
    const auto corner = [&](int sides) {
        return QPoint((sides & kLeft) ? picture.left() - kOutside - kWayOut : picture.right() + kOutside + kWayOut,
                      (sides & kTop) ? picture.top() - kOutside - kWayOut : picture.bottom() + kOutside + kWayOut);
    };
    const int a = OneSide(from), b = OneSide(to);
    const int across = (a | b) == (kLeft | kRight) || (a | b) == (kTop | kBottom);
    // A side next to a (and to b when they are opposite).
    const int next = (a & (kLeft | kRight)) ? kTop : kLeft;
    if (a == b) {
        add(corner(a | next));
    } else if (!across) {
        add(corner(a | b));
    } else {
        add(corner(a | next));
        add(corner(next | b));
    }
}

} // namespace

void TrackPixels::Clear()
{
    ++changes_;
    chords_ = ChordCache{};
    std::vector<QPoint>().swap(points_);
    std::vector<uint32_t>().swap(meta_);
    head_ = end_ = count_ = fresh_ = breaks_ = 0;
    first_ = step_ = 0;
    elements_ = {};
    picture_ = {};
    bounds_ = {};
    lastAzimuth_ = 0;
    headKnown_ = headSampled_ = false;
    refused_ = false;
}

bool TrackPixels::Holds(double from, double to, double step) const
{
    if (count_ == 0 || step_ != step)
        return false;
    const double last = first_ + double(count_ - 1) * step;
    return first_ <= to && last >= from;
}

bool TrackPixels::Update(double from, double to, double step, const MeanElements& elements, const QRect& picture,
                         const Sampler& sample)
{
    const bool usable = std::isfinite(from) && std::isfinite(to) && std::isfinite(step) && step > 0.0 && to >= from &&
                        (to - from) / step <= kMostSamples;
    if (!usable) {
        Clear();
        return true;
    }
    bool rebuild = count_ == 0 || step_ != step || !SameMeanElements(elements_, elements) || picture != picture_;
    if (!rebuild) {
        // The samples still inside the window stay; then new ones before
        // and after them, on their grid.
        double first = first_;
        size_t drop = 0;
        while (drop < count_ && !(first > from + kTolerance)) {
            ++drop;
            first += step;
        }
        size_t keep = count_ - drop, dropTail = 0;
        while (keep > 0 && first + double(keep - 1) * step > to + kTolerance) {
            --keep;
            ++dropTail;
        }
        if (keep == 0) {
            rebuild = true;
        } else {
            DropHead(drop);
            first_ = first;
            if (dropTail > 0 && !DropTail(dropTail, sample))
                rebuild = true;
        }
        if (!rebuild) {
            std::vector<ProjectedPoint> before;
            ProjectedPoint point;
            while (first - step > from + kTolerance && sample(first - step, point)) {
                if (!point.finite) {
                    refused_ = true;
                    break;
                }
                before.push_back(point);
                first -= step;
            }
            if (!before.empty() && !refused_) {
                std::reverse(before.begin(), before.end());
                if (Prepend(before, sample))
                    first_ = first;
                else
                    rebuild = true;
            }
            while (!rebuild && !refused_) {
                const double next = first_ + double(count_) * step;
                if (next > to + kTolerance || !sample(next, point))
                    break;
                if (!point.finite)
                    refused_ = true;
                else
                    Append(point);
            }
        }
    }
    if (rebuild && !refused_) {
        Clear();
        step_ = step;
        elements_ = elements;
        picture_ = picture;
        points_.resize(kFront + 1);
        meta_.resize(kFront + 1);
        head_ = end_ = kFront;
        first_ = from + step;
        const auto count = static_cast<int64_t>((to - from) / step);
        ProjectedPoint point;
        // A failed position ends the track: the grid must stay whole.
        for (int64_t k = 0; k < count && sample(first_ + static_cast<double>(k) * step, point); ++k) {
            if (!point.finite) {
                refused_ = true;
                break;
            }
            Append(point);
        }
    }
    if (refused_) {
        Clear();
        return false;
    }
    if (fresh_ >= kFreshPoints || head_ > kFront + (end_ - head_))
        Tidy();
    return true;
}

void TrackPixels::Append(const ProjectedPoint& point)
{
    ++changes_;
    const bool breaks = count_ > 0 && BreaksAfter(point, lastAzimuth_);
    ++count_;
    lastAzimuth_ = point.azimuth;
    if (end_ > head_ && !(meta_[end_ - 1] & kRoute) && points_[end_ - 1] == point.pixel && !breaks) {
        ++meta_[end_ - 1];
        if (point.nearNadir)
            meta_[end_ - 1] |= kNadir;
        return;
    }
    points_[end_] = point.pixel;
    meta_[end_] = 1 | (breaks ? kBreak : 0) | (point.nearNadir ? kNadir : 0);
    breaks_ += breaks ? 1 : 0;
    bounds_ |= QRect(point.pixel, QSize(1, 1));
    ++end_;
    points_.emplace_back();
    meta_.push_back(0);
    ++fresh_;
}

void TrackPixels::DropHead(size_t samples)
{
    if (samples == 0)
        return;
    ++changes_;
    count_ -= samples;
    headSampled_ = false;
    // Points whose samples all left go, and with the last of a way's
    // samples the way's points that count none.
    while (head_ < end_) {
        const uint32_t here = meta_[head_] & kCount;
        if (here > samples) {
            meta_[head_] -= uint32_t(samples);
            return;
        }
        samples -= here;
        breaks_ -= (meta_[head_] & kBreak) ? 1 : 0;
        ++head_;
        if (samples == 0) {
            while (head_ < end_ && (meta_[head_] & kCount) == 0)
                ++head_;
            return;
        }
    }
}

bool TrackPixels::DropTail(size_t samples, const Sampler& sample)
{
    ++changes_;
    count_ -= samples;
    // Points whose samples all left go from the end (a way's points that
    // count none with the way's first).
    while (end_ > head_) {
        const size_t last = end_ - 1;
        const uint32_t here = meta_[last] & kCount;
        if (here > samples)
            break;
        if (here == 0 && samples == 0) {
            // A way's point past its first: it goes only with the first.
            size_t first = last;
            while (first > head_ && (meta_[first] & kCount) == 0 && (meta_[first - 1] & kRoute))
                --first;
            if ((meta_[first] & kCount) != 0)
                break;
        }
        samples -= here;
        breaks_ -= (meta_[last] & kBreak) ? 1 : 0;
        --end_;
        points_.pop_back();
        meta_.pop_back();
        meta_[end_] = 0;
    }
    if (end_ == head_)
        return false;
    if (samples > 0)
        meta_[end_ - 1] -= uint32_t(samples);
    // The new last sample: its azimuth for the breaks after it, and when it
    // lies inside a way round the picture, a point of its own at the end of
    // a way from the point before the way.
    ProjectedPoint point;
    if (!sample(first_ + double(count_ - 1) * step_, point) || !point.finite)
        return false;
    lastAzimuth_ = point.azimuth;
    if (meta_[end_ - 1] & kRoute) {
        size_t way = end_ - 1;
        while (way > head_ && (meta_[way] & kCount) == 0)
            --way;
        if (way == head_ || (meta_[way - 1] & kRoute))
            return false;
        const uint32_t hidden = (meta_[way] & kCount) - 1;
        const QPoint before = points_[way - 1];
        points_.resize(way);
        meta_.resize(way);
        bool firstOfWay = true;
        WayRound(picture_, Outside(before), Outside(point.pixel), [&](const QPoint& at) {
            points_.push_back(at);
            meta_.push_back(kRoute | (firstOfWay ? hidden : 0));
            firstOfWay = false;
        });
        points_.push_back(point.pixel);
        meta_.push_back(1 | (point.nearNadir ? kNadir : 0));
        bounds_ |= QRect(point.pixel, QSize(1, 1));
        end_ = points_.size();
        points_.emplace_back();
        meta_.push_back(0);
    }
    if (end_ - head_ == 1 || (meta_[head_] & kRoute))
        headSampled_ = false;
    return true;
}

bool TrackPixels::Prepend(const std::vector<ProjectedPoint>& points, const Sampler& sample)
{
    ++changes_;
    if (head_ == end_)
        return false;
    // The first sample kept, for its break after the new ones.
    ProjectedPoint first;
    if (!HeadSample(sample, first))
        return false;
    // The new samples as points of their own, then the ones kept after them.
    TrackPixels before;
    before.picture_ = picture_;
    before.points_.resize(kFront + 1);
    before.meta_.resize(kFront + 1);
    before.head_ = before.end_ = kFront;
    for (const ProjectedPoint& point : points)
        before.Append(point);
    size_t from = head_;
    if (meta_[head_] & kRoute) {
        // The first sample kept lies inside a way round the picture: it
        // becomes a point of its own, the way going on from it to the first
        // point kept.
        size_t kept = head_;
        uint32_t hidden = 0;
        while (kept < end_ && (meta_[kept] & kRoute))
            hidden += meta_[kept++] & kCount;
        if (kept == end_ || hidden == 0)
            return false;
        before.Append(first);
        bool firstOfWay = true;
        WayRound(picture_, Outside(first.pixel), Outside(points_[kept]), [&](const QPoint& at) {
            before.points_[before.end_] = at;
            before.meta_[before.end_] = kRoute | (firstOfWay ? hidden - 1 : 0);
            firstOfWay = false;
            ++before.end_;
            before.points_.emplace_back();
            before.meta_.push_back(0);
        });
        from = kept;
        --count_; // counted again among the new ones
    } else {
        const bool breaks = BreaksAfter(first, before.lastAzimuth_);
        if (before.points_[before.end_ - 1] == points_[head_] && !breaks) {
            before.meta_[before.end_ - 1] += meta_[head_] & kCount;
            before.meta_[before.end_ - 1] |= meta_[head_] & kNadir;
            breaks_ -= (meta_[head_] & kBreak) ? 1 : 0;
            ++from;
        } else {
            breaks_ -= (meta_[head_] & kBreak) ? 1 : 0;
            meta_[head_] = (meta_[head_] & ~kBreak) | (breaks ? kBreak : 0);
            breaks_ += breaks ? 1 : 0;
        }
    }
    before.points_.pop_back();
    before.meta_.pop_back();
    before.points_.insert(before.points_.end(), points_.begin() + std::ptrdiff_t(from), points_.end());
    before.meta_.insert(before.meta_.end(), meta_.begin() + std::ptrdiff_t(from), meta_.end());
    const size_t added = before.end_ - before.head_;
    points_ = std::move(before.points_);
    meta_ = std::move(before.meta_);
    end_ = kFront + added + (end_ - from);
    head_ = kFront;
    count_ += before.count_;
    breaks_ += before.breaks_;
    bounds_ |= before.bounds_;
    fresh_ += added;
    headSampled_ = false;
    return true;
}

void TrackPixels::Tidy()
{
    ++changes_;
    fresh_ = 0;
    // Laid out in the thread's own lists first, then kept at their size
    // with room for the points the next frames add.
    thread_local std::vector<QPoint> points;
    thread_local std::vector<uint32_t> meta;
    points.assign(kFront, QPoint());
    meta.assign(kFront, 0);
    bounds_ = {};
    size_t i = head_;
    while (i < end_) {
        points.push_back(points_[i]);
        meta.push_back(meta_[i]);
        if (!(meta_[i] & kRoute))
            bounds_ |= QRect(points_[i], QSize(1, 1));
        // The run of points from here whose every segment lies wholly
        // beyond a side of the picture, unbroken: the points inside it go,
        // for a way round the picture that stands for their samples.
        size_t j = i;
        int sides = Outside(points_[i]);
        while (sides != 0 && j + 1 < end_ && !(meta_[j + 1] & kBreak)) {
            const int next = Outside(points_[j + 1]);
            if (!(sides & next))
                break;
            sides = next;
            ++j;
        }
        if (j >= i + 3) {
            uint32_t hidden = 0;
            for (size_t k = i + 1; k < j; ++k)
                hidden += meta_[k] & kCount;
            bool firstOfWay = true;
            WayRound(picture_, Outside(points_[i]), Outside(points_[j]), [&](const QPoint& at) {
                points.push_back(at);
                meta.push_back(kRoute | (firstOfWay ? hidden : 0));
                firstOfWay = false;
            });
            i = j;
        } else {
            ++i;
        }
    }
    head_ = kFront;
    end_ = points.size();
    points.emplace_back();
    meta.push_back(0);
    // The track's own storage stays while it fits with that room and is not
    // twice as large: a new block at every tidy would leave the old one as a
    // hole between the tracks that stay.
    const size_t need = points.size() + kFreshPoints;
    if (std::min(points_.capacity(), meta_.capacity()) < need ||
        std::max(points_.capacity(), meta_.capacity()) > 2 * need) {
        std::vector<QPoint> keptPoints;
        std::vector<uint32_t> keptMeta;
        keptPoints.reserve(need);
        keptMeta.reserve(need);
        points_ = std::move(keptPoints);
        meta_ = std::move(keptMeta);
    }
    points_.assign(points.begin(), points.end());
    meta_.assign(meta.begin(), meta.end());
    breaks_ = 0;
    for (size_t k = head_; k < end_; ++k)
        breaks_ += (meta_[k] & kBreak) ? 1 : 0;
}

bool TrackPixels::HeadSample(const Sampler& sample, ProjectedPoint& point)
{
    if (!headSampled_) {
        headSampled_ = true;
        headKnown_ = sample(first_, headPoint_) && headPoint_.finite;
    }
    point = headPoint_;
    return headKnown_;
}

void TrackPixels::Pieces(const ProjectedPoint& from, const ProjectedPoint& to, const Sampler& sample,
                         std::vector<PixelSpan>& spans, QRect& bounds)
{
    spans.clear();
    bounds = bounds_;
    if (from.finite)
        bounds |= QRect(from.pixel, QSize(1, 1));
    if (to.finite)
        bounds |= QRect(to.pixel, QSize(1, 1));
    if (head_ == end_) {
        // No sample: the two ends alone.
        if (points_.size() < 2) {
            points_.resize(2);
            meta_.resize(2);
            head_ = end_ = 1;
        }
        if (from.finite && to.finite && from.pixel != to.pixel && !BreaksAfter(to, from.azimuth)) {
            points_[head_ - 1] = from.pixel;
            points_[end_] = to.pixel;
            spans.push_back({points_.data() + head_ - 1, 2});
        }
        return;
    }
    // The first point drawn: the point at from before the first sample,
    // unless the first sample breaks from it or lies on its pixel.
    size_t start = head_;
    // Break marks count from here (the head's was made against a sample
    // that left the window; its break from the point at from is worked
    // out here).
    size_t marksFrom = head_ + 1;
    if (meta_[head_] & kRoute) {
        // The first samples are off the picture: the way from the point at
        // from through the first sample round to the first point kept.
        size_t kept = head_;
        while (kept < end_ && (meta_[kept] & kRoute))
            ++kept;
        QPoint way[kFront];
        size_t ways = 0;
        ProjectedPoint first;
        const bool sampled = HeadSample(sample, first);
        if (from.finite && !(sampled && BreaksAfter(first, from.azimuth)))
            way[ways++] = from.pixel;
        if (sampled && (ways == 0 || way[ways - 1] != first.pixel)) {
            way[ways++] = first.pixel;
            bounds |= QRect(first.pixel, QSize(1, 1));
        }
        // The samples between lie beyond the picture's sides, as the first
        // point kept does (a way round starts only at a point off the
        // picture: without the first sample the point at from joins it).
        if (ways > 0 && kept < end_) {
            const int sides = Outside(way[ways - 1]), next = Outside(points_[kept]);
            if (sides != 0 && next != 0 && !(sides & next))
                WayRound(picture_, sides, next, [&](const QPoint& at) { way[ways++] = at; });
        }
        start = kept - ways;
        std::copy(way, way + ways, points_.begin() + std::ptrdiff_t(start));
        marksFrom = kept;
    } else {
        ProjectedPoint first;
        const bool mayBreak = (meta_[head_] & kNadir) != 0;
        const bool breaks = from.finite && mayBreak && HeadSample(sample, first) && BreaksAfter(first, from.azimuth);
        if (from.finite && !breaks && from.pixel != points_[head_]) {
            points_[head_ - 1] = from.pixel;
            start = head_ - 1;
        }
    }
    // The last: the point at to after the last sample, unless it breaks
    // from it or lies on its pixel.
    size_t end = end_;
    if (to.finite && points_[end_ - 1] != to.pixel && !BreaksAfter(to, lastAzimuth_)) {
        points_[end_] = to.pixel;
        end = end_ + 1;
    }
    const auto piece = [&](size_t a, size_t b) {
        if (b - a > 1)
            spans.push_back({points_.data() + a, int(b - a)});
    };
    if (breaks_ == 0) {
        piece(start, end);
        return;
    }
    size_t from0 = start;
    for (size_t k = marksFrom; k < end_; ++k) {
        if (meta_[k] & kBreak) {
            piece(from0, k);
            from0 = k;
        }
    }
    piece(from0, end);
}

void TrackPixels::Chords(std::vector<PixelSpan>& spans, const QRect& picture)
{
    // The pieces point into the points kept: the same places, the same
    // counts and the same ends (the point at from, the ways round that
    // follow from it, and the point at to are written afresh by Pieces)
    // over unchanged points are the same pieces.
    bool same = chords_.changes == changes_ && chords_.picture == picture && chords_.pieces.size() == spans.size();
    for (size_t k = 0; same && k < spans.size(); ++k) {
        const PixelSpan& span = spans[k];
        const PixelSpan& was = chords_.pieces[k];
        same = span.points == was.points && span.count == was.count && span.count > 0 &&
               std::equal(span.points, span.points + std::min(span.count, int(kFront) + 1), chords_.ends.begin() +
                                                                                             std::ptrdiff_t(k * (kFront + 2))) &&
               span.points[span.count - 1] == chords_.ends[k * (kFront + 2) + kFront + 1];
    }
    if (same) {
        spans = chords_.chords;
        return;
    }
    chords_.changes = changes_;
    chords_.picture = picture;
    chords_.pieces = spans;
    chords_.ends.assign(spans.size() * (kFront + 2), QPoint());
    for (size_t k = 0; k < spans.size(); ++k) {
        const PixelSpan& span = spans[k];
        if (span.count <= 0)
            continue;
        std::copy(span.points, span.points + std::min(span.count, int(kFront) + 1),
                  chords_.ends.begin() + std::ptrdiff_t(k * (kFront + 2)));
        chords_.ends[k * (kFront + 2) + kFront + 1] = span.points[span.count - 1];
    }
    // Made in the thread's own list, then kept at their size: a track's
    // chords come and go over its orbit, and room kept for the most it
    // ever had would grow for hours.
    thread_local std::vector<QPoint> made;
    ChordsOf(spans, picture, made);
    const size_t room = chords_.points.capacity(), need = made.size();
    if (room < need || room > 2 * need + 32) {
        // A little room to grow: a track's chords change by one or two.
        std::vector<QPoint> kept;
        kept.reserve(need + need / 4 + 8);
        kept.assign(made.begin(), made.end());
        chords_.points.swap(kept);
    } else {
        chords_.points.assign(made.begin(), made.end());
    }
    for (PixelSpan& span : spans)
        span.points = chords_.points.data() + (span.points - made.data());
    chords_.chords = spans;
}

} // namespace radar_plot
