#pragma once
// The list of recently opened documents: newest first, at most four, kept in
// the profile section "Recent File List" as "File1" to "File4". Names shown in
// the menu are cut to 30 characters. User-interface thread.

#include "model/core/ProfileStore.h"

#include <string>
#include <vector>

class RecentFileList {
public:
    static constexpr const char* kSection = "Recent File List";
    static constexpr const char* kEntryFormat = "File%d";
    static constexpr int kSize = 4;
    static constexpr int kDisplayLength = 30;

    void ReadList(const ProfileStore& profile);
    void WriteList(ProfileStore& profile) const;

    // Puts the path first; an entry of the same path moves up.
    void Add(const std::string& path);
    // Removes the index-th entry; an index beyond the list does nothing.
    void Remove(size_t index);
    size_t GetSize() const { return paths_.size(); }
    // The index-th path, or empty.
    std::string GetPath(size_t index) const;
    // The index-th entry as the menu shows it: the path when it fits in 30
    // characters, else "..." and as many trailing folders as fit with the
    // file name (a file name that alone is too long is cut).
    std::string GetDisplayName(size_t index) const;

private:
    std::vector<std::string> paths_;
};
