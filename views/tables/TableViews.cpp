/*
 * Lists the table views for the framework, pairing each document element name with a menu command,
 * a menu text and a maker function. The makers are instances of one template, so the views differ
 * here only in their class. The list is built afresh on each call and holds no views; a view comes
 * into being when its maker is called.
 */
#include "views/tables/TableViews.h"

#include "model/core/StringIds.h"
#include "ui/CommandIds.h"
#include "views/framework/ViewBase.h"
#include "views/tables/ViewTextual.h"
#include "views/tables/ViewListing.h"
#include "views/tables/ViewPasses.h"
#include "views/tables/ViewEclipses.h"
#include "views/tables/ViewNearCollisions.h"
#include "views/tables/ViewSATCAT.h"
#include "views/tables/ViewSolar.h"
#include "views/tables/ViewDecays.h"
#include "views/tables/ViewEclipsesSummary.h"
#include "views/tables/ViewPassesSummary.h"

namespace {

// Every table view has a constructor taking its document element (null for
// a new view) and reads it there.
template <class View>
bool MakeView(const pugi::xml_node* element)
{
    // The result is that of placing the view, so a caller learns from it whether the placing
    // succeeded.
    return ViewBase::PlaceViewInFrame(new View(element));
}

} // namespace

ViewRegistrations TableViewRegistrations()
{
    using namespace command_id;
    // The name and the class in a row belong together: a mismatch still compiles, since the makers
    // share one signature.
    return {
        {"ViewTextual", kNewTextual, IDS_MENU_NEW_SUMMARY, &MakeView<ViewTextual>},
        {"ViewPasses", kNewPasses, IDS_MENU_NEW_PASSES, &MakeView<ViewPasses>},
        {"ViewListing", kNewListing, IDS_MENU_NEW_LISTING, &MakeView<ViewListing>},
        {"ViewEclipses", kNewEclipses, IDS_MENU_NEW_ECLIPSES, &MakeView<ViewEclipses>},
        {"ViewNearCollisions", kNewNearCollisions, IDS_MENU_NEW_NEAR_COLLISIONS, &MakeView<ViewNearCollisions>},
        {"ViewSolar", kNewSolar, IDS_MENU_NEW_SOLAR, &MakeView<ViewSolar>},
        {"ViewSATCAT", kNewSatcat, IDS_MENU_NEW_SATCAT, &MakeView<ViewSATCAT>},
        {"ViewDecays", kNewDecays, IDS_MENU_NEW_DECAYS, &MakeView<ViewDecays>},
        {"ViewEclipsesSummary", kNewEclipsesSummary, IDS_MENU_NEW_ECLIPSES_SUMMARY, &MakeView<ViewEclipsesSummary>},
        {"ViewPassesSummary", kNewPassesSummary, IDS_MENU_NEW_PASSES_SUMMARY, &MakeView<ViewPassesSummary>},
    };
}
