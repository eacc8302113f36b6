/*
 * Keeps a short list of distinct, non-empty paths, newest first, and shortens them for the menu.
 * ReadList replaces the list from the profile, Add and Remove change it in memory only, and a
 * change lasts beyond the run only once WriteList has stored it.
 */
#include "app/application/RecentFileList.h"

#include "model/core/Numbers.h"

#include <algorithm>

namespace {

// Counts characters, not bytes, so that a cut never splits one.
size_t CharacterCount(const std::string& text)
{
    // In UTF-8 every byte after a character's first has the form 10xxxxxx, so counting the other
    // bytes counts characters.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string FirstCharacters(const std::string& text, size_t count)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

} // namespace

void RecentFileList::ReadList(const ProfileStore& profile)
{
    paths_.clear();
    for (int i = 1; i <= kSize; ++i) {
        const std::string path = profile.GetString(kSection, StrFormat(kEntryFormat, i), "");
        if (!path.empty() && std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
    }
}

void RecentFileList::WriteList(ProfileStore& profile) const
{
    for (int i = 1; i <= kSize; ++i) {
        const size_t index = static_cast<size_t>(i - 1);
        // Slots beyond the list are written empty, so that a removed path does not come back at
        // the next ReadList.
        profile.WriteString(kSection, StrFormat(kEntryFormat, i), index < paths_.size() ? paths_[index] : "");
    }
}

void RecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    // The old entry goes before the new one is inserted, so a path opened again moves up without
    // pushing another off the end.
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > static_cast<size_t>(kSize))
        paths_.resize(kSize);
}

void RecentFileList::Remove(size_t index)
{
    if (index < paths_.size())
        paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string RecentFileList::GetPath(size_t index) const { return index < paths_.size() ? paths_[index] : ""; }

std::string RecentFileList::GetDisplayName(size_t index) const
{
    const std::string path = GetPath(index);
    const size_t limit = kDisplayLength;
    if (CharacterCount(path) <= limit)
        return path;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The 4 stands for "..." and the slash. A name of 40 characters is cut to its first 27 plus
    // "...", 30 in all.
    if (CharacterCount(name) + 4 > limit)
        return FirstCharacters(name, limit - 3) + "...";
    // "..." followed by the longest tail of whole folders that fits.
    std::string tail = "/" + name;
    size_t end = slash;
    while (end != std::string::npos && end > 0) {
        const size_t previous = path.rfind('/', end - 1);
        if (previous == std::string::npos)
            break;
        // Adds one more parent folder each round. For "/home/user/documents/tracks/passes.sky" (38
        // characters), "/tracks/passes.sky" needs 18 + 3 = 21 and fits; with "/documents" before
        // it 28 + 3 = 31 is too long, so the result is ".../tracks/passes.sky".
        const std::string longer = path.substr(previous, slash - previous) + "/" + name;
        if (CharacterCount(longer) + 3 > limit)
            break;
        tail = longer;
        end = previous;
    }
    return "..." + tail;
}
