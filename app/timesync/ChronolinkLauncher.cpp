/*
 * Picks the program paths for starting the helper and builds the command line from them.
 * ChronolinkLauncherPath reports an unusable launcher as an empty string, which ChronolinkCommand
 * turns into a plain start even when elevation was asked for.
 */
#include "app/timesync/ChronolinkLauncher.h"

#include "model/core/Paths.h"
#include "model/core/ProfileStore.h"
#include "timeserver/Registration.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a program passes. S_ISREG keeps out directories,
    // whose execute bit means search permission.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ChronolinkLauncherPath()
{
    std::string launcher = kPkexecPath;
    if (const char* replaced = std::getenv(kChronolinkLauncherVariable); replaced && replaced[0] == '/')
        launcher = replaced;
    // An absolute override that cannot be executed gives an empty result; it does not fall back to
    // pkexec.
    return IsExecutableFile(launcher) ? launcher : std::string();
}

std::string ChronolinkServerPath(const ProfileStore& profile)
{
    const std::string registered = profile.GetString(kChronolinkSettingsGroup, kLocalServerKey, "");
    // A relative path would depend on whoever starts it (pkexec starts in /).
    if (!registered.empty() && registered[0] == '/')
        return registered;
    return ProgramFolder() + kChronolinkProgramName;
}

std::vector<std::string> ChronolinkCommand(bool elevated, const std::string& launcher, const std::string& server)
{
    if (elevated && !launcher.empty())
        return {launcher, server};
    return {server};
}
