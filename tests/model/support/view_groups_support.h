#pragma once
// Shared by the view-group tests: the program's kernels, loaded once per
// process from the build tree's program folder.

#include "model/core/Paths.h"
#include "TestPaths.h"
#include "model/bodies/SPICEBodyKernels.h"

#include <gtest/gtest.h>

namespace view_groups_test {

inline void LoadProgramKernels()
{
    static const bool loaded = [] {
        SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin");
        return LoadSpiceKernels();
    }();
    ASSERT_TRUE(loaded) << "kernels under " << SKYVANE_BINARY_DIR << "/bin/SPICE";
}

} // namespace view_groups_test
