#include "views/tables/TableViews.h"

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
    return ViewBase::PlaceViewInFrame(new View(element));
}

} // namespace

void RegisterTableViews(const std::function<void(const std::string& elementName, TableViewMaker maker)>& add)
{
    // One line per view, e.g. add("ViewPasses", &MakeView<ViewPasses>);
    add("ViewTextual", &MakeView<ViewTextual>);
    add("ViewPasses", &MakeView<ViewPasses>);
    add("ViewListing", &MakeView<ViewListing>);
    add("ViewEclipses", &MakeView<ViewEclipses>);
    add("ViewNearCollisions", &MakeView<ViewNearCollisions>);
    add("ViewSolar", &MakeView<ViewSolar>);
    add("ViewSATCAT", &MakeView<ViewSATCAT>);
    add("ViewDecays", &MakeView<ViewDecays>);
    add("ViewEclipsesSummary", &MakeView<ViewEclipsesSummary>);
    add("ViewPassesSummary", &MakeView<ViewPassesSummary>);
}
