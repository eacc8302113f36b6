/*
 * Keeps the masks by name and, beside them, the elements too large to use, which are written back
 * as they were read. Loading makes a new mask for each child and passes it to AddOrReplace, or the
 * element to Keep, while merging adds only names that are not yet taken. Both maps are guarded by
 * mutex_. Masks leaving the map are moved out under the lock and released after it, because a
 * mask's destructor asks Contains and may then call the observer database.
 */
#include "model/observers/HorizonMaskCollection.h"

#include "model/core/Notifications.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Paths.h"
#include "model/core/Xml.h"

#include <set>

namespace {

// Masks and kept elements in name order; of one name the mask comes first, as
// a file read in that order gives the same collection again.
template <class KeptMap>
void WriteInNameOrder(pugi::xml_node element, const HorizonMasks::MaskMap& masks, const KeptMap& kept)
{
    auto mask = masks.begin();
    auto copy = kept.begin();
    while (mask != masks.end() || copy != kept.end()) {
        // Masks A and C with kept elements B and C come out as A, B, mask C, kept C. The end tests
        // come first so that neither iterator is read past its map.
        if (copy == kept.end() || (mask != masks.end() && mask->first <= copy->first)) {
            if (mask->second)
                mask->second->WriteXml(element, mask->first);
            ++mask;
        } else {
            element.append_copy(copy->second->document_element());
            ++copy;
        }
    }
}

} // namespace

HorizonMasks::HorizonMasks(ObserverRegistry& registry) : registry_(registry) {}

// The map has to be emptied while the members still exist, since a mask that ends here may call
// Contains on this collection.
HorizonMasks::~HorizonMasks() { RemoveAll(); }

bool HorizonMasks::Lookup(const std::string& name, CSharedPtr<HorizonMask>& mask) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(name);
    if (it == map_.end())
        return false;
    // The caller gets its own reference while the lock is held, so a Remove on another thread
    // cannot end the mask under it.
    mask = it->second;
    return true;
}

bool HorizonMasks::Contains(const std::string& name) const
{
    std::lock_guard guard(mutex_);
    return map_.count(name) != 0;
}

void HorizonMasks::AddOrReplace(const std::string& name, HorizonMask* mask)
{
    CSharedPtr<HorizonMask> previous;
    {
        std::lock_guard guard(mutex_);
        // A new name gets an empty slot here, which leaves previous null.
        CSharedPtr<HorizonMask>& slot = map_[name];
        previous = slot;
        slot = mask;
    }
    if (DropKept(name))
        ReportWarning(FormatStringId(IDS_HORIZON_MASK_KEPT_REPLACED, name.c_str(), kFileName));
    // Outside the lock: the database is taken after the collection elsewhere,
    // and the replaced mask may end here.
    if (mask) {
        registry_.Database().ForEach([&](uint32_t id, Observer& observer) {
            if (observer.GetHorizonMaskName() == name)
                mask->AddUser(id);
        });
    }
    // Released last, when the name already leads to the new mask: if the old one ends here, its
    // destructor finds the name in use and leaves the observers' mask names alone.
    previous.Reset();
}

void HorizonMasks::Remove(const std::string& name)
{
    CSharedPtr<HorizonMask> removed;
    {
        std::lock_guard guard(mutex_);
        const auto it = map_.find(name);
        if (it == map_.end())
            return;
        removed = std::move(it->second);
        map_.erase(it);
    }
    // The name is already out of the map, so if this was the last reference, the destructor clears
    // the mask name of the observers still using it.
    removed.Reset();
}

size_t HorizonMasks::GetCount() const
{
    std::lock_guard guard(mutex_);
    return map_.size();
}

std::vector<std::string> HorizonMasks::GetKeptNames() const
{
    std::lock_guard guard(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, element] : kept_)
        names.push_back(name);
    return names;
}

bool HorizonMasks::IsKept(const std::string& name) const
{
    std::lock_guard guard(mutex_);
    return kept_.count(name) != 0;
}

bool HorizonMasks::Keep(const std::string& name, const pugi::xml_node& element)
{
    // The element belongs to the caller's document, which Load destroys on return, so it is copied
    // into a document of its own.
    auto copy = std::make_shared<pugi::xml_document>();
    copy->append_copy(element);
    std::lock_guard guard(mutex_);
    auto& slot = kept_[name];
    const bool replaced = slot != nullptr;
    slot = std::move(copy);
    return replaced;
}

bool HorizonMasks::DropKept(const std::string& name)
{
    std::lock_guard guard(mutex_);
    return kept_.erase(name) != 0;
}

void HorizonMasks::BeginIteration(Position& position) const
{
    // Taken by hand and held between calls, which keeps the position valid against changes from
    // other threads. EndIteration must run on this same thread.
    mutex_.lock();
    position = map_.begin();
}

bool HorizonMasks::GetNextAssoc(Position& position, std::string& name, CSharedPtr<HorizonMask>& mask) const
{
    // The thread that began the iteration already holds this lock; being re-entrant, it can be
    // taken again here.
    std::lock_guard guard(mutex_);
    if (position == map_.end())
        return false;
    name = position->first;
    mask = position->second;
    ++position;
    return true;
}

void HorizonMasks::EndIteration() const { mutex_.unlock(); }

void HorizonMasks::Load()
{
    pugi::xml_document document;
    if (LoadXmlStore(UserDataReadPath(kFileName), document, UserDataWritePath(kFileName)) != XmlStoreState::Loaded)
        return;
    LoadFromDocument(document);
}

void HorizonMasks::LoadFromDocument(const pugi::xml_document& document)
{
    const pugi::xml_node root = DocumentElement(document);
    if (!root)
        return;
    // Only names from this file are recorded, so replacing a mask that was in the collection
    // before is not reported as a repetition.
    std::set<std::string> read; // usable masks of this file, by name
    for (const pugi::xml_node& child : root.children()) {
        registry_.PumpPaintMessages();
        CSharedPtr<HorizonMask> mask(new HorizonMask(&registry_));
        std::string name;
        HorizonMask::ReadReport report;
        bool repeated = false;
        if (mask->ReadXml(child, name, &report)) {
            if (report.skippedEntries > 0)
                ReportWarning(FormatStringId(IDS_HORIZON_MASK_ENTRIES_SKIPPED, name.c_str(), kFileName,
                                             report.skippedEntries));
            // The later mask of a name replaces an earlier one, kept or not.
            const bool earlierUsable = !read.insert(name).second;
            // Dropping the kept element here, before AddOrReplace looks for it, leaves just the
            // warning about the repeated name. It is a separate statement because inside the ||
            // below it would be skipped whenever earlierUsable is true.
            const bool earlierKept = DropKept(name);
            repeated = earlierUsable || earlierKept;
            AddOrReplace(name, mask.Get());
        } else if (report.tooLarge) {
            // Beside a usable mask of its name it is written after it, so
            // the file reads back the same; only a kept one gives way.
            repeated = Keep(name, child);
            ReportWarning(FormatStringId(IDS_HORIZON_MASK_KEPT, name.c_str(), kFileName));
        } else if (child.type() == pugi::node_element) {
            // ReadXml has filled name if NAME is present, so this warning can cite it; an element
            // without NAME is reported by its element name instead. Other nodes, such as text,
            // pass silently.
            if (std::string_view(child.name()) == "HorizonMask" && child.attribute("NAME"))
                ReportWarning(FormatStringId(IDS_HORIZON_MASK_NO_ENTRY, name.c_str(), kFileName));
            else
                ReportWarning(FormatStringId(IDS_HORIZON_MASK_NOT_A_MASK, child.name(), kFileName));
        }
        if (repeated)
            ReportWarning(FormatStringId(IDS_HORIZON_MASK_REPEATED, name.c_str(), kFileName));
    }
}

void HorizonMasks::MergeFromDocument(const pugi::xml_node& element)
{
    bool anyChild = false;
    // Within one document the first usable mask of a name wins, since adding it makes Contains
    // true for the next one; LoadFromDocument lets the last one win.
    for (const pugi::xml_node& child : element.children()) {
        anyChild = true;
        CSharedPtr<HorizonMask> mask(new HorizonMask(&registry_));
        std::string name;
        // The user's own mask of a name wins over the document's, a kept one
        // too.
        if (mask->ReadXml(child, name) && !Contains(name) && !IsKept(name))
            AddOrReplace(name, mask.Get());
    }
    if (anyChild)
        PostHorizonMasksLoaded();
}

void HorizonMasks::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("HorizonMasks");
    // Each mask takes its own lock_ while this one is held, so the order is collection first, then
    // mask; code holding a mask's lock_ must not call into the collection.
    std::lock_guard guard(mutex_);
    WriteInNameOrder(element, map_, kept_);
}

bool HorizonMasks::Save() const
{
    pugi::xml_document document;
    WriteXml(document);
    return SaveXmlFile(document, UserDataWritePath(kFileName));
}

void HorizonMasks::WriteDocumentXml(pugi::xml_node parent, const MaskMap& viewMasks) const
{
    pugi::xml_node element = parent.append_child("HorizonMasks");
    // emplace leaves an existing name untouched, so an observer's mask goes before a view's mask
    // of the same name.
    MaskMap needed;
    std::set<std::string> unresolved; // used observers' mask names without a mask
    registry_.Database().ForEach([&](uint32_t, Observer& observer) {
        if (observer.GetUserCount() < 2)
            return;
        if (CSharedPtr<HorizonMask> mask = observer.GetHorizonMask())
            needed.emplace(observer.GetHorizonMaskName(), mask);
        else if (const std::string name = observer.GetHorizonMaskName(); !name.empty())
            unresolved.insert(name);
    });
    for (const auto& [name, mask] : viewMasks) {
        if (mask)
            needed.emplace(name, mask);
    }
    // A kept mask travels with the document as it was read, so opening the
    // document elsewhere loses nothing either.
    KeptMap kept;
    {
        // Taken only after the walk over the observers has ended, because the database must not be
        // called with this lock held.
        std::lock_guard guard(mutex_);
        for (const std::string& name : unresolved) {
            const auto it = kept_.find(name);
            // A view may have supplied a mask for a name that no observer could resolve; the kept
            // element then stays out. The copied pointer keeps the element alive once the lock is
            // gone.
            if (it != kept_.end() && !needed.count(name))
                kept.insert(*it);
        }
    }
    WriteInNameOrder(element, needed, kept);
}

void HorizonMasks::RemoveAll()
{
    MaskMap removed;
    {
        std::lock_guard guard(mutex_);
        // The swap empties the map before any mask is released, so a destructor that calls
        // Contains sees no names and never meets a half-cleared map.
        removed.swap(map_);
        kept_.clear();
    }
    removed.clear();
}
