#pragma once
// How the client starts the time-synchronisation helper (chronolink).
//
// The helper is the path registered in the settings (group "Chronolink", key
// "LocalServer", written by the helper's RegServer switches) when that is an
// absolute path, else "chronolink" in the program folder. An elevated start
// runs it through the launcher by its absolute path: pkexec, or the program
// named by SKYVANE_CHRONOLINK_LAUNCHER (tests put a script there, so that no
// test ever runs pkexec). A plain start runs the helper itself.
//
// Thread safety: any thread (the environment is read, never written).

#include <string>
#include <vector>

class ProfileStore;

inline constexpr char kChronolinkLauncherVariable[] = "SKYVANE_CHRONOLINK_LAUNCHER";
inline constexpr char kPkexecPath[] = "/usr/bin/pkexec";
inline constexpr char kChronolinkProgramName[] = "chronolink";

// The launcher of elevated starts: $SKYVANE_CHRONOLINK_LAUNCHER when set and
// absolute, else pkexec. Empty when that program is not installed (not an
// executable file).
std::string ChronolinkLauncherPath();

// The helper's absolute path (see above).
std::string ChronolinkServerPath(const ProfileStore& profile);

// True for a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

// The command line of one start: {launcher, server} or {server}.
std::vector<std::string> ChronolinkCommand(bool elevated, const std::string& launcher, const std::string& server);
