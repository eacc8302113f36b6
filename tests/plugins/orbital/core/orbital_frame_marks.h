// The frame's start and end bytes as strings, shared by the Orbital tests,
// which compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

#include "plugins/orbital/OrbitalFrames.h"

#include <string>

namespace {

const std::string S(1, kOrbitalStx);
const std::string E(1, kOrbitalEtx);

} // namespace
