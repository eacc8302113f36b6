#pragma once
// The altitude plot as File > New and documents make it.

#include "views/framework/ViewRegistration.h"

ViewRegistrations PlotViewRegistrations();
