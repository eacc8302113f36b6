#pragma once
// Shared by the view-group tests: the program's kernels from the build tree's
// program folder, loaded unless they are loaded already.

#include "model/core/Paths.h"
#include "TestPaths.h"
#include "model/bodies/SPICEBodyKernels.h"

#include <gtest/gtest.h>

namespace view_groups_test {

inline void LoadProgramKernels()
{
    const std::string folder = std::string(SKYVANE_BINARY_DIR) + "/bin/";
    if (SpiceKernelsLoaded() && ProgramFolder() == folder)
        return;
    SetProgramFolder(folder);
    ASSERT_TRUE(LoadSpiceKernels()) << "kernels under " << folder << "SPICE";
}

} // namespace view_groups_test
