#pragma once
// skyvane-uninstall: removes the installation whose program folder holds it.
//
// A prefix install: (1) the registrations under the prefix, the user's and
// the system's; (2) every manifest file and link; (3) the program's folders
// when empty, deepest first; (4) the uninstaller itself, the manifest and the
// program folder, only when nothing failed, so that a failed removal can be
// run again. A package install: the user's registrations, then the process
// becomes the package manager's removal (pkexec when not root).
//
// Exit codes: 0 done, 1 a failure (named on standard error), 2 declined.
// Thread safety: one call from main.

#include <cstdio>
#include <string>
#include <vector>

inline constexpr int kUninstallDone = 0;
inline constexpr int kUninstallFailed = 1;
inline constexpr int kUninstallDeclined = 2;

inline constexpr char kAptGetPath[] = "/usr/bin/apt-get";
inline constexpr char kPkexecPath[] = "/usr/bin/pkexec";

struct UninstallOptions {
    bool yes = false;            // --yes: no question
    bool dryRun = false;         // --dry-run: list, remove nothing
    bool removeUserData = false; // --remove-user-data
};

// False with a message for an unknown argument; `help` for --help.
bool ParseUninstallArguments(int argc, const char* const* argv, UninstallOptions& options, bool& help,
                             std::string& error);
void PrintUninstallUsage(std::FILE* out);

// The folder of the running program, from /proc/self/exe; empty on failure.
std::string OwnProgramFolder(std::string* ownName = nullptr);

// The package manager's removal as a fixed argument vector.
std::vector<std::string> PackageRemovalCommand(bool root, bool yes);

// `ownName` is the running program's file name in `programFolder`, removed
// last with the manifest. Questions read standard input when it is a terminal.
int RunUninstall(const UninstallOptions& options, const std::string& programFolder, const std::string& ownName,
                 std::FILE* out, std::FILE* err);
