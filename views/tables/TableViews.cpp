#include "views/tables/TableViews.h"

#include "views/framework/ViewBase.h"
#include "views/tables/ViewDecays.h"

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
    (void)add;
    add("ViewDecays", &MakeView<ViewDecays>);
}
