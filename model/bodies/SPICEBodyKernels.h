#pragma once
// The SPICE kernels of the program, the Earth shape read from them, and the
// way SPICE failures become log lines.
//
// Kernels, loaded in this order from the program folder's "SPICE" folder:
// "naif0012.tls.pc" (leap seconds), "skyvane.bsp" (ephemeris of the Sun, Moon
// and planets), "pck00010.tpc" (planetary constants).
//
// Threads: every function here takes SpiceLock for its whole work; any thread
// may call them. Start-up loads the kernels late, shutdown unloads them.

#include <string>

inline constexpr const char* kSpiceKernelFolder = "SPICE";
inline constexpr const char* kSpiceKernelFiles[3] = {"naif0012.tls.pc", "skyvane.bsp", "pck00010.tpc"};

// The Earth's shape of the planetary-constants kernel (body 399 RADII): radii
// in km (first equatorial, second equatorial, polar) and the flattening
// (first radius - polar) / first radius. All zero until the kernels loaded.
struct SpiceEarthShape {
    double radiiKm[3] = {0.0, 0.0, 0.0};
    double flattening = 0.0;
};

// A copy of the shape (taken under SpiceLock).
SpiceEarthShape GetSpiceEarthShape();

// Counts the loads and unloads of the kernels. What is computed from them and
// kept (a cached rotation, whether its failure was told) holds for one
// generation only: a later load may bring other kernels, an unload none. Read
// under SpiceLock.
unsigned SpiceKernelGeneration();

// Program folder + "SPICE/" + file name.
std::string SpiceKernelPath(const char* file);

// Sets the SPICE layer to return without printing on errors, unloads the
// kernels an earlier call loaded, loads the three kernels of the program
// folder and reads the Earth's radii. On a failure logs one 61678 line as an
// error, leaves the shape all zero and returns false.
bool LoadSpiceKernels();

// Unloads the files the last LoadSpiceKernels loaded, wherever the program
// folder points now; a pending failure is cleared and the shape is all zero
// again. True.
bool UnloadSpiceKernels();

// True from a LoadSpiceKernels that succeeded until the next unload or load.
bool SpiceKernelsLoaded();

// Turns the pending SPICE failure into a log line, at most once per flag:
// when flag is null or still false and level is not 0, reports 61678
// "SPICE Error: %s" with the long message at level 1 information, 2 warning,
// anything else error, then sets the flag (when given). Always clears the
// failure (reset_c). Level 0 only clears. The caller holds SpiceLock (the
// function takes it again).
void ReportSpiceError(int level, bool* reportedFlag);
