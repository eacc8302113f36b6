// The table-view fixture's Recalculate waits for a computation that started
// after the call: one under way when the test changed a setting took its
// snapshot before the change, and its result must not pass for the new one.
// A solar view whose Sun holds the worker inside a computation makes that
// case happen every time.
#include "support/table_view_support.h"

#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "views/tables/SolarEventCache.h"
#include "views/tables/ViewSolar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tabletest;

namespace {

constexpr double kDay = 2461395.5; // 2026-12-21 0 h UTC

// The program's Sun behind a gate: while it is closed every call waits at it.
class GatedEngine final : public SolarEngine {
public:
    explicit GatedEngine(SPICEBodySun* sun) : sun_(sun) {}
    bool RiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction,
                        SunRiseTransitSet& result) override
    {
        Pass();
        return sun_.RiseTransitSet(julianDate, site, refraction, result);
    }
    bool LookAngles(double julianDate, const GeodeticPosition& site, bool refraction, double& elevationDeg,
                    double& azimuthDeg) override
    {
        Pass();
        return sun_.LookAngles(julianDate, site, refraction, elevationDeg, azimuthDeg);
    }

    void Close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // A call waits at the closed gate.
    bool Held() const { return held_.load(); }

private:
    void Pass()
    {
        std::unique_lock lock(mutex_);
        held_ = !open_;
        changed_.wait(lock, [this] { return open_; });
        held_ = false;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    std::atomic<bool> held_{false};
    SunSolarEngine sun_;
};

class RecalculateWaitTest : public KernelTableViewFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kernelsLoaded_ && bodies_->GetSun());
        TableViewFixture::SetUp();
        services_.bodies = bodies_;
    }
};

size_t Days(const ViewSolar& view)
{
    const auto* result = dynamic_cast<const SolarResult*>(view.HandOver().CurrentResult().get());
    return result && result->table ? result->table->days.size() : 0;
}

TEST_F(RecalculateWaitTest, AComputationUnderWayAtTheChangeIsNotTakenForTheNewOne)
{
    auto engine = std::make_shared<GatedEngine>(bodies_->GetSun());
    auto* view = new ViewSolar();
    view->SetEngineForTesting(engine);
    ViewCenter center;
    center.SetFixedPosition(16.37, 48.2, 0.0);
    view->SetCenter(center);
    view->SetIntervalMinutes(0);
    view->SetNumDays(1);
    view->Time().SetPaused(true, kDay + 0.5);
    MakeTableView(view);
    ASSERT_EQ(Days(*view), 1u);

    // A computation of two days, held inside the engine.
    engine->Close();
    view->SetNumDays(2);
    view->HandOver().Worker().RequestRecalc();
    ASSERT_TRUE(PumpUntil([&] { return engine->Held(); }));
    // The test's change, made while that computation is under way: many
    // days, so that their computation takes a while.
    view->SetIntervalMinutes(10);
    view->SetNumDays(60);
    // The held computation ends once Recalculate has asked for its own.
    std::atomic<bool> done{false};
    std::thread opener([&] {
        while (!done && !view->HandOver().Worker().RecalcEvent().IsSet())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine->Open();
    });
    const bool recalculated = Recalculate(view);
    done = true;
    opener.join();
    ASSERT_TRUE(recalculated);
    EXPECT_EQ(Days(*view), 60u) << "the result of the computation that saw the change";
}

} // namespace
