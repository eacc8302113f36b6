#include "model/bodies/SPICEBodyKernels.h"

#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/bodies/SpiceLock.h"
#include "model/core/StringTable.h"
#include "platform/spice/spice.h"

namespace {

// Written by LoadSpiceKernels, read by the bodies; only under SpiceLock.
SpiceEarthShape g_earthShape;

// The long message of the SPICE layer holds at most 1840 characters.
constexpr int kLongMessageLength = 1841;

} // namespace

SpiceEarthShape GetSpiceEarthShape()
{
    SpiceLockGuard lock;
    return g_earthShape;
}

std::string SpiceKernelPath(const char* file)
{
    return ShippedFilePath(kSpiceKernelFolder, file);
}

bool LoadSpiceKernels()
{
    SpiceLockGuard lock;
    char device[] = "NULL";
    char list[] = "NONE";
    char action[] = "RETURN";
    errdev_c("SET", 0, device);
    errprt_c("SET", 0, list);
    erract_c("SET", 0, action);
    for (const char* file : kSpiceKernelFiles)
        furnsh_c(SpiceKernelPath(file).c_str());
    SpiceInt count = 0;
    double radii[3] = {0.0, 0.0, 0.0};
    bodvar_c(399, "RADII", &count, radii);
    if (failed_c()) {
        ReportSpiceError(3, nullptr);
        return false;
    }
    g_earthShape.radiiKm[0] = radii[0];
    g_earthShape.radiiKm[1] = radii[1];
    g_earthShape.radiiKm[2] = radii[2];
    // A zero radius gives no shape; the conversions that need one then fail.
    g_earthShape.flattening = radii[0] != 0.0 ? (radii[0] - radii[2]) / radii[0] : 0.0;
    return true;
}

bool UnloadSpiceKernels()
{
    SpiceLockGuard lock;
    for (const char* file : kSpiceKernelFiles)
        unload_c(SpiceKernelPath(file).c_str());
    if (failed_c())
        reset_c();
    return true;
}

void ReportSpiceError(int level, bool* reportedFlag)
{
    SpiceLockGuard lock;
    if (reportedFlag == nullptr || !*reportedFlag) {
        if (level != 0) {
            char message[kLongMessageLength] = {};
            getmsg_c("LONG", kLongMessageLength, message);
            const std::string text = FormatStringId(IDS_SPICE_ERROR, message);
            if (level == 1)
                ReportInformation(text);
            else if (level == 2)
                ReportWarning(text);
            else
                ReportError(text);
        }
        if (reportedFlag != nullptr)
            *reportedFlag = true;
    }
    reset_c();
}
