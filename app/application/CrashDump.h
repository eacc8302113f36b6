#pragma once
// Crash dumps: handlers of the fatal signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) that write one file named
//   "Skyvane_V" + version + "_%Y%m%d_%H%M%S" (UTC) + "_CrashDump.dmp"
// into the desktop folder (the working directory when there is none), with
// the signal, the faulting address, the thread and a back trace, and then let
// the signal end the process. The file is created new with mode 0600; when it
// cannot be created nothing is written.
//
// The handlers run on an alternate stack and use only async-signal-safe
// calls: the folder and name prefix are prepared at installation. Function
// names in the back trace need the executable's symbols exported
// (-rdynamic). Install once, early, on the main thread.

#include <cstdint>
#include <string>

// The desktop folder (with a final '/'), or empty when it does not exist.
std::string CrashDumpFolder();

// The file name for a crash at utcSeconds (seconds since 1970).
std::string CrashDumpFileName(const std::string& version, int64_t utcSeconds);

// Installs the handlers; folder empty means the working directory. True when
// every handler was installed.
bool InstallCrashDumpHandler(const std::string& version, const std::string& folder);
