/*
 * Maps identifiers to observers and holds one reference on each entry, so an observer lives at
 * least as long as it is listed. Loading and merging read each element into a scratch observer,
 * which SetAt then lists or Discard deletes. ReleaseObserver and DropGroupLock decide when the
 * table's own reference goes too, and the observer's destructor then removes the entry through
 * RemoveKey. Methods call one another, and observers call back, with mutex_ already held, so it
 * has to be a recursive mutex. A merge that must renumber an observer records the change in
 * ObserverIdRemap.
 */
#include "model/observers/ObserverDatabase.h"

#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Paths.h"
#include "model/core/Xml.h"

// --- ObserverIdRemap ---------------------------------------------------------

void ObserverIdRemap::SetAt(uint32_t oldId, uint32_t newId)
{
    std::lock_guard guard(mutex_);
    // A later entry for the same old identifier replaces the earlier one.
    map_[oldId] = newId;
}

bool ObserverIdRemap::Lookup(uint32_t oldId, uint32_t& newId) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(oldId);
    if (it == map_.end())
        return false;
    newId = it->second;
    return true;
}

uint32_t ObserverIdRemap::Translate(uint32_t oldId) const
{
    uint32_t newId = oldId;
    // Lookup leaves newId alone when it finds nothing, so an identifier that was not remapped
    // comes back unchanged.
    Lookup(oldId, newId);
    return newId;
}

void ObserverIdRemap::RemoveAll()
{
    std::lock_guard guard(mutex_);
    map_.clear();
}

size_t ObserverIdRemap::GetCount() const
{
    std::lock_guard guard(mutex_);
    return map_.size();
}

// --- ObserverDatabase --------------------------------------------------------

ObserverDatabase::ObserverDatabase(ObserverRegistry& registry) : registry_(registry) {}

ObserverDatabase::~ObserverDatabase() { RemoveAll(); }

bool ObserverDatabase::Lookup(uint32_t id, Observer*& observer) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(id);
    if (it == map_.end())
        return false;
    // No reference is taken. The pointer stays good only while the caller holds the lock or
    // something else keeps the observer alive; LookupRef and LookupHeld cover the other cases.
    observer = it->second;
    return true;
}

CSharedPtr<Observer> ObserverDatabase::LookupRef(uint32_t id) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(id);
    // The pointer object is built before the guard is released, so the table's reference cannot go
    // between finding the observer and taking the new one.
    return it == map_.end() ? CSharedPtr<Observer>() : CSharedPtr<Observer>(it->second);
}

CHeldPtr<Observer> ObserverDatabase::LookupHeld(uint32_t id) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(id);
    return it == map_.end() ? CHeldPtr<Observer>() : CHeldPtr<Observer>(it->second);
}

bool ObserverDatabase::Contains(uint32_t id) const
{
    std::lock_guard guard(mutex_);
    return map_.count(id) != 0;
}

void ObserverDatabase::SetAt(uint32_t id, Observer* observer, CSharedPtr<Observer>* callerReference)
{
    if (!observer)
        return;
    Observer* displaced = nullptr;
    std::string maskName;
    {
        std::lock_guard guard(mutex_);
        observer->AddRef();
        // Read while the table's reference is certainly held: once the lock is
        // gone another thread may end the observer.
        maskName = observer->GetHorizonMaskName();
        if (callerReference)
            *callerReference = observer;
        // For a new identifier this creates a null slot, so displaced stays null and nothing is
        // released.
        Observer*& slot = map_[id];
        if (slot != observer)
            displaced = slot;
        slot = observer;
        // The displaced observer is no longer listed, so giving back the
        // table's reference cannot touch the new entry.
        if (displaced)
            displaced->Release();
    }
    CSharedPtr<HorizonMask> mask;
    // From here on just id and the copied mask name are used, as the observer may already be gone.
    // The mask is called after this method has given up the lock.
    if (!maskName.empty() && registry_.Masks().Lookup(maskName, mask))
        mask->AddUser(id);
}

int ObserverDatabase::ReleaseObserver(uint32_t id)
{
    // The lock spans the search and the release, so the observer found cannot end in between; the
    // overload takes the same lock again.
    std::lock_guard guard(mutex_);
    const auto it = map_.find(id);
    if (it != map_.end())
        ReleaseObserver(it->second);
    return 0;
}

int ObserverDatabase::ReleaseObserver(Observer* observer)
{
    if (!observer)
        return 0;
    std::lock_guard guard(mutex_);
    // Must be asked before the release, after which the observer may not exist to be asked.
    const bool listed = IsListed(observer);
    // 0 when that already ended it (a deleted observer); otherwise the table's
    // reference keeps it alive while the lock is held.
    const int32_t count = observer->Release();
    // This also ends observers that are not marked deleted, unlike Observer::Drop. When one view
    // and the table hold an unlocked observer, the count goes from 2 to 1 above and to 0 here. A
    // group's lock prevents it, and a count of 0 stops the test before the observer is touched.
    if (listed && count == 1 && observer->GetLockCount() == 0)
        observer->Release(); // ends it; its destructor leaves the table
    return 0;
}

bool ObserverDatabase::IsListed(const Observer* observer) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(observer->GetId());
    // The pointer is compared because a scratch or replaced observer can carry the same identifier
    // as the listed one.
    return it != map_.end() && it->second == observer;
}

void ObserverDatabase::DropGroupLock(Observer* observer)
{
    if (!observer)
        return;
    std::lock_guard guard(mutex_);
    if (observer->ReleaseLock())
        return; // nothing else held it
    if (observer->GetLockCount() > 0)
        return; // another group lists it
    // Marked even while views still use it: the test below then fails, and Observer::Drop ends the
    // observer once the last of them lets go.
    observer->MarkDeleted();
    if (IsListed(observer) && observer->GetRefCount() == 1 && observer->GetLockCount() == 0)
        observer->Release(); // ends it; its destructor leaves the table
}

void ObserverDatabase::RemoveKey(uint32_t id, const Observer* observer)
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(id);
    // An entry that has since passed to another observer is kept.
    if (it != map_.end() && it->second == observer)
        map_.erase(it);
}

size_t ObserverDatabase::GetCount() const
{
    std::lock_guard guard(mutex_);
    return map_.size();
}

std::vector<uint32_t> ObserverDatabase::GetIds() const
{
    std::lock_guard guard(mutex_);
    std::vector<uint32_t> ids;
    ids.reserve(map_.size());
    // The identifiers come out in ascending order. They are a snapshot, and an observer may leave
    // the table once the lock is released.
    for (const auto& entry : map_)
        ids.push_back(entry.first);
    return ids;
}

void ObserverDatabase::ForEach(const std::function<void(uint32_t id, Observer& observer)>& visit) const
{
    std::lock_guard guard(mutex_);
    // The lock is held for the whole walk. visit must not make the visited observer leave the
    // table, since erasing the current entry would invalidate the loop's iterator.
    for (const auto& [id, observer] : map_)
        visit(id, *observer);
}

uint32_t ObserverDatabase::FindFreeId() const { return FindFreeId(1); }

uint32_t ObserverDatabase::FindFreeId(uint32_t from) const
{
    std::lock_guard guard(mutex_);
    // 0 stands for no identifier, so the search starts at 1 at the lowest.
    uint32_t candidate = std::max<uint32_t>(from, 1);
    while (candidate <= Observer::kMaxCreatedId && (map_.count(candidate) || reserved_.count(candidate)))
        ++candidate;
    // With 1 and 2 listed and 3 reserved, a search from 1 gives 4; 0 means the range is used up.
    // Nothing is claimed for the caller: the identifier stays free until SetAt stores an observer
    // under it.
    return candidate <= Observer::kMaxCreatedId ? candidate : 0;
}

bool ObserverDatabase::IsIncomplete() const
{
    std::lock_guard guard(mutex_);
    return incomplete_;
}

void ObserverDatabase::ReserveId(uint32_t id)
{
    std::lock_guard guard(mutex_);
    reserved_.insert(id);
}

bool ObserverDatabase::IsReserved(uint32_t id) const
{
    std::lock_guard guard(mutex_);
    return reserved_.count(id) != 0;
}

void ObserverDatabase::Load()
{
    pugi::xml_document document;
    const XmlStoreState state = LoadXmlStore(UserDataReadPath(kFileName), document, UserDataWritePath(kFileName));
    if (state == XmlStoreState::Damaged) {
        // Only a damaged file sets the flag; the other states that are not Loaded simply add
        // nothing.
        std::lock_guard guard(mutex_);
        incomplete_ = true;
    }
    if (state != XmlStoreState::Loaded)
        return;
    LoadFromDocument(document);
}

void ObserverDatabase::LoadFromDocument(const pugi::xml_document& document)
{
    const pugi::xml_node root = DocumentElement(document);
    for (const pugi::xml_node& child : root.children()) {
        // Called once per element without the database's lock, so windows can repaint during a
        // long load.
        registry_.PumpPaintMessages();
        auto* observer = new Observer(&registry_);
        // A rejected element is dropped and the load goes on. If two elements carry the same
        // identifier, SetAt lets the later one displace the earlier.
        if (observer->ReadXml(child))
            SetAt(observer->GetId(), observer);
        else
            observer->Discard();
    }
}

void ObserverDatabase::MergeFromDocument(const pugi::xml_node& element)
{
    // The merge only adds identifiers, so the first free one never moves
    // back: each clash searches on from the last one given, and the merge
    // stays linear however many observers clash.
    uint32_t firstFree = 1;
    for (const pugi::xml_node& child : element.children()) {
        auto* observer = new Observer(&registry_);
        if (!observer->ReadXml(child)) {
            observer->Discard();
            continue;
        }
        const uint32_t id = observer->GetId();
        // A unique_lock, because each branch has to give up the lock early.
        std::unique_lock guard(mutex_);
        const auto it = map_.find(id);
        // A reserved identifier belongs to an observer of the damaged file.
        if (it == map_.end() && !reserved_.count(id)) {
            // SetAt calls the mask after releasing its own lock; with the merge still holding the
            // recursive mutex, that call would run under it.
            guard.unlock();
            SetAt(id, observer);
            continue;
        }
        // Only name and position are compared. If the document's observer names another mask, the
        // existing observer keeps its own.
        if (it != map_.end() && it->second->IsSameAs(*observer)) {
            // The document's references to id mean the observer we have.
            guard.unlock();
            observer->Discard();
            continue;
        }
        // Suppose the document's 5 clashes and 1 to 7 are taken: the observer becomes 8, the remap
        // turns 5 into 8, and the next clash searches from 9.
        const uint32_t freeId = FindFreeId(firstFree);
        // With no identifier left the observer is skipped and no remap entry is made.
        if (freeId == 0) {
            guard.unlock();
            observer->Discard();
            continue;
        }
        firstFree = freeId + 1;
        // Set before SetAt, because IsListed and the destructor look for the entry under the
        // observer's own identifier.
        observer->SetId(freeId);
        guard.unlock();
        registry_.IdRemap().SetAt(id, freeId);
        SetAt(freeId, observer);
    }
}

void ObserverDatabase::WriteObservers(pugi::xml_node parent, bool documentOnly) const
{
    pugi::xml_node element = parent.append_child("Observers");
    ForEach([&](uint32_t, Observer& observer) {
        // The table's reference counts as one user, so more than 1 means someone else uses the
        // observer. A deleted observer still shown in a view is therefore written to a document
        // but not by WriteXml.
        const bool write =
            documentOnly ? observer.GetUserCount() > 1 || observer.GetLockCount() > 0 : !observer.IsDeleted();
        if (write)
            observer.WriteXml(element);
    });
}

void ObserverDatabase::WriteXml(pugi::xml_node parent) const { WriteObservers(parent, false); }

void ObserverDatabase::WriteDocumentXml(pugi::xml_node parent) const { WriteObservers(parent, true); }

bool ObserverDatabase::Save() const
{
    pugi::xml_document document;
    // The whole document is built in memory first; the walk's lock is released before the file is
    // written.
    WriteXml(document);
    return SaveXmlFile(document, UserDataWritePath(kFileName));
}

void ObserverDatabase::RemoveAll()
{
    std::lock_guard guard(mutex_);
    std::map<uint32_t, Observer*> listed;
    // Emptied before any release, since a destructor would otherwise erase entries from the map
    // being walked. The observers now count as unlisted, so Observer::Drop does not give up a
    // second reference that belongs to someone else, and one still in use lives on outside the
    // table.
    listed.swap(map_);
    for (const auto& entry : listed)
        entry.second->Release();
}
