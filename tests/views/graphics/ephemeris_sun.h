#pragma once
// What the drawn views' tests of the Sun share: the program's kernels, the
// bodies of the shipped ephemeris, and a style that marks a body in one
// colour.

#include "TestPaths.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "model/instances/SPICEBodyInstance.h"

#include <cstdint>
#include <string>

namespace graphicstest {

// The kernels of the build's program folder, as the program loads them.
inline bool LoadProgramKernels()
{
    SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin");
    return LoadSpiceKernels();
}

// Made once and kept for the program's life: a view's worker reaches the
// bodies through the services after the test that set them has ended.
inline SPICEBodyCatalog* EphemerisBodies()
{
    static SPICEBodyCatalog* bodies = new SPICEBodyCatalog;
    if (!bodies->GetSun())
        bodies->LoadBodies();
    return bodies;
}

// A body drawn as a marker of `color` (0x00BBGGRR), without its label.
inline CSharedPtr<SPICEBodyInstance> MarkerStyle(uint32_t color)
{
    CSharedPtr<SPICEBodyInstance> style(new SPICEBodyInstance());
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.color = color;
    attributes.display = true;
    attributes.displayLabel = false;
    attributes.shape = 1;
    style->SetAttributes(attributes);
    return style;
}

} // namespace graphicstest
