/*
 * Unlinks entries below an open prefix folder and sorts the outcomes into a RemovalReport:
 * removed, missing, kept or a problem. OpenParent walks to the folder that holds an entry; Remove
 * then checks the entry's type and unlinks its name there. RemoveEntries takes files and links as
 * they come and leaves the folders for last. A failure on one entry does not stop the others, so
 * callers judge the run by the report.
 */
#include "uninstaller/Removal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Missing counts as already gone, while Refused comes with a reason and becomes a problem in the
// report.
enum class Walk { Found, Missing, Refused };

// Opens the folder that holds `path`'s last component, from the prefix,
// following no link. `fd` is the folder's descriptor (the prefix's own
// when the path has one component; the caller closes it only when it differs).
Walk OpenParent(int prefixFd, const std::string& path, int& fd, std::string& name, std::string& why)
{
    fd = prefixFd;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // The last component is only named, not opened: for "a/b/c" the walk opens a, then b
        // inside it, and returns b's descriptor with the name "c".
        if (slash == std::string::npos) {
            name = path.substr(start);
            return Walk::Found;
        }
        const std::string part = path.substr(start, slash - start);
        // O_NOFOLLOW guards only the last component of a path, which is why each folder is opened
        // by itself, relative to the one before.
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Kept before close, which may change errno.
        const int error = errno;
        if (fd != prefixFd)
            close(fd);
        // The old descriptor is closed by now; an error return below must not hand it to the
        // caller.
        fd = prefixFd;
        if (next < 0) {
            if (error == ENOENT)
                return Walk::Missing;
            if (error == ELOOP || error == ENOTDIR) {
                why = "its folder " + path.substr(0, slash) + " is not a folder of the prefix (a link or a file); nothing through it is removed";
                return Walk::Refused;
            }
            why = "cannot open its folder " + path.substr(0, slash) + ": " + std::strerror(error);
            return Walk::Refused;
        }
        fd = next;
        start = slash + 1;
    }
}

// An installed file that was replaced by a link counts twice, as removed and as a problem, so such
// a run does not pass as clean.
void Remove(int prefixFd, const std::string& path, EntryKind kind, RemovalReport& report)
{
    const bool folder = kind == EntryKind::Directory;
    std::string why;
    std::string name;
    int fd = -1;
    const Walk walk = OpenParent(prefixFd, path, fd, name, why);
    if (walk == Walk::Missing) {
        ++report.missing;
        return;
    }
    if (walk == Walk::Refused) {
        report.problems.push_back({path, why});
        return;
    }
    struct stat info {};
    // Looks at the link itself, so a link to a folder does not pass for a folder.
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            ++report.missing;
        else
            report.problems.push_back({path, std::string("cannot look at it: ") + std::strerror(errno)});
    } else if (folder && !S_ISDIR(info.st_mode)) {
        report.problems.push_back({path, "listed as a folder but is not one (a link or a file); not removed"});
    } else if (!folder && S_ISDIR(info.st_mode)) {
        report.problems.push_back({path, "listed as a file but is a folder; not removed"});
    } else if (unlinkat(fd, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0) {
        ++(folder ? report.removedFolders : report.removedFiles);
        // An installed file that someone replaced by a link: the link goes,
        // what it points to stays, and the change is worth saying.
        if (kind == EntryKind::File && S_ISLNK(info.st_mode))
            report.problems.push_back({path, "was replaced by a link; the link is removed, what it points to is left"});
    } else if (folder && (errno == ENOTEMPTY || errno == EEXIST)) {
        // AT_REMOVEDIR takes only empty folders, and a full one may answer with either error. It
        // is kept and is no problem: it holds files that the manifest does not cover or that could
        // not be removed.
        report.kept.push_back(path);
    } else if (errno == ENOENT) {
        // The entry went away between the look and the unlink.
        ++report.missing;
    } else {
        report.problems.push_back({path, std::string("cannot remove it: ") + std::strerror(errno)});
    }
    if (fd != prefixFd)
        close(fd);
}

std::size_t Depth(const std::string& path)
{
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

} // namespace

void RemoveFile(int prefixFd, const std::string& path, RemovalReport& report)
{
    Remove(prefixFd, path, EntryKind::File, report);
}

void RemoveFolder(int prefixFd, const std::string& path, RemovalReport& report)
{
    Remove(prefixFd, path, EntryKind::Directory, report);
}

void RemoveEntries(int prefixFd, const std::vector<ManifestEntry>& entries,
                   const std::vector<std::string>& lastFolders, RemovalReport& report)
{
    // Folders wait until the loop is done, since one can go only after the files in it, wherever
    // the manifest lists them.
    std::vector<std::string> folders;
    for (const ManifestEntry& entry : entries) {
        std::string why;
        if (!IsSafeEntryPath(entry.path, why)) {
            report.problems.push_back({entry.path, "refused: " + why});
            continue;
        }
        if (entry.kind == EntryKind::Directory) {
            if (std::find(lastFolders.begin(), lastFolders.end(), entry.path) == lastFolders.end())
                folders.push_back(entry.path);
            continue;
        }
        Remove(prefixFd, entry.path, entry.kind, report);
    }
    // Deepest first, so that a folder's own folders are gone before it.
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        const std::size_t da = Depth(a);
        const std::size_t db = Depth(b);
        // Equal depths go in reverse name order, which makes the order independent of the
        // manifest's: "a/b/c", "a/z", "a/b", "a".
        return da != db ? da > db : a > b;
    });
    for (const std::string& folder : folders)
        Remove(prefixFd, folder, EntryKind::Directory, report);
}
