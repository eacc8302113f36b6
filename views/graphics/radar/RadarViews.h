#pragma once
// The radar sky plot as File > New and documents make it.

#include "views/framework/ViewRegistration.h"

class ReferenceData;

// Every radar draws these stars and constellations (null: none); they must
// outlive every view.
ViewRegistrations RadarViewRegistrations(const ReferenceData* stars);
