#pragma once
// The world maps' records for File > New and the documents, one per folder
// of views/graphics/maps (WorldMapRegistrations.def).

#include "views/framework/ViewRegistration.h"

ViewRegistrations WorldMapRegistrations();
