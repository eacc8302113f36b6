/*
 * Works out folders and file paths from an optional override, the /proc/self/exe link and
 * environment variables. Reads pick the user's copy or the shipped one by testing whether the
 * first exists, while writes create the user folder before handing back a path. The override is
 * the one piece of state that changes, and g_mutex guards it. Folder strings end in a slash, so
 * names can simply be appended.
 */
#include "model/core/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::string g_programFolderOverride;

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "./";
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string ProgramFolder()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_programFolderOverride.empty())
            return g_programFolderOverride;
    }
    // Resolved once, on the first call made without an override, and kept for the life of the
    // process.
    static const std::string folder = ExecutableFolder();
    return folder;
}

void SetProgramFolder(const std::string& folder)
{
    std::lock_guard lock(g_mutex);
    g_programFolderOverride = folder.empty() ? std::string() : WithSlash(folder);
}

std::string UserDataFolder()
{
    if (const std::string custom = Env("SKYVANE_DATA_HOME"); !custom.empty())
        return WithSlash(custom);
    // A relative XDG_DATA_HOME is ignored and HOME used instead.
    if (const std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return WithSlash(xdg) + "Skyvane/";
    return WithSlash(Env("HOME")) + ".local/share/Skyvane/";
}

std::string ShippedFilePath(const std::string& folder, const std::string& name)
{
    return ProgramFolder() + folder + "/" + name;
}

std::string UserDataReadPath(const std::string& name)
{
    const std::string user = UserDataFolder() + name;
    return FileExists(user) ? user : ShippedFilePath("Data", name);
}

std::string UserDataWritePath(const std::string& name)
{
    const std::string folder = UserDataFolder();
    MakeFolders(folder);
    return folder + name;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t start = 0;
    // For "/a/b/" the prefixes are "", "/a", "/a/b" and "/a/b/"; the empty one is skipped.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // mkdir reports EEXIST for a plain file too, so this check is what proves a folder is there.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
