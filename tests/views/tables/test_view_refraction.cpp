// One refraction rule for every view: the same pass has the same AOS and LOS
// in the passes, listing, textual values and passes summary views, all
// taken from the global setting, with it on and with it off.
//
// Regression: the passes and listing views read a flag of their own that
// nothing set, so with refraction on (the default) their passes began and
// ended 8 to 25 s away from the other views'.

#include "passes_view_support.h"
#include "table_test_values.h"

#include "model/instances/ViewCenter.h"
#include "model/search/PassSearch.h"
#include "views/tables/ListingRows.h"
#include "views/tables/PassRows.h"
#include "views/tables/PassesSummaryRows.h"
#include "views/tables/ViewListing.h"
#include "views/tables/ViewPasses.h"
#include "views/tables/ViewPassesSummary.h"
#include "views/tables/ViewTextual.h"

#include <cmath>

using namespace passes_test;

namespace {

class RefractionRule : public ViewTest {
protected:
    // Waits for a result of the given type holding what has() asks for.
    template <class Result, class Has>
    static const Result* Wait(ViewBaseTextual& view, Has has)
    {
        const Result* out = nullptr;
        const bool settled = SettleWhen(view, [&] {
            out = dynamic_cast<const Result*>(view.HandOver().CurrentResult().get());
            return out && has(*out);
        });
        return settled ? out : nullptr;
    }
};

TEST_F(RefractionRule, OnePassHasTheSameAosAndLosInEveryView)
{
    double aosOn = 0.0;
    double aosOff = 0.0;
    for (const bool refraction : {true, false}) {
        SCOPED_TRACE(refraction ? "refraction on" : "refraction off");
        services_.refraction = refraction;
        CSharedPtr<Satellite> iss = LoadCase("ISS-LIKE");
        PassInformation engine{};
        ASSERT_TRUE(PassSearch(*iss).FindPassFrom(kZurich, kEpoch, engine, refraction, {}));
        ASSERT_TRUE(engine.found);
        (refraction ? aosOn : aosOff) = engine.aosTime;

        // Passes: the tab's first row is the satellite's first pass.
        auto* passes = Make<ViewPasses>(kEpoch);
        AddObserver(*passes, 1, "Zurich", kZurich);
        AddSatellite(*passes, "ISS-LIKE");
        ASSERT_TRUE(Settle(*passes));
        const auto* passRows = dynamic_cast<const PassesResult*>(passes->HandOver().CurrentResult().get());
        ASSERT_TRUE(passRows && !passRows->rows.empty() && passRows->rows[0].valid);
        EXPECT_NEAR((passRows->rows[0].aos - engine.aosTime) / kSecond, 0.0, 1.0) << "passes AOS, s";
        EXPECT_NEAR((passRows->rows[0].los - engine.losTime) / kSecond, 0.0, 1.0) << "passes LOS, s";

        // Passes summary.
        auto* summary = Make<ViewPassesSummary>(kEpoch, nullptr, {1000, 500});
        AddObserver(*summary, 1, "Zurich", kZurich);
        AddSatellite(*summary, "ISS-LIKE");
        const auto* chart = Wait<PassesSummaryResult>(*summary, [](const PassesSummaryResult& r) {
            return r.observers.size() == 1 && r.objects.size() == 1 && !r.Passes(0, 0).empty();
        });
        ASSERT_TRUE(chart);
        EXPECT_NEAR((chart->Passes(0, 0)[0].aos - engine.aosTime) / kSecond, 0.0, 1.0) << "summary AOS, s";
        EXPECT_NEAR((chart->Passes(0, 0)[0].los - engine.losTime) / kSecond, 0.0, 1.0) << "summary LOS, s";

        // Textual values, centred on the same place.
        auto* textual = Make<ViewTextual>(kEpoch);
        ViewCenter center;
        center.SetFixedPosition(kZurich.GetLongitudeDeg(), kZurich.GetLatitudeDeg(), kZurich.GetAltitude());
        textual->SetCenter(center);
        AddSatellite(*textual, "ISS-LIKE");
        const auto* values = Wait<ViewResult>(*textual, [&](const ViewResult& r) {
            return textual->GetRowCount(r) == 1 && TextualRowsView<TextualValuesRow>::EntryOf(r, 0).row.passValid;
        });
        ASSERT_TRUE(values);
        const TextualValuesRow& row = TextualRowsView<TextualValuesRow>::EntryOf(*values, 0).row;
        EXPECT_NEAR((row.aos - engine.aosTime) / kSecond, 0.0, 1.0) << "textual AOS, s";
        EXPECT_NEAR((row.los - engine.losTime) / kSecond, 0.0, 1.0) << "textual LOS, s";

        // Listing in one-second steps around the AOS and the LOS: the
        // elevation it shows crosses the horizon within that second.
        for (const double edge : {engine.aosTime, engine.losTime}) {
            const double start = std::floor(edge / kSecond) * kSecond;
            auto* listing = Make<ViewListing>(start);
            ListingSettings settings;
            settings.unit = kListingSeconds;
            settings.length = 1;
            settings.count = 2;
            listing->SetEditedSettings(settings);
            AddObserver(*listing, 1, "Zurich", kZurich);
            AddSatellite(*listing, "ISS-LIKE");
            ASSERT_TRUE(Settle(*listing));
            const auto* steps = dynamic_cast<const ListingResult*>(listing->HandOver().CurrentResult().get());
            ASSERT_TRUE(steps && steps->rows.size() == 2);
            EXPECT_EQ(steps->refraction, refraction);
            const bool rising = edge == engine.aosTime;
            const ListingRow& before = steps->rows[0];
            const ListingRow& after = steps->rows[1];
            ASSERT_TRUE(before.lookValid && after.lookValid);
            // 0.01 degrees: the ISS climbs about 0.05 degrees a second at the
            // horizon; the refraction there is about 0.5 degrees.
            EXPECT_LT(rising ? before.elevation : after.elevation, 0.01) << (rising ? "AOS" : "LOS");
            EXPECT_GT(rising ? after.elevation : before.elevation, -0.01) << (rising ? "AOS" : "LOS");
        }
    }
    // The setting does matter: refraction lifts the ISS above the horizon
    // seconds earlier.
    EXPECT_GT((aosOff - aosOn) / kSecond, 5.0);
}

} // namespace
