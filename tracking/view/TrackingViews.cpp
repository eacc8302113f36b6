#include "tracking/view/TrackingViews.h"

#include "tracking/view/ViewTracking.h"

void RegisterTrackingViews(const std::function<void(const std::string& elementName, TrackingViewMaker maker)>& add)
{
    add("ViewTracking", [](const pugi::xml_node* element) { return ViewTracking::CreateView(element); });
}
