#pragma once
// The table views as the program offers them: each document element name with
// its File > New command, menu text and the function that makes the view
// (from its element, or new when null) and places it in a frame.

#include "views/framework/ViewRegistration.h"

ViewRegistrations TableViewRegistrations();
