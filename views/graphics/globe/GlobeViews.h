#pragma once
// The globe as File > New and documents make it.

#include "views/framework/ViewRegistration.h"

ViewRegistrations GlobeViewRegistrations();
