// What the maps' memory is bounded by: maps of one projection and size draw
// over one pair of shared backgrounds (another size or projection over its
// own), the shared cache's rules without a window, a map whose window has
// yet to take a frame draws no other, a map not on screen draws nothing (and
// at the views' picture bound gives its picture up) until it is shown.

#include "map_layer_test_support.h"

#include "views/framework/picture/PictureBudget.h"
#include "views/graphics/MapBackgroundCache.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace viewtest {
namespace {

template <map_projection::Kind K>
class MemoryTestMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("MemoryTestMap"); }
    // Atomic because the worker counts its draws here while the test reads the number from the
    // window's thread.
    std::atomic<int> draws{0};

protected:
    void DrawMap(QPainter& painter, const QRect& rect, const QImage& day, const QImage& night,
                 const QPainterPath& outline, const MapDrawing& drawing) override
    {
        // Counted before the base class draws, so the number can rise before the frame is
        // published. Tests that need the frame itself wait for CurrentFrame() as well.
        ++draws;
        WorldMapView<K>::DrawMap(painter, rect, day, night, outline, drawing);
    }
};
using MemoryRobinsonMap = MemoryTestMap<map_projection::kRobinson>;
using MemoryCylindricalMap = MemoryTestMap<map_projection::kCylindrical>;

class MapMemoryTest : public MapLayerFixture {
protected:
    void TearDown() override
    {
        // The budget is one instance for the whole process. A test that stops at a failed ASSERT
        // after lowering the limit would otherwise leave it lowered for the tests that follow.
        PictureBudget::Instance().SetLimit(PictureBudget::kDefaultLimitBytes);
        MapLayerFixture::TearDown();
    }
    // Waits on the worker without turning the event loop, so nothing the
    // worker posts is taken meanwhile.
    static bool WaitWithoutEvents(const std::function<bool()>& done)
    {
        // The condition is tried before the time is looked at, so one that already holds returns
        // true at once. False means that it did not come true within 60 seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

// The height is fixed at 10 and the projection at Robinson, so two of these keys differ only by
// width or centre longitude.
MapBackgroundKey MemoryTestKey(int width, double centerLonDeg = 0)
{
    MapBackgroundKey key;
    key.projection = map_projection::kRobinson;
    key.size = QSize(width, 10);
    key.centerLonDeg = centerLonDeg;
    return key;
}

// The format takes 4 bytes a pixel, so a pair of 20 x 10 is 2 x 20 x 10 x 4 = 1600 bytes, the unit
// of the byte counts below. The fill is needed because a new QImage of a given size has undefined
// pixels.
MapBackgrounds MemoryTestPair(QSize size)
{
    MapBackgrounds pair{QImage(size, QImage::Format_ARGB32_Premultiplied),
                        QImage(size, QImage::Format_ARGB32_Premultiplied)};
    pair.day.fill(Qt::white);
    pair.night.fill(Qt::black);
    return pair;
}

TEST_F(MapMemoryTest, MapsOfOneProjectionAndSizeDrawOverOnePairOfBackgrounds)
{
    auto* first = Place(new MemoryRobinsonMap(), 320, 220);
    auto* second = Place(new MemoryRobinsonMap(), 320, 220);
    auto* larger = Place(new MemoryRobinsonMap(), 400, 260);
    auto* cylindrical = Place(new MemoryCylindricalMap(), 320, 220);
    const auto a = Settle(first), b = Settle(second), c = Settle(larger), d = Settle(cylindrical);
    ASSERT_TRUE(a && b && c && d);
    ASSERT_TRUE(a->backgrounds && b->backgrounds && c->backgrounds && d->backgrounds);
    // This compares which pair the frames point to, not the pixels: two equal pairs built
    // separately would fail.
    EXPECT_EQ(a->backgrounds, b->backgrounds) << "one pair for both";
    EXPECT_NE(a->backgrounds, c->backgrounds) << "another size";
    EXPECT_NE(a->backgrounds, d->backgrounds) << "another projection";
    EXPECT_EQ(a->backgrounds->day.size(), first->size());

    // Drawn again, every map finds its pair: none is built.
    const int builds = MapBackgroundCache::Shared().Builds();
    for (ViewGdiplusMapProjection* view : std::vector<ViewGdiplusMapProjection*>{first, second, larger, cylindrical})
        ASSERT_TRUE(Settle(view));
    EXPECT_EQ(first->CurrentFrame()->backgrounds, a->backgrounds);
    EXPECT_EQ(second->CurrentFrame()->backgrounds, a->backgrounds);
    EXPECT_EQ(MapBackgroundCache::Shared().Builds(), builds);
}

TEST_F(MapMemoryTest, AMapDrawsNoFrameWhileTheWindowHasYetToTakeTheOneBefore)
{
    auto* map = Place(new MemoryCylindricalMap(), 300, 200);
    // The baselines below hold only once the worker is idle, with no recalculation running and
    // none requested. A leftover request would add a draw that the test did not ask for.
    ASSERT_TRUE(PumpUntil([&] { return !map->HandOver().Worker().Recalculating() && !map->HandOver().Worker().RecalcEvent().IsSet(); }));
    const int draws = map->draws.load();
    const long recalculations = map->HandOver().Worker().Recalculations();
    for (int i = 1; i <= 4; ++i) {
        // Each request is waited for before the next, so that four recalculations really happen
        // instead of several requests merging into one. The first draws a frame, which stays
        // untaken because no events are handled here. The second to fourth find it still waiting
        // and recalculate without drawing.
        map->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(WaitWithoutEvents([&] { return map->HandOver().Worker().Recalculations() >= recalculations + i; }));
    }
    EXPECT_EQ(map->draws.load(), draws + 1) << "one frame waits for the window; the others were not drawn";
    // Once the window has taken it, the newest state is drawn.
    EXPECT_TRUE(PumpUntil([&] { return map->draws.load() == draws + 2; }));
}

// How a map leaves the screen, and how it comes back.
struct OffScreenCase {
    const char* what;
    std::function<void(QWidget* below, QWidget* above)> hide;
    std::function<void(QWidget* below, QWidget* above)> show;
};

TEST_F(MapMemoryTest, AMapNotOnScreenDrawsNothingGivesUpItsPictureAtTheBoundAndDrawsAgainWhenShown)
{
    const OffScreenCase cases[] = {
        {"covered by another map",
         [](QWidget* below, QWidget* above) {
             above->setGeometry(below->geometry());
             above->raise();
         },
         [](QWidget*, QWidget* above) { above->close(); }},
        {"minimised", [](QWidget* below, QWidget*) { below->showMinimized(); },
         [](QWidget* below, QWidget*) { below->showNormal(); }},
    };
    PictureBudget& budget = PictureBudget::Instance();
    for (const OffScreenCase& c : cases) {
        auto* below = Place(new MemoryRobinsonMap(), 300, 200);
        auto* above = Place(new MemoryRobinsonMap(), 300, 200);
        // The frames are hidden and closed in place of the maps inside them. QPointer turns null
        // when its widget is destroyed, which matters because showing the covered map again
        // already closes the frame above it.
        QPointer<QWidget> belowFrame = below->parentWidget();
        QPointer<QWidget> aboveFrame = above->parentWidget();
        Settle(below);
        Settle(above);
        c.hide(belowFrame, aboveFrame);
        Drain();
        // The frame taken off screen is the last drawn until it is shown.
        const auto before = below->CurrentFrame();
        // The first request off screen still yields a new frame. Only from the second one on does
        // the worker recalculate without drawing, which is why the draw count is read after this
        // frame has arrived.
        below->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(PumpUntil([&] { return below->CurrentFrame() != before; })) << c.what;
        const auto kept = below->CurrentFrame();
        const int draws = below->draws.load();
        const long recalculations = below->HandOver().Worker().Recalculations();
        below->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(PumpUntil([&] { return below->HandOver().Worker().Recalculations() > recalculations; })) << c.what;
        // Lets anything the worker has posted reach the window first; otherwise a frame still on
        // its way would escape the two checks below.
        Drain();
        EXPECT_EQ(below->draws.load(), draws) << c.what << ": asked to draw off screen";
        EXPECT_EQ(below->CurrentFrame(), kept) << c.what;
        ASSERT_FALSE(kept->image.isNull()) << c.what;

        // Over the bound by less than one picture: the map off screen gives
        // its picture up, the one on screen keeps its own.
        budget.SetLimit(budget.Total() - kept->image.sizeInBytes() / 2);
        Settle(above);
        const auto released = below->CurrentFrame();
        ASSERT_TRUE(released) << c.what;
        EXPECT_TRUE(released->image.isNull()) << c.what;
        EXPECT_FALSE(released->backgrounds) << c.what;
        EXPECT_EQ(released->rect, kept->rect) << c.what << ": the rest of the frame stays";
        EXPECT_FALSE(above->CurrentFrame()->image.isNull()) << c.what;
        EXPECT_LE(budget.Total(), budget.Limit()) << c.what;

        // Raised before the map is shown again, as the picture it then draws would take the total
        // back over the lowered limit.
        budget.SetLimit(PictureBudget::kDefaultLimitBytes);
        c.show(belowFrame, aboveFrame);
        EXPECT_TRUE(PumpUntil([&] {
            const auto f = below->CurrentFrame();
            return f && !f->image.isNull() && below->draws.load() > draws;
        })) << c.what << ": drawn again when shown";

        for (QPointer<QWidget> frame : {belowFrame, aboveFrame})
            if (frame)
                frame->close();
        // The frames go only as events are handled. Waiting for it keeps the maps of this case,
        // and their pictures in the budget, out of the next.
        EXPECT_TRUE(PumpUntil([&] { return belowFrame.isNull() && aboveFrame.isNull(); })) << c.what;
    }
}

// ---- The shared cache without a window ----------------------------------------------------

TEST(MapBackgroundCacheTest, OneKeyIsBuiltOnceAndAnotherKeyApart)
{
    // A budget and a cache of the test's own start their counts at zero. The budget is declared
    // first so that it outlives the cache, which is given its address.
    PictureBudget budget;
    MapBackgroundCache cache(&budget);
    int built = 0;
    const auto build = [&](QSize size) {
        // The size is captured by value because the returned builder outlives the parameter of the
        // outer lambda. The counter is captured by reference, so all builders add to the same
        // number.
        return [&built, size]() -> std::optional<MapBackgrounds> {
            ++built;
            return MemoryTestPair(size);
        };
    };
    const auto a = cache.Get(MemoryTestKey(20), build(QSize(20, 10)));
    const auto b = cache.Get(MemoryTestKey(20), build(QSize(20, 10)));
    const auto c = cache.Get(MemoryTestKey(30), build(QSize(30, 10)));
    const auto d = cache.Get(MemoryTestKey(20, 5), build(QSize(20, 10)));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d) << "another centre";
    EXPECT_EQ(built, 3);
    EXPECT_EQ(cache.Builds(), 3);
    // Three pairs of two pictures, 20, 30 and 20 wide, 10 high, at 4 bytes a pixel: 5600 bytes.
    // The second request for width 20 adds nothing.
    EXPECT_EQ(cache.Bytes(), 2 * (20 + 30 + 20) * 10 * 4);
    EXPECT_EQ(budget.Shared(), cache.Bytes()) << "the pairs count in the budget";

    // Another Earth image with the same pixels is another source.
    MapBackgroundKey other = MemoryTestKey(20);
    other.dayImage = QImage(4, 2, QImage::Format_RGB32);
    other.dayImage.fill(Qt::black);
    // Copied after the fill, so both keys share one image's data. The three lookups below
    // therefore cost a single build, taking the count from 3 to 4. Nobody holds the pair between
    // the statements, so the later lookups also rely on the cache keeping it.
    MapBackgroundKey same = other;
    same.dayImage = other.dayImage;
    EXPECT_NE(cache.Get(other, build(QSize(20, 10))), a);
    EXPECT_EQ(cache.Get(same, build(QSize(20, 10))), cache.Get(other, build(QSize(20, 10))));
    EXPECT_EQ(built, 4);
}

TEST(MapBackgroundCacheTest, KeepsTheMostRecentPairsNoLongerShownWithinItsCap)
{
    PictureBudget budget;
    // Two pairs kept, and no more than three pairs' bytes.
    const int64_t pairBytes = 2 * 20 * 10 * 4;
    // A pair is 1600 bytes, so the byte cap of 4800 would allow three. The count of two is the
    // tighter limit here and decides which pairs go.
    MapBackgroundCache cache(&budget, 2, 3 * pairBytes);
    int built = 0;
    const auto build = [&]() -> std::optional<MapBackgrounds> {
        ++built;
        return MemoryTestPair(QSize(20, 10));
    };
    for (const double centre : {1.0, 2.0, 3.0})
        cache.Get(MemoryTestKey(20, centre), build);
    EXPECT_EQ(cache.Pairs(), 2u) << "the oldest went past the count";
    EXPECT_EQ(budget.Shared(), 2 * pairBytes);
    // Centres 2 and 3 are left at this point, and finding both builds nothing. Looking up 2 last
    // makes it the more recent, so building 1 again pushes out 3.
    cache.Get(MemoryTestKey(20, 3.0), build);
    cache.Get(MemoryTestKey(20, 2.0), build);
    EXPECT_EQ(built, 3) << "the kept ones are found";
    cache.Get(MemoryTestKey(20, 1.0), build);
    EXPECT_EQ(built, 4) << "the one that went is built again";

    // A pair held by a frame stays whatever the cache keeps.
    const auto held = cache.Get(MemoryTestKey(20, 9.0), build);
    for (const double centre : {10.0, 11.0, 12.0})
        cache.Get(MemoryTestKey(20, centre), build);
    EXPECT_EQ(cache.Get(MemoryTestKey(20, 9.0), build), held);
    EXPECT_EQ(built, 8);

    // Too large to keep: gone with its last holder.
    MapBackgroundCache small(&budget, 2, pairBytes - 1);
    const int64_t before = budget.Shared();
    small.Get(MemoryTestKey(20), build);
    EXPECT_EQ(small.Pairs(), 0u);
    EXPECT_EQ(budget.Shared(), before);
}

TEST(MapBackgroundCacheTest, CallersOfOneKeyWaitForOneBuildAndABuildGivenUpIsMadeAgain)
{
    PictureBudget budget;
    MapBackgroundCache cache(&budget);
    std::atomic<int> built{0};
    // Both events stay set once set. If a second build were wrongly started, it would run through
    // and show up in the count instead of hanging the test.
    ViewEvent entered(ViewEvent::Reset::Manual, false);
    ViewEvent release(ViewEvent::Reset::Manual, false);
    const auto slow = [&]() -> std::optional<MapBackgrounds> {
        ++built;
        entered.Set();
        release.Wait();
        return MemoryTestPair(QSize(20, 10));
    };
    std::shared_ptr<const MapBackgrounds> first, second;
    std::thread builder([&] { first = cache.Get(MemoryTestKey(20), slow); });
    // The second caller starts only once the first is known to be inside the build; otherwise
    // either thread could become the builder.
    ASSERT_TRUE(entered.Wait(std::chrono::seconds(60)));
    std::thread waiter([&] { second = cache.Get(MemoryTestKey(20), slow); });
    // The waiter may ask while the build is still running or just after it. Both orders must give
    // the same pair from one build, so the test needs no exact timing.
    release.Set();
    // Both threads are joined before first and second are read, since each is written by its own
    // thread without a lock.
    builder.join();
    waiter.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(built.load(), 1);

    // An empty optional means that the build was given up. Get then returns null and keeps nothing
    // under the key, so the next caller's builder runs instead of the failure being remembered.
    const auto givenUp = [&]() -> std::optional<MapBackgrounds> { return std::nullopt; };
    EXPECT_EQ(cache.Get(MemoryTestKey(40), givenUp), nullptr);
    const auto made = cache.Get(MemoryTestKey(40), [&]() -> std::optional<MapBackgrounds> { return MemoryTestPair(QSize(40, 10)); });
    ASSERT_TRUE(made);
    EXPECT_EQ(made->day.size(), QSize(40, 10));
}

} // namespace
} // namespace viewtest
