// skyvane-uninstall [--yes] [--dry-run] [--remove-user-data]
#include "uninstaller/Uninstaller.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    UninstallOptions options;
    bool help = false;
    std::string error;
    if (!ParseUninstallArguments(argc, argv, options, help, error)) {
        std::fprintf(stderr, "skyvane-uninstall: %s\n", error.c_str());
        PrintUninstallUsage(stderr);
        return kUninstallFailed;
    }
    if (help) {
        PrintUninstallUsage(stdout);
        return kUninstallDone;
    }
    // Never argv[0], PATH or the current folder: the manifest lies beside
    // the program that is really running.
    std::string ownName;
    const std::string folder = OwnProgramFolder(&ownName);
    if (folder.empty()) {
        std::fprintf(stderr, "skyvane-uninstall: cannot find its own program through /proc/self/exe\n");
        return kUninstallFailed;
    }
    return RunUninstall(options, folder, ownName, stdout, stderr);
}
