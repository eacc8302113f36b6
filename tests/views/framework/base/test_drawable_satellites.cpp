// The one walk of the drawing views over their satellites: which satellites
// are drawn, which are listed as invalid and with which warning, for each
// view's rules; an output's picture (no frame) lists nothing, and a stop
// ends the walk.

#include "view_base_support.h"

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "views/framework/picture/DrawableSatellites.h"

#include <cmath>
#include <string>
#include <vector>

namespace viewtest {
namespace {

class DrawableSatellitesTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // Heavy drag: years after its epoch the orbit has long decayed.
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                         "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                         elements, parsed));
        elements.bstar = 0.9;
        decayed_ = Satellite::CreateFromElements(services_.satellites.GetRegistry(), 99, "DECAYED", elements, false);
        ASSERT_NE(decayed_, nullptr);
        ASSERT_TRUE(services_.satellites.SetAt(99, decayed_));

        // Drawn; gone from the catalogue; hidden; decayed.
        Add(5, Find(5), true);
        Add(6, Find(6), true, false);
        Add(7, Find(7), false);
        Add(99, decayed_, true);
    }
    // withObject false: the snapshot took the instance after its satellite went.
    void Add(uint32_t number, Satellite* satellite, bool display, bool withObject = true)
    {
        CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite, nullptr));
        TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
        attributes.display = display;
        instance->SetAttributes(attributes);
        snapshot_.satellites.push_back(
            {MakeSatelliteId(number), instance, CSharedPtr<Satellite>(withObject ? satellite : nullptr)});
    }

    static constexpr double kDate = 2461000.5; // 2025: the decayed set fails, the others propagate
    Satellite* decayed_ = nullptr;
    ViewObjectSnapshot snapshot_;
};

TEST_F(DrawableSatellitesTest, EachViewsRulesDrawAndListTheSame)
{
    struct Case {
        const char* view;
        SatelliteWalkRules rules;
        std::vector<ObjectId> invalid;
        std::vector<std::string> warnings;
    } cases[] = {
        {"maps and globe", {}, {MakeSatelliteId(6), MakeSatelliteId(99)},
         {"Removed invalid satellite: 6.", "Removed invalid satellite: 99 (DECAYED)."}},
        {"altitude plot", {false, false, false}, {MakeSatelliteId(99)}, {"Removed invalid satellite: 99."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        PictureFrame frame;
        std::vector<ObjectId> drawn;
        ASSERT_TRUE(ForEachDrawableSatellite(snapshot_, kDate, c.rules, &frame, [] { return false; },
                                             [&](const DrawableSatellite& s) {
                                                 EXPECT_TRUE(std::isfinite(s.position.GetAltitude()));
                                                 drawn.push_back(s.entry.id);
                                             }));
        EXPECT_EQ(drawn, std::vector<ObjectId>{MakeSatelliteId(5)}) << "the hidden one is neither drawn nor listed";
        EXPECT_EQ(frame.invalidObjects, c.invalid);
        EXPECT_EQ(frame.invalidWarnings, c.warnings);

        // An output's picture lists nothing; the window's frame does.
        drawn.clear();
        ForEachDrawableSatellite(snapshot_, kDate, c.rules, nullptr, [] { return false; },
                                 [&](const DrawableSatellite& s) { drawn.push_back(s.entry.id); });
        EXPECT_EQ(drawn.size(), 1u);
    }
}

TEST_F(DrawableSatellitesTest, AStopEndsTheWalk)
{
    PictureFrame frame;
    int asked = 0, drawn = 0;
    EXPECT_FALSE(ForEachDrawableSatellite(snapshot_, kDate, {}, &frame, [&] { return ++asked > 1; },
                                          [&](const DrawableSatellite&) { ++drawn; }));
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(frame.invalidObjects.empty()) << "stopped before the second satellite";
}

} // namespace
} // namespace viewtest
