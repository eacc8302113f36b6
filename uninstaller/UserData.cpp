/*
 * Tells the program's own files from the user's by their names, and empties the data folder of the
 * former. RemoveUserDataFolder lists the folder once, puts each name to IsProgramUserDataFile, and
 * unlinks what matches; the rest goes into `kept`. One kept name or one problem is enough to leave
 * the folder standing.
 */
#include "uninstaller/UserData.h"

#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverGroup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool AllDigits(std::string_view text)
{
    // The empty test is needed because all_of is true for an empty range; without it "12-" would
    // pass as a temporary suffix.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<pid>-<n>"
bool IsTemporarySuffix(std::string_view text)
{
    // Splits at the first dash, so "12-3" passes and "12-3-4" fails: "3-4" is not all digits.
    const std::size_t dash = text.find('-');
    return dash != std::string_view::npos && AllDigits(text.substr(0, dash)) && AllDigits(text.substr(dash + 1));
}

// "YYYYMMDDTHHMMSSZ" with an optional "-<n>"
bool IsDamagedSuffix(std::string_view text)
{
    // The size test comes first, since the indices below reach 15. Only the shape counts, 8
    // digits, T, 6 digits, Z; the digits need not form a real date.
    if (text.size() < 16 || !AllDigits(text.substr(0, 8)) || text[8] != 'T' || !AllDigits(text.substr(9, 6))
        || text[15] != 'Z')
        return false;
    const std::string_view rest = text.substr(16);
    return rest.empty() || (rest.front() == '-' && AllDigits(rest.substr(1)));
}

} // namespace

const std::vector<std::string>& UserDataStoreNames()
{
    // The application's own two stores live above this layer; a test holds
    // these names to the application's constants.
    static const std::vector<std::string> names{
        ReferenceCatalogs::kGlobalBoxScoreFile, SatelliteCatalog::kFileName, SatelliteGroupMap::kFileName,
        ObserverDatabase::kFileName,            ObserverGroups::kFileName,   HorizonMasks::kFileName,
        "Websites.xml",                         "TimeSrvrs.xml",
    };
    return names;
}

bool IsProgramUserDataFile(std::string_view name)
{
    // A store that matches only as a prefix does not end the search, as a later store may still
    // fit. "Websites.xml.tmp-12-3" leaves ".tmp-12-3", and past the 5 characters of ".tmp-" the
    // suffix is "12-3".
    for (const std::string& store : UserDataStoreNames()) {
        if (!name.starts_with(store))
            continue;
        const std::string_view rest = name.substr(store.size());
        if (rest.empty())
            return true;
        if (rest.starts_with(".tmp-") && IsTemporarySuffix(rest.substr(5)))
            return true;
        if (rest.starts_with(".damaged-") && IsDamagedSuffix(rest.substr(9)))
            return true;
    }
    return false;
}

UserDataRemoval RemoveUserDataFolder(const std::string& folder)
{
    UserDataRemoval result;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // With O_DIRECTORY and O_NOFOLLOW together, a link may be reported as either of these
        // errors.
        if (errno == ELOOP || errno == ENOTDIR)
            result.problems.push_back("refused: the data folder is not a folder of its own (a link or a file)");
        else if (errno != ENOENT)
            result.problems.push_back(std::string("cannot open the data folder: ") + std::strerror(errno));
        return result;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        // The message is built before close(), which may change errno. On this path the descriptor
        // is still ours to close.
        result.problems.push_back(std::string("cannot read the data folder: ") + std::strerror(errno));
        close(fd);
        return result;
    }
    // Names are collected before anything is unlinked, so the listing is not read while the folder
    // changes.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat info {};
        // A folder named like a store is kept, and so is an entry that cannot be examined.
        if (!IsProgramUserDataFile(name) || fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || S_ISDIR(info.st_mode)) {
            result.kept.push_back(name);
            continue;
        }
        if (unlinkat(fd, name.c_str(), 0) == 0)
            result.removed.push_back(name);
        else if (errno != ENOENT)
            result.problems.push_back(name + ": cannot be removed: " + std::strerror(errno));
    }
    closedir(dir); // closes fd
    std::sort(result.kept.begin(), result.kept.end());
    // rmdir refuses a folder that is not empty, so a file created meanwhile survives and is
    // reported as a problem.
    if (result.kept.empty() && result.problems.empty()) {
        if (rmdir(folder.c_str()) == 0)
            result.folderRemoved = true;
        else if (errno != ENOENT)
            result.problems.push_back(std::string("cannot remove the data folder: ") + std::strerror(errno));
    }
    return result;
}
