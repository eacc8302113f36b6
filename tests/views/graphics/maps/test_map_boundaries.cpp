// The boundary sets over the backgrounds: the sets the settings ask for, the
// outlines of the countries with internal boundaries only when the country
// boundaries are off, the pen lifted by a -999 latitude, and no set at all.

#include "map_layer_test_support.h"

#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace viewtest;

namespace {

// Each set a horizontal line at its own latitude from 10 E to 30 E, the
// coastlines going on to 40 E, then a lifted pen up to 60 E.
class BoundaryServices final : public GraphicServices {
public:
    std::shared_ptr<const BoundaryPolylines> Boundaries(BoundarySet which) const override
    {
        // A null pointer stands for a set that is not there, which the last part of the test
        // needs; otherwise each call builds a new set that the caller shares.
        if (!present)
            return nullptr;
        const double lat = Latitude(which);
        auto set = std::make_shared<BoundaryPolylines>(BoundaryPolylines{{10, lat}, {30, lat}});
        // The -999 latitude ends the line at 40 E. The lone point at 60 E follows it, so a pen
        // that merely skipped the marker would draw straight from 40 to 60 through 50 E.
        if (which == BoundarySet::CoastlinesAndLakes)
            set->insert(set->end(), {{40, lat}, {50, -999}, {60, lat}});
        return set;
    }
    // Static, so the test looks for each line at the very latitude the service drew it at.
    static double Latitude(BoundarySet which)
    {
        // The latitudes lie 10 degrees apart, about 33 pixels when 180 degrees fill 600, so a
        // probe three rows high cannot hit a neighbouring set. A set missing here makes at()
        // throw.
        static const std::map<BoundarySet, double> latitudes = {{BoundarySet::Countries, 10},
                                                                 {BoundarySet::CoastlinesAndLakes, 20},
                                                                 {BoundarySet::InternalBoundaries, 30},
                                                                 {BoundarySet::CountriesWithInternalBoundaries, 40}};
        return latitudes.at(which);
    }
    bool present = true;
};

class MapBoundariesTest : public MapLayerFixture {
protected:
    void SetUp() override
    {
        MapLayerFixture::SetUp();
        // Handed over by address, so a later change of present takes effect without registering
        // the services again.
        SetGraphicServices(&boundaries_);
    }
    BoundaryServices boundaries_;
};

// Tells a line from the white background, so it holds only with the other layers off. It also
// reads the rows above and below, since rounding can move a thin line by a pixel; p must lie at
// least one row inside the image.
bool Drawn(const QImage& image, const map_layers::Point& p)
{
    for (int dy = -1; dy <= 1; ++dy)
        if ((image.pixel(int(p.x), int(p.y) + dy) & 0xFFFFFF) != 0xFFFFFF)
            return true;
    return false;
}

} // namespace

TEST_F(MapBoundariesTest, SettingsChooseTheSets)
{
    auto* view = Place(new ViewCylindrical(), 1000, 600);
    struct Case {
        const char* name;
        bool boundaries, coastlines, internal;
        std::vector<BoundarySet> drawn;
    };
    const Case cases[] = {
        {"coastlines", false, true, false, {BoundarySet::CoastlinesAndLakes}},
        {"countries", true, false, false, {BoundarySet::Countries}},
        {"internal without countries", false, false, true,
         {BoundarySet::InternalBoundaries, BoundarySet::CountriesWithInternalBoundaries}},
        {"internal with countries", true, false, true, {BoundarySet::Countries, BoundarySet::InternalBoundaries}},
    };
    const BoundarySet all[] = {BoundarySet::Countries, BoundarySet::CoastlinesAndLakes,
                               BoundarySet::InternalBoundaries, BoundarySet::CountriesWithInternalBoundaries};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapSettings s = view->EditedSettings();
        // With image, day and night, grid and terminator off, any pixel that is not white comes
        // from a boundary line.
        s.showImage = 0;
        s.dayNight = 0;
        s.lonLat = 0;
        s.terminator = 0;
        s.boundaries = c.boundaries;
        s.coastlines = c.coastlines;
        s.boundariesUnitedStates = c.internal;
        view->SetEditedSettings(s);
        const auto frame = Settle(view);
        // Built from the frame's own size and centre, so the probes land where this frame was
        // drawn.
        const map_layers::MapGeometry map{map_projection::kCylindrical,
                                          {0, 0, double(frame->image.width()), double(frame->image.height())},
                                          frame->renderedCenterLonDeg};
        // All four sets are probed at 20 E, the middle of their common stretch, so a set drawn
        // without being asked for fails too.
        for (BoundarySet which : all) {
            const bool wanted = std::find(c.drawn.begin(), c.drawn.end(), which) != c.drawn.end();
            EXPECT_EQ(Drawn(frame->image, map.ProjectWrapped(20, BoundaryServices::Latitude(which))), wanted)
                << int(which);
        }
        if (c.coastlines) {
            // 35 E lies on the stretch only the coastlines have, proving the line goes on past 30
            // E before the gap is checked.
            EXPECT_TRUE(Drawn(frame->image, map.ProjectWrapped(35, 20)));
            EXPECT_FALSE(Drawn(frame->image, map.ProjectWrapped(50, 20))) << "the pen was not lifted";
        }
    }
    // Without any set the map still draws.
    boundaries_.present = false;
    // Starts from the last case's settings, so the other layers stay off and white is still the
    // expected background.
    MapSettings s = view->EditedSettings();
    s.boundaries = s.coastlines = s.boundariesUnitedStates = 1;
    view->SetEditedSettings(s);
    const auto frame = Settle(view);
    EXPECT_EQ(frame->image.pixel(frame->image.width() / 3, frame->image.height() / 3) & 0xFFFFFF, 0xFFFFFFu);
}
