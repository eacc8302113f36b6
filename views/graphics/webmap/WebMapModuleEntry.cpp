// The web map module's one entry, found by name when the program makes its
// first web map (WebMapModule.h). Everything else the module needs from the
// program it takes from the program's own exported symbols.

#include "views/graphics/webmap/ViewGoogleMapsEmbedded.h"
#include "views/graphics/webmap/WebMapModule.h"

extern "C" __attribute__((visibility("default"))) bool skyvane_webmap_create_view(const pugi::xml_node* element)
{
    return ViewGoogleMapsEmbedded::CreateView(element);
}
