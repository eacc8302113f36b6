#pragma once
// Removes a manifest's files, links and folders under a prefix without ever
// leaving it: every path is walked from the prefix's folder one component at
// a time with O_NOFOLLOW, so a folder replaced by a link stops the walk (the
// entry is refused) and a file replaced by a link is unlinked, never followed.
//
// Thread safety: free functions; the caller owns the folder descriptor.

#include "uninstaller/Manifest.h"

#include <cstddef>
#include <string>
#include <vector>

struct RemovalProblem {
    std::string path; // relative to the prefix
    std::string what;
};

struct RemovalReport {
    std::size_t removedFiles = 0; // files and links
    std::size_t removedFolders = 0;
    std::size_t missing = 0;          // already gone
    std::vector<std::string> kept;    // folders left because they are not empty
    std::vector<RemovalProblem> problems;
};

// Files and links with lstat and unlink; then the folders, deepest first,
// when empty, except those in `lastFolders` (left to RemoveFolder).
void RemoveEntries(int prefixFd, const std::vector<ManifestEntry>& entries,
                   const std::vector<std::string>& lastFolders, RemovalReport& report);

// One file (the manifest) or one empty folder under the prefix.
void RemoveFile(int prefixFd, const std::string& path, RemovalReport& report);
void RemoveFolder(int prefixFd, const std::string& path, RemovalReport& report);
