#pragma once
// The user's data folder as the program leaves it: the stores it writes there
// (each a file of its own name), the temporary files of a save
// ("<store>.tmp-<pid>-<n>") and the damaged copies it puts aside
// ("<store>.damaged-<UTC stamp>[-<n>]"). The program makes no folder inside
// it. Removing user data takes exactly these and the folder when nothing else
// is left in it, so a folder of the user's own (SKYVANE_DATA_HOME) keeps
// every file the program never wrote.
//
// Thread safety: free functions; one thread.

#include <string>
#include <string_view>
#include <vector>

// The stores' file names, in the order the program loads them.
const std::vector<std::string>& UserDataStoreNames();

// True for a store, one of its save's temporary files or a damaged copy.
bool IsProgramUserDataFile(std::string_view name);

struct UserDataRemoval {
    std::vector<std::string> removed; // names, in folder order
    std::vector<std::string> kept;    // names the program did not write, sorted
    std::vector<std::string> problems;
    bool folderRemoved = false;
};

// Removes the program's files from `folder` (never following a link; a link
// named like a store is unlinked), then the folder when empty. A folder that
// does not exist is nothing to do; one that is a link is refused.
UserDataRemoval RemoveUserDataFolder(const std::string& folder);
