// The program's Sun over the program's kernels, made once per test suite.
#pragma once

#include "model/bodies/Sun.h"
#include "sun_moon_oracle.h"

#include <gtest/gtest.h>

namespace oracle {

class ProgramSunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadProgramKernels();
        sun_ = SPICEBodySun::Create();
        sun_->AddRef();
    }
    static void TearDownTestSuite()
    {
        sun_->Release();
        sun_ = nullptr;
    }
    static inline SPICEBodySun* sun_ = nullptr;
};

} // namespace oracle
