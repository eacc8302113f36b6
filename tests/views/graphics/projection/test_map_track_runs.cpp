// A ground track's samples projected once and taken again frame after frame:
// a polyline that takes the kept run between two ends is the polyline that
// takes every point, and the kept runs are made again whenever the track or
// the map they were made for changes.

#include "views/graphics/MapTrackRuns.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include "projection_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace map_layers;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using LonLat = std::pair<double, double>;

std::vector<Figure> Sequential(const MapGeometry& map, const std::vector<LonLat>& points)
{
    WrappedPolyline line(map);
    for (const auto& [lon, lat] : points)
        line.Add(lon, lat);
    return line.Finish();
}

WrappedRun RunOf(const MapGeometry& map, const std::vector<LonLat>& points)
{
    WrappedPolyline line = WrappedPolyline::ForRun(map);
    for (const auto& [lon, lat] : points)
        line.Add(lon, lat);
    return line.TakeRun();
}

bool SamePieces(const std::vector<Figure>& a, const std::vector<Figure>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y)
                return false;
    }
    return true;
}

// A walk of n points from (lon, lat) by steps that cross the map edge now
// and then.
std::vector<LonLat> Walk(double lon, double lat, int n, double lonStep, double latStep)
{
    std::vector<LonLat> points;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(lon, lat);
        lon += lonStep;
        if (lon > 180)
            lon -= 360;
        if (lon <= -180)
            lon += 360;
        lat = std::clamp(lat + latStep * std::sin(i * 0.7), -85.0, 85.0);
    }
    return points;
}

} // namespace

// Ends and samples of every kind: crossings at the first and last sample,
// samples on one pixel, samples that are not numbers, one sample, none; the
// ends present or not, on each map and two centres.
TEST(MapTrackRuns, PolylineThroughAKeptRunIsThePolylineThroughItsPoints)
{
    struct Case {
        const char* what;
        std::vector<LonLat> samples;
    };
    const std::vector<Case> cases = {
        {"a short walk", Walk(10, 5, 20, 4, 3)},
        {"over the edge many times", Walk(150, -20, 200, 23, 9)},
        {"over the edge at once", {{179.5, 0}, {-179.5, 1}, {-170, 2}}},
        {"over the edge at the end", {{160, 0}, {170, 1}, {179.9, 2}, {-179.9, 3}}},
        {"one pixel many times", {{20, 20}, {20.001, 20}, {20.002, 20.001}, {20.003, 20}}},
        {"one sample", {{-45, 30}}},
        {"one sample at the edge", {{180, 0}}},
        {"over the edge from a sample on it", {{180, 0}, {-179.5, 0.2}, {-170, 2}}},
        {"over the edge from a sample on it (centre 137)", {{-43, 0}, {-42.5, 0.2}, {-30, 2}}},
        {"not numbers among them", {{0, 0}, {kNaN, 3}, {10, kNaN}, {20, 5}, {190, 6}}},
        {"none", {}},
        {"only not numbers", {{kNaN, 0}, {0, kNaN}}},
        {"back and forth over the edge", {{179, 0}, {-179, 0}, {179, 1}, {-179, 1}, {179, 2}}},
    };
    const std::vector<std::vector<LonLat>> ends = {
        {}, {{0, 0}}, {{-179.8, -1}}, {{179.8, 1}}, {{kNaN, 0}}, {{20, 20}}, {{-45, 30}}};
    for (const Kind kind : kAll)
        for (const double center : {0.0, 137.0})
            for (const Case& c : cases)
                for (const auto& from : ends)
                    for (const auto& to : ends) {
                        const MapGeometry map{kind, {0, 0, 720, 360}, center};
                        std::vector<LonLat> all = from;
                        all.insert(all.end(), c.samples.begin(), c.samples.end());
                        all.insert(all.end(), to.begin(), to.end());
                        const WrappedRun run = RunOf(map, c.samples);
                        WrappedPolyline line(map);
                        for (const auto& [lon, lat] : from)
                            line.Add(lon, lat);
                        line.Add(run);
                        for (const auto& [lon, lat] : to)
                            line.Add(lon, lat);
                        EXPECT_TRUE(SamePieces(line.Finish(), Sequential(map, all)))
                            << c.what << ", projection " << kind->name << ", centre " << center << ", ends "
                            << from.size() << " " << to.size();
                    }
}

// The kept run is used while the track's revision and the map are the ones
// it was made for, and is made again, as a new run would be, after any
// change of them.
TEST(MapTrackRuns, ARunIsMadeAgainWhenTheTrackOrTheMapChanges)
{
    PositionsInfoList track;
    track.SetStep(0.001);
    for (const auto& [lon, lat] : Walk(100, 10, 60, 5, 4))
        track.AddTail(GeodeticPosition(lon * kRad, lat * kRad, 400e3));
    const MapGeometry base{map_projection::kCylindrical, {0, 0, 720, 360}, 0};
    const auto lonLats = [](const PositionsInfoList& list) {
        std::vector<LonLat> points;
        GeodeticPosition p;
        for (int i = 0; list.GetPosition(i, p); ++i)
            points.emplace_back(p.GetLongitudeDeg(), p.GetLatitudeDeg());
        return points;
    };
    struct Change {
        const char* what;
        bool remade;
        std::function<void(PositionsInfoList&, MapGeometry&)> apply;
    };
    const std::vector<Change> changes = {
        {"nothing", false, [](PositionsInfoList&, MapGeometry&) {}},
        {"a copy of the track", false, [](PositionsInfoList& t, MapGeometry&) { t = PositionsInfoList(t); }},
        {"a sample added", true,
         [](PositionsInfoList& t, MapGeometry&) { t.AddTail(GeodeticPosition(0.3, 0.2, 400e3)); }},
        {"a sample dropped", true, [](PositionsInfoList& t, MapGeometry&) { t.RemoveHead(); }},
        {"the same samples again", true,
         [](PositionsInfoList& t, MapGeometry&) {
             GeodeticPosition last;
             t.GetPosition(int(t.GetCount()) - 1, last);
             t.RemoveTail();
             t.AddTail(last);
         }},
        {"the projection", true, [](PositionsInfoList&, MapGeometry& m) { m.kind = map_projection::kRobinson; }},
        {"the centre", true, [](PositionsInfoList&, MapGeometry& m) { m.centerLonDeg = 10; }},
        {"the width", true, [](PositionsInfoList&, MapGeometry& m) { m.rect.width = 721; }},
        {"the height", true, [](PositionsInfoList&, MapGeometry& m) { m.rect.height = 300; }},
        {"the left edge", true, [](PositionsInfoList&, MapGeometry& m) { m.rect.left = 1; }},
        {"the top edge", true, [](PositionsInfoList&, MapGeometry& m) { m.rect.top = 1; }},
    };
    for (const Change& change : changes) {
        TrackRuns runs;
        PositionsInfoList t = track;
        MapGeometry map = base;
        const int owner = 0;
        runs.Get(&owner, true, t, map);
        ASSERT_EQ(runs.Made(), 1u);
        change.apply(t, map);
        const WrappedRun& run = runs.Get(&owner, true, t, map);
        EXPECT_EQ(runs.Made(), change.remade ? 2u : 1u) << change.what;
        const WrappedRun fresh = RunOf(map, lonLats(t));
        EXPECT_TRUE(SamePieces(run.pieces, fresh.pieces)) << change.what;
        // The other direction of the same owner is a track of its own.
        runs.Get(&owner, false, t, map);
        EXPECT_EQ(runs.Made(), change.remade ? 3u : 2u) << change.what;
    }
}

// Tracks no longer drawn leave the cache at the next sweep; those drawn stay.
TEST(MapTrackRuns, SweepDropsTracksNotDrawnSinceTheLast)
{
    PositionsInfoList track;
    for (const auto& [lon, lat] : Walk(0, 0, 10, 3, 2))
        track.AddTail(GeodeticPosition(lon * kRad, lat * kRad, 400e3));
    const MapGeometry map{map_projection::kSinusoidal, {0, 0, 640, 320}, 0};
    TrackRuns runs;
    int owners[3];
    for (int& owner : owners)
        runs.Get(&owner, true, track, map);
    runs.Sweep();
    EXPECT_EQ(runs.Size(), 3u);
    runs.Get(&owners[1], true, track, map);
    runs.Sweep();
    EXPECT_EQ(runs.Size(), 1u);
    EXPECT_EQ(runs.Made(), 3u) << "the drawn one was kept";
    runs.Sweep();
    EXPECT_EQ(runs.Size(), 0u);
}

// One polyline started again for track after track (its pieces' storage
// kept) cuts each exactly as a new polyline would, through kept runs or
// point by point, whatever the one before left in it.
TEST(MapTrackRuns, APolylineStartedAgainIsANewPolyline)
{
    const std::vector<std::vector<LonLat>> tracks = {
        Walk(150, -20, 200, 23, 9), {{-45, 30}}, Walk(10, 5, 20, 4, 3), {}, {{179, 0}, {-179, 0}, {179, 1}},
        Walk(-170, 40, 80, -31, 5), {{kNaN, 0}}, Walk(0, 0, 300, 7, 2), {{20, 20}, {20.001, 20}}};
    for (const Kind kind : kAll) {
        const MapGeometry map{kind, {0, 0, 720, 360}, 31.0};
        WrappedPolyline line(map);
        WrappedPolyline runLine = WrappedPolyline::ForRun(map);
        WrappedRun kept;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const std::vector<LonLat>& points = tracks[i];
                line.Restart();
                for (const auto& [lon, lat] : points)
                    line.Add(lon, lat);
                EXPECT_TRUE(SamePieces(line.Finish(), Sequential(map, points)))
                    << "track " << i << ", projection " << kind->name;
                // A run made again in the storage of the one before.
                runLine.Restart();
                for (const auto& [lon, lat] : points)
                    runLine.Add(lon, lat);
                runLine.TakeRunInto(kept);
                const WrappedRun fresh = RunOf(map, points);
                EXPECT_TRUE(SamePieces(kept.pieces, fresh.pieces)) << "track " << i << ", projection " << kind->name;
                if (!fresh.pieces.empty()) {
                    EXPECT_EQ(kept.first.p.x, fresh.first.p.x);
                    EXPECT_EQ(kept.last.p.y, fresh.last.p.y);
                }
                // Between two ends, through the kept run.
                line.Restart();
                line.Add(-179.8, -1);
                line.Add(kept);
                line.Add(45, 10);
                std::vector<LonLat> all = {{-179.8, -1}};
                all.insert(all.end(), points.begin(), points.end());
                all.emplace_back(45, 10);
                EXPECT_TRUE(SamePieces(line.Finish(), Sequential(map, all)))
                    << "track " << i << " between ends, projection " << kind->name;
            }
    }
}

// Many tracks asked for in changing orders (the drawing order, then others,
// tracks added between and left out): each is found again with the run made
// for it, made once while it stays, and the cache holds what was drawn.
TEST(MapTrackRuns, TracksAreFoundInAnyOrder)
{
    constexpr int kOwners = 700;
    std::vector<int> owners(kOwners);
    std::vector<PositionsInfoList> tracks(kOwners);
    for (int i = 0; i < kOwners; ++i)
        for (const auto& [lon, lat] : Walk(-180 + i * 0.5, (i % 120) - 60, 3 + i % 5, 2 + i % 7, 1))
            tracks[i].AddTail(GeodeticPosition(lon * kRad, lat * kRad, 400e3));
    const MapGeometry map{map_projection::kCylindrical, {0, 0, 720, 360}, 0};
    struct Order {
        const char* what;
        std::function<std::vector<int>()> owners; // each asked for forward, then backward
    };
    const auto range = [](int first, int last, int step) {
        std::vector<int> v;
        for (int i = first; step > 0 ? i < last : i > last; i += step)
            v.push_back(i);
        return v;
    };
    const std::vector<Order> orders = {
        {"the first half", [&] { return range(0, kOwners / 2, 1); }},
        {"the same again", [&] { return range(0, kOwners / 2, 1); }},
        {"all, the new ones between", [&] {
             std::vector<int> v;
             for (int i = 0; i < kOwners / 2; ++i) {
                 v.push_back(i);
                 v.push_back(kOwners / 2 + i);
             }
             return v;
         }},
        {"backwards", [&] { return range(kOwners - 1, -1, -1); }},
        {"every third", [&] { return range(0, kOwners, 3); }},
        {"all in order", [&] { return range(0, kOwners, 1); }},
    };
    TrackRuns runs;
    std::vector<bool> kept(kOwners, false);
    uint64_t made = 0;
    for (const Order& order : orders) {
        const std::vector<int> asked = order.owners();
        for (int i : asked)
            for (const bool forward : {true, false}) {
                const WrappedRun& run = runs.Get(&owners[i], forward, tracks[i], map);
                std::vector<LonLat> points;
                GeodeticPosition p;
                for (int k = 0; tracks[i].GetPosition(k, p); ++k)
                    points.emplace_back(p.GetLongitudeDeg(), p.GetLatitudeDeg());
                ASSERT_TRUE(SamePieces(run.pieces, RunOf(map, points).pieces)) << order.what << ", track " << i;
            }
        for (int i : asked)
            if (!kept[i])
                made += 2;
        EXPECT_EQ(runs.Made(), made) << order.what;
        runs.Sweep();
        EXPECT_EQ(runs.Size(), 2 * asked.size()) << order.what;
        std::fill(kept.begin(), kept.end(), false);
        for (int i : asked)
            kept[i] = true;
    }
}

// A low orbit's track moving with the date a sample a frame, across the map
// edge again and again, as the screen frames keep it: its run keeps its
// storage (a piece copied into an exact fit moved to a new block at nearly
// every sample, the old one left as a hole between the runs that stay);
// each of its pieces holds no more than twice its points and a little room.
TEST(MapTrackRuns, AMovingTrackKeepsItsRunsStorage)
{
    struct Case {
        const char* what;
        double lonStep;  // degrees a sample
        int window;      // samples
    };
    const std::vector<Case> cases = {
        {"half an orbit each way", 2.7, 100},
        {"over the edge in every window", 4.5, 120},
        {"a slow one", 0.9, 300},
        {"westwards", -3.3, 90},
    };
    constexpr int kFrames = 3000;
    for (const Kind kind : kAll)
        for (const Case& c : cases) {
            const MapGeometry map{kind, {0, 0, 720, 360}, 20.0};
            const auto sampleAt = [&](int k) {
                const double lon = std::remainder(-170.0 + c.lonStep * k, 360.0);
                const double lat = 51.6 * std::sin(k * c.lonStep / 360.0 * 2 * std::numbers::pi * 1.07);
                return GeodeticPosition(lon * kRad, lat * kRad, 420e3);
            };
            PositionsInfoList track;
            track.SetStep(0.0003);
            for (int k = 0; k < c.window; ++k)
                track.AddTail(sampleAt(k));
            TrackRuns runs;
            const int owner = 0;
            std::vector<const Point*> before;
            int newBlocks = 0, pieces = 0;
            std::size_t worst = 0, worstPoints = 0;
            for (int frame = 0; frame < kFrames; ++frame) {
                track.RemoveHead();
                track.AddTail(sampleAt(c.window + frame));
                const WrappedRun& run = runs.Get(&owner, true, track, map);
                std::vector<const Point*> now;
                for (const Figure& piece : run.pieces) {
                    now.push_back(piece.data());
                    if (frame > 0 && std::find(before.begin(), before.end(), piece.data()) == before.end())
                        ++newBlocks;
                    // Each piece on its own: the first piece shrinks away
                    // in a block it had when it was long, while the last
                    // grows, so the sums of the two would hide it.
                    if (piece.capacity() > 2 * (piece.size() + kRunRoom) && piece.capacity() > worst) {
                        worst = piece.capacity();
                        worstPoints = piece.size();
                    }
                }
                if (frame > 0 && run.pieces.size() > before.size())
                    pieces += int(run.pieces.size() - before.size());
                before = std::move(now);
            }
            // A piece grows to its size and shrinks away in a few blocks
            // (an eighth more each time); an exact fit: one nearly every frame.
            EXPECT_LE(newBlocks, 8 * pieces + kFrames / 32)
                << c.what << ", projection " << kind->name << ": " << pieces << " pieces began";
            EXPECT_EQ(worst, 0u) << c.what << ", projection " << kind->name << ": " << worst << " points of room for "
                                 << worstPoints;
        }
}
