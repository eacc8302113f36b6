/*
 * Turns owner and launch-site abbreviations into full names, and loads, saves and adjusts the two
 * box scores. The name tables are read from XML into a fresh map that replaces the old one under
 * tablesMutex_, and lookups take the same mutex shared. The box scores do their own locking, so
 * the methods here only forward to them and keep the local update date equal to the global one.
 * Loading the global score empties both, so local counting has to come after it.
 */
#include "model/objects/ReferenceCatalogs.h"

#include "model/core/Paths.h"
#include "model/objects/Satellite.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"

#include <mutex>

void ReadAbbreviationTable(const pugi::xml_node& root, std::map<std::string, std::string>& table,
                           const ProgressCallback& progress)
{
    int64_t index = 0;
    for (pugi::xml_node entry = root.first_child(); entry; entry = entry.next_sibling(), ++index) {
        // Asked before each child, comments and blank text included, so index counts nodes rather
        // than entries. Stopping keeps the names mapped so far.
        if (!ReportProgress(progress, index, 0))
            break;
        if (entry.type() != pugi::node_element)
            continue;
        std::string name;
        if (!GetAttributeString(entry, "NAME", name) || name.empty())
            continue;
        // The numbering has to be unbroken: with ABBR0 and ABBR2 but no ABBR1, the loop ends at 1
        // and ABBR2 is not read. An empty value is skipped without ending the loop.
        for (int i = 0;; ++i) {
            std::string abbreviation;
            if (!GetAttributeString(entry, MakeNumberedName("ABBR", i).c_str(), abbreviation))
                break;
            if (!abbreviation.empty())
                table[abbreviation] = name;
        }
    }
}

bool ReferenceCatalogs::LoadTable(const std::string& path, NameTable& table, const ProgressCallback& progress)
{
    // The file is parsed without the lock, so readers are not held up and see either the whole old
    // table or the whole new one. A failed load still installs the empty table.
    NameTable fresh;
    pugi::xml_document document;
    const bool loaded = LoadXmlFile(path, document);
    if (loaded)
        ReadAbbreviationTable(DocumentElement(document), fresh, progress);
    std::unique_lock lock(tablesMutex_);
    table = std::move(fresh);
    return loaded;
}

bool ReferenceCatalogs::LoadOwners(const ProgressCallback& progress)
{
    return LoadOwnersFrom(ShippedFilePath("Data", kOwnersFile), progress);
}

bool ReferenceCatalogs::LoadLaunchSites(const ProgressCallback& progress)
{
    return LoadLaunchSitesFrom(ShippedFilePath("Data", kLaunchSitesFile), progress);
}

bool ReferenceCatalogs::LoadOwnersFrom(const std::string& path, const ProgressCallback& progress)
{
    return LoadTable(path, owners_, progress);
}

bool ReferenceCatalogs::LoadLaunchSitesFrom(const std::string& path, const ProgressCallback& progress)
{
    return LoadTable(path, launchSites_, progress);
}

std::string ReferenceCatalogs::LookupName(const NameTable& table, const std::string& abbreviation) const
{
    if (abbreviation.empty())
        return {};
    // The name is returned as a copy made under the lock, because a reload may destroy the map
    // entry as soon as the lock is released.
    std::shared_lock lock(tablesMutex_);
    const auto it = table.find(abbreviation);
    return it == table.end() ? abbreviation : it->second;
}

std::string ReferenceCatalogs::GetOwnerName(const std::string& abbreviation) const
{
    return LookupName(owners_, abbreviation);
}

std::string ReferenceCatalogs::GetLaunchSiteName(const std::string& abbreviation) const
{
    return LookupName(launchSites_, abbreviation);
}

size_t ReferenceCatalogs::GetOwnerCount() const
{
    std::shared_lock lock(tablesMutex_);
    return owners_.size();
}

size_t ReferenceCatalogs::GetLaunchSiteCount() const
{
    std::shared_lock lock(tablesMutex_);
    return launchSites_.size();
}

bool ReferenceCatalogs::LoadGlobalBoxScore()
{
    // Clearing first matters because reading keeps owners that the file does not name. On a failed
    // load both scores stay empty.
    ClearBoxScores();
    pugi::xml_document document;
    if (!LoadXmlFile(UserDataReadPath(kGlobalBoxScoreFile), document))
        return false;
    const pugi::xml_node root = DocumentElement(document);
    if (!root)
        return false;
    global_.ReadXml(root);
    local_.SetUpdateTime(global_.GetUpdateTime());
    return true;
}

bool ReferenceCatalogs::SaveGlobalBoxScore(const SystemTime& nowUtc)
{
    pugi::xml_document document;
    pugi::xml_node owners = document.append_child("Owners");
    // Writing stamps the date on the global score, so the local one can take it only afterwards.
    // Both dates are changed even when the file cannot be saved.
    global_.WriteXml(owners, nowUtc);
    local_.SetUpdateTime(global_.GetUpdateTime());
    return SaveXmlFile(document, UserDataWritePath(kGlobalBoxScoreFile));
}

bool ReferenceCatalogs::SaveGlobalBoxScore()
{
    SystemTime now;
    JulianDateToSystemTime(now, CurrentJulianDate());
    return SaveGlobalBoxScore(now);
}

void ReferenceCatalogs::ClearBoxScores()
{
    global_.RemoveAll();
    local_.RemoveAll();
}

void ReferenceCatalogs::AddToGlobalBoxScore(const std::string& owner, bool isPayload, bool decayed)
{
    global_.Increment(owner, isPayload, decayed);
}

void ReferenceCatalogs::AddToLocalBoxScore(const std::string& owner, int objectType, bool decayed, bool userDefined)
{
    // The removal below applies the same user-defined and payload tests, so that it takes away
    // exactly what was added here.
    if (!userDefined)
        local_.Increment(owner, objectType == 1, decayed);
}

void ReferenceCatalogs::RemoveFromLocalBoxScore(const std::string& owner, int objectType, bool decayed,
                                                bool userDefined)
{
    if (!userDefined)
        local_.Decrement(owner, objectType == 1, decayed);
}

void ReferenceCatalogs::AddToLocalBoxScore(const Satellite& satellite)
{
    AddToLocalBoxScore(satellite.GetOwner(), satellite.GetObjectType(), satellite.HasDecayDate(),
                       satellite.IsUserDefined());
}

// Uses the satellite's values at this moment. Call it before changing the owner, type or decay
// date, and add the satellite again afterwards, or the subtraction hits a different count from the
// one that was raised.
void ReferenceCatalogs::RemoveFromLocalBoxScore(const Satellite& satellite)
{
    RemoveFromLocalBoxScore(satellite.GetOwner(), satellite.GetObjectType(), satellite.HasDecayDate(),
                            satellite.IsUserDefined());
}

void ReferenceCatalogs::GetBoxScore(SATCATBoxScore& copy, bool global) const
{
    copy.Copy(global ? global_ : local_);
}
