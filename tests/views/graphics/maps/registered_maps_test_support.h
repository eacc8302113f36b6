#pragma once
// The world maps as the program registers them (WorldMapRegistrations()):
// the map tests that cover every map make them here, so a map added to the
// registrations is tested by each of those cases without an edit.

#include "view_base_support.h"

#include "views/framework/ViewRegistration.h"
#include "views/graphics/ViewGdiplusMapProjection.h"
#include "views/graphics/maps/WorldMapRegistrations.h"

#include <gtest/gtest.h>

#include <vector>

namespace viewtest {

// Every registered world map, made by its record as File > New makes it (in
// a child frame of the workspace), in the order of the registrations.
inline std::vector<ViewGdiplusMapProjection*> MakeRegisteredMaps(Workspace& workspace)
{
    std::vector<ViewGdiplusMapProjection*> maps;
    for (const ViewRegistration& registration : WorldMapRegistrations()) {
        const size_t before = workspace.MdiViews().size();
        EXPECT_TRUE(registration.maker(nullptr)) << registration.elementName;
        Drain();
        const std::vector<ViewBase*> views = workspace.MdiViews();
        auto* map = views.size() == before + 1 ? dynamic_cast<ViewGdiplusMapProjection*>(views.back()) : nullptr;
        EXPECT_NE(map, nullptr) << registration.elementName << " made no map";
        if (!map)
            continue;
        EXPECT_EQ(map->GetViewClassName().toStdString(), registration.elementName);
        maps.push_back(map);
    }
    EXPECT_FALSE(maps.empty());
    return maps;
}

} // namespace viewtest
