/*
 * Offers the tracking view to the program as one registration, whose lambda builds it from a saved
 * element.
 */
#include "tracking/view/TrackingViews.h"

#include "model/core/StringIds.h"
#include "tracking/view/ViewTracking.h"
#include "ui/CommandIds.h"

ViewRegistrations TrackingViewRegistrations()
{
    return {{"ViewTracking", command_id::kNewTracking, IDS_MENU_NEW_TRACKING,
             [](const pugi::xml_node* element) { return ViewTracking::CreateView(element); }}};
}
