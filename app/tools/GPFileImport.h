#pragma once
// The one way the tools hand chosen files to the element-set worker. The
// worker takes the paths as a list where it offers that; otherwise as one
// comma-separated text, which cannot carry a path holding a comma.
//
// Any thread (the worker's gate is thread-safe).

#include <string>
#include <vector>

class GPUpdateWorker;

// True when the worker takes a list of paths (a path may hold ", ").
bool WorkerTakesPathList();

// Starts the import of the paths; false when nothing was started (empty
// list, an update running: warning 61338, or shutdown).
bool StartGPFileImport(GPUpdateWorker& worker, const std::vector<std::string>& paths);
