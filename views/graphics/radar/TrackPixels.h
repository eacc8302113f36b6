#pragma once
// One of an object's tracks as a sky plot's window frames keep it between
// them: the pixels its samples project to, not the samples. The date moves
// a track's window a sample or so a frame, so a frame computes only the
// samples new to the window (at the grid times the instance's track list
// would hold) and drops the ones that left it, and the pixels in between
// stay as they were drawn.
//
// Consecutive samples on one pixel are one point (with their count, so
// that the samples leaving the window are dropped from the right point).
// Where the track runs off the picture for more than a few points, those
// points go too: the drawing's line clipping rejects every segment that
// lies wholly beyond one side of the picture without drawing a pixel or
// moving a dash pattern, so the points are replaced by one or two points
// far beyond the picture's sides that lead from the last point kept to the
// next by segments that are also wholly beyond a side. The picture is the
// same, pixel for pixel, and a track off the plot keeps a few points.
//
// Threads: one object's tracks are worked on by one thread at a time; the
// pixels handed out stay valid and unchanged until the next Update.

#include "model/elements/OrbitMeanElementsMessage.h"
#include "views/graphics/radar/TrackBands.h"

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace radar_plot {

// What a track's drawing needs of one sample: its pixel, its azimuth and
// whether it lies near the nadir (elevation below -85 degrees), where the
// track breaks before a jump in azimuth (the projection spreads the nadir
// over its outer circle).
struct ProjectedPoint {
    QPoint pixel;
    double azimuth = 0;
    bool finite = false;
    bool nearNadir = false;
};

// Whether the track breaks before a point that follows one at that azimuth.
bool BreaksAfter(const ProjectedPoint& point, double previousAzimuth);

class TrackPixels {
public:
    // The sample at a date, projected; false when the object has no
    // position then (the track ends before it).
    using Sampler = std::function<bool(double julianDate, ProjectedPoint& point)>;

    // Brings the track to the window (from, to] on the grid of step, with
    // the samples the instance's track list would hold: those on the grid
    // kept from before (while the step and the elements stay), new ones
    // before and after them, or a new grid from from + step. picture: the
    // drawing's rectangle (a new one makes the track anew). False when a
    // sample has no look angles: the track keeps nothing and is to be drawn
    // from its samples (as it is again by the next update).
    bool Update(double from, double to, double step, const MeanElements& elements, const QRect& picture,
                const Sampler& sample);
    // Whether it holds samples of the window on that grid, so that bringing
    // it up to date costs only the samples new to the window.
    bool Holds(double from, double to, double step) const;
    // The polylines of the window as TrackPieces would draw them: the point
    // at from, the samples, the point at to (one not finite is left out),
    // broken before a sample near the nadir whose azimuth jumps; a piece of
    // one pixel is left out. In the track's own pixels, valid until the
    // next Update or Clear. bounds: the pixels the pieces can draw.
    void Pieces(const ProjectedPoint& from, const ProjectedPoint& to, const Sampler& sample,
                std::vector<PixelSpan>& spans, QRect& bounds);
    // The spans Pieces gave replaced by their chords (ChordsOf), kept
    // while the points, the pieces and their ends stay: the window moves a
    // sample every few frames, so most frames draw the chords of the one
    // before. Valid until the next Update or Clear.
    void Chords(std::vector<PixelSpan>& spans, const QRect& picture);
    void Clear();

    size_t Samples() const { return count_; }
    // The first sample's date (on the grid).
    double FirstTime() const { return first_; }
    // The points kept (pixels and the points leading round the picture).
    size_t Points() const { return end_ - head_; }
    // The bytes it holds beyond its own size.
    size_t HeapBytes() const
    {
        return (points_.capacity() + chords_.points.capacity() + chords_.ends.capacity()) * sizeof(QPoint) +
               meta_.capacity() * sizeof(uint32_t) +
               (chords_.pieces.capacity() + chords_.chords.capacity()) * sizeof(PixelSpan);
    }

private:
    void Append(const ProjectedPoint& point);
    // The samples leaving the window at either end; false: the track is to
    // be made anew.
    void DropHead(size_t samples);
    bool DropTail(size_t samples, const Sampler& sample);
    // Samples before the first, in time order.
    bool Prepend(const std::vector<ProjectedPoint>& points, const Sampler& sample);
    // Lays the points out anew with room in front, the runs off the picture
    // replaced by their ways round it.
    void Tidy();
    // The first sample, projected (cached while the head stays).
    bool HeadSample(const Sampler& sample, ProjectedPoint& point);
    int Outside(const QPoint& pixel) const;

    // points_[head_ .. end_) are the track's points; points_[end_] is the
    // place of the point at to, and the places before head_ (at least
    // kFront after a Tidy) take the point at from and, while the first
    // samples are off the picture, the way from the first sample.
    std::vector<QPoint> points_;
    std::vector<uint32_t> meta_; // per point: samples and marks
    size_t head_ = 0, end_ = 0;
    size_t count_ = 0; // samples
    size_t fresh_ = 0; // points added since the last Tidy
    size_t breaks_ = 0; // points marked as breaks
    double first_ = 0, step_ = 0;
    MeanElements elements_;
    QRect picture_;
    QRect bounds_;           // of the points on the picture's side of the ways round it
    double lastAzimuth_ = 0; // the last sample's
    ProjectedPoint headPoint_;
    bool headKnown_ = false, headSampled_ = false;
    bool refused_ = false; // a sample without look angles in this update
    uint64_t changes_ = 0; // counts the changes to the points kept
    // The last chords made, and what they were made of.
    struct ChordCache {
        uint64_t changes = UINT64_MAX;
        QRect picture;
        std::vector<PixelSpan> pieces;
        std::vector<QPoint> ends; // each piece's first and last points
        std::vector<QPoint> points;
        std::vector<PixelSpan> chords;
    } chords_;
};

} // namespace radar_plot
