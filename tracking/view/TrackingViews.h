#pragma once
// The tracking view as the program offers it: its document element name, its
// File > New command and menu text, and the function that makes it (from its
// element, or new when null).

#include "views/framework/ViewRegistration.h"

ViewRegistrations TrackingViewRegistrations();
