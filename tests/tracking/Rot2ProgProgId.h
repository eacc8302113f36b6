// The Rot2Prog driver's registered name, shared by the tracking tests, which
// compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

namespace {

constexpr char kRot2ProgProgId[] = "Skyvane.RotorControl.Rot2Prog";

} // namespace
