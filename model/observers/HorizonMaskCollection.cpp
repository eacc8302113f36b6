#include "model/observers/HorizonMaskCollection.h"

#include "model/core/Notifications.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Paths.h"
#include "model/core/Xml.h"

HorizonMasks::HorizonMasks(ObserverRegistry& registry) : registry_(registry) {}

HorizonMasks::~HorizonMasks() { RemoveAll(); }

bool HorizonMasks::Lookup(const std::string& name, CSharedPtr<HorizonMask>& mask) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(name);
    if (it == map_.end())
        return false;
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
        CSharedPtr<HorizonMask>& slot = map_[name];
        previous = slot;
        slot = mask;
    }
    // Outside the lock: the database is taken after the collection elsewhere,
    // and the replaced mask may end here.
    if (mask) {
        registry_.Database().ForEach([&](uint32_t id, Observer& observer) {
            if (observer.GetHorizonMaskName() == name)
                mask->AddUser(id);
        });
    }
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
    removed.Reset();
}

size_t HorizonMasks::GetCount() const
{
    std::lock_guard guard(mutex_);
    return map_.size();
}

void HorizonMasks::BeginIteration(Position& position) const
{
    mutex_.lock();
    position = map_.begin();
}

bool HorizonMasks::GetNextAssoc(Position& position, std::string& name, CSharedPtr<HorizonMask>& mask) const
{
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
    for (const pugi::xml_node& child : root.children()) {
        registry_.PumpPaintMessages();
        CSharedPtr<HorizonMask> mask(new HorizonMask(&registry_));
        std::string name;
        if (mask->ReadXml(child, name))
            AddOrReplace(name, mask.Get());
    }
}

void HorizonMasks::MergeFromDocument(const pugi::xml_node& element)
{
    bool anyChild = false;
    for (const pugi::xml_node& child : element.children()) {
        anyChild = true;
        CSharedPtr<HorizonMask> mask(new HorizonMask(&registry_));
        std::string name;
        // The user's own mask of a name wins over the document's.
        if (mask->ReadXml(child, name) && !Contains(name))
            AddOrReplace(name, mask.Get());
    }
    if (anyChild)
        PostHorizonMasksLoaded();
}

void HorizonMasks::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("HorizonMasks");
    Position position;
    BeginIteration(position);
    std::string name;
    CSharedPtr<HorizonMask> mask;
    while (GetNextAssoc(position, name, mask)) {
        if (mask)
            mask->WriteXml(element, name);
    }
    EndIteration();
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
    MaskMap needed;
    registry_.Database().ForEach([&](uint32_t, Observer& observer) {
        if (observer.GetRefCount() < 2)
            return;
        if (CSharedPtr<HorizonMask> mask = observer.GetHorizonMask())
            needed.emplace(observer.GetHorizonMaskName(), mask);
    });
    for (const auto& [name, mask] : viewMasks) {
        if (mask)
            needed.emplace(name, mask);
    }
    for (const auto& [name, mask] : needed)
        mask->WriteXml(element, name);
}

void HorizonMasks::RemoveAll()
{
    MaskMap removed;
    {
        std::lock_guard guard(mutex_);
        removed.swap(map_);
    }
    removed.clear();
}
