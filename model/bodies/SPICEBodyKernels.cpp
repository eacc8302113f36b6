#include "model/bodies/SPICEBodyKernels.h"

#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/bodies/SpiceLock.h"
#include "model/core/StringTable.h"
#include "platform/spice/spice.h"

#include <string>
#include <vector>

namespace {

// Written by LoadSpiceKernels and UnloadSpiceKernels, read by the bodies;
// only under SpiceLock.
SpiceEarthShape g_earthShape;
unsigned g_kernelGeneration = 0;
// The files the last load handed to the SPICE layer, until they are unloaded,
// and whether that load succeeded.
std::vector<std::string> g_loadedFiles;
bool g_kernelsLoaded = false;

// Takes the loaded files out of the SPICE layer; the caller holds SpiceLock.
void UnloadLoadedFiles()
{
    ++g_kernelGeneration;
    g_earthShape = SpiceEarthShape{};
    g_kernelsLoaded = false;
    for (const std::string& file : g_loadedFiles)
        unload_c(file.c_str());
    g_loadedFiles.clear();
    if (failed_c())
        reset_c();
}

// The long message of the SPICE layer holds at most 1840 characters.
constexpr int kLongMessageLength = 1841;

} // namespace

SpiceEarthShape GetSpiceEarthShape()
{
    SpiceLockGuard lock;
    return g_earthShape;
}

unsigned SpiceKernelGeneration()
{
    SpiceLockGuard lock;
    return g_kernelGeneration;
}

bool SpiceKernelsLoaded()
{
    SpiceLockGuard lock;
    return g_kernelsLoaded;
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
    UnloadLoadedFiles();
    for (const char* file : kSpiceKernelFiles) {
        g_loadedFiles.push_back(SpiceKernelPath(file));
        furnsh_c(g_loadedFiles.back().c_str());
    }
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
    g_kernelsLoaded = true;
    return true;
}

bool UnloadSpiceKernels()
{
    SpiceLockGuard lock;
    UnloadLoadedFiles();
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
