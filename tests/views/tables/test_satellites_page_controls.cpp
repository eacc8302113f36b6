// Tables draw no display styles: the satellites page's editor controls stay
// disabled in every table view.
//
// Regression: six table views answered true for every control, so their
// satellites page showed a live display editor that changed nothing shown.
#include "support/table_view_support.h"

#include "views/framework/properties/ViewSatellitesPP.h"
#include "views/tables/ViewDecays.h"
#include "views/tables/ViewEclipses.h"
#include "views/tables/ViewEclipsesSummary.h"
#include "views/tables/ViewListing.h"
#include "views/tables/ViewNearCollisions.h"
#include "views/tables/ViewPasses.h"
#include "views/tables/ViewPassesSummary.h"
#include "views/tables/ViewSATCAT.h"
#include "views/tables/ViewSolar.h"
#include "views/tables/ViewTextual.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tabletest;

namespace {

class SatellitesPageControls : public TableViewFixture {};

TEST_F(SatellitesPageControls, EveryTableViewLeavesTheEditorDisabled)
{
    struct Case {
        const char* view;
        std::function<ViewBase*()> make;
    } const cases[] = {
        {"Passes", [] { return new ViewPasses(); }},
        {"Listing", [] { return new ViewListing(); }},
        {"Eclipses", [] { return new ViewEclipses(); }},
        {"Eclipses summary", [] { return new ViewEclipsesSummary(); }},
        {"Passes summary", [] { return new ViewPassesSummary(); }},
        {"Near collisions", [] { return new ViewNearCollisions(); }},
        {"Textual", [] { return new ViewTextual(); }},
        {"Solar", [] { return new ViewSolar(); }},
        {"SATCAT", [] { return new ViewSATCAT(); }},
        {"Decays", [] { return new ViewDecays(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ViewBase> view(c.make());
        for (const EditorControlEntry& entry : ViewSatellitesPP::kControlTable) {
            EXPECT_FALSE(view->ShowsSatellitesPageControl(entry.control)) << c.view << ": control " << entry.control;
            if (entry.label) {
                EXPECT_FALSE(view->ShowsSatellitesPageControl(entry.label)) << c.view << ": label " << entry.label;
            }
        }
    }
}

} // namespace
