/*
 * Pairs a reference on an observer with a display style, and keeps collections of such pairs by
 * identifier. The style travels as XML attributes, as a packed byte record for dragging and as
 * profile integers, each with a reader that matches its writer. A deleted observer is let go when
 * GetObserver meets it: the instance leaves the given group and its reference goes back. Reading a
 * group needs the document's observers to be merged already and the identifier remap to be still
 * filled. An instance's lock guards its pointer and style, and is released before calls that may
 * end the observer.
 */
#include "model/observers/ObserverInstance.h"

#include "model/core/ObjectId.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/ProfileStore.h"
#include "model/core/Xml.h"

#include <strings.h>

namespace {

// Writes the lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// GetUInt32 reads the same order.
void PutUInt32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The caller must make sure that four bytes remain from offset on; indexing the span is not relied
// on to check it.
uint32_t GetUInt32(std::span<const uint8_t> data, size_t offset)
{
    uint32_t value = 0;
    // Each byte is widened before the shift, since a byte of 0x80 moved up by 24 as a plain int
    // would reach the sign bit.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return value;
}

} // namespace

// --- ObserverInstance --------------------------------------------------------

ObserverInstance::ObserverInstance(ObserverRegistry* registry) : registry_(registry) {}

// The style starts as a copy of the default instance's and is replaced as a whole when a template
// is given.
ObserverInstance::ObserverInstance(ObserverRegistry& registry, Observer* observer,
                                   const ObserverInstance* templateInstance)
    : registry_(&registry), style_(registry.DefaultInstance().GetStyle())
{
    TakeObserver(observer);
    if (templateInstance)
        style_ = templateInstance->GetStyle();
}

ObserverInstance::ObserverInstance(ObserverRegistry& registry, const pugi::xml_node& element, Observer* observer)
    : registry_(&registry), style_(registry.DefaultInstance().GetStyle())
{
    // Flags are written only when set, so a missing one means cleared.
    style_.display = false;
    style_.displayLabel = false;
    style_.opaque = false;
    ReadXml(element);
    TakeObserver(observer);
}

// With a registry the reference goes back through the database, so that an observer nobody else
// holds or lists can leave the table too. After GetObserver has let a deleted observer go, the
// pointer is null and nothing is released twice.
ObserverInstance::~ObserverInstance()
{
    Observer* observer = observer_;
    observer_ = nullptr;
    if (!observer)
        return;
    if (registry_)
        registry_->Database().ReleaseObserver(observer);
    else
        observer->Release();
}

// Releases nothing that was held before, so it suits only an instance without an observer, as in
// the constructors.
void ObserverInstance::TakeObserver(Observer* observer)
{
    if (observer)
        observer->AddRef();
    std::lock_guard guard(mutex_);
    observer_ = observer;
}

ObserverInstance::Style ObserverInstance::GetStyle() const
{
    std::lock_guard guard(mutex_);
    return style_;
}

void ObserverInstance::SetStyle(const Style& style)
{
    std::lock_guard guard(mutex_);
    style_ = style;
}

// The style passes through a temporary, so the two instances' locks are never held together and
// two instances copying from each other cannot deadlock.
void ObserverInstance::CopyStyleFrom(const ObserverInstance& instance)
{
    if (&instance != this)
        SetStyle(instance.GetStyle());
}

// Hands out the observer, or lets it go once it is marked deleted. Only the call that lets it go
// sets removed to true; a later one finds the pointer empty and returns null with removed false.
// The pointer returned carries no reference for the caller.
Observer* ObserverInstance::GetObserver(ObserverInstanceGroup* group, bool* removed)
{
    if (removed)
        *removed = false;
    Observer* observer = nullptr;
    {
        std::lock_guard guard(mutex_);
        if (!observer_ || !observer_->IsDeleted())
            return observer_;
        // Taken out under the lock, so only one caller gives it back.
        observer = observer_;
        observer_ = nullptr;
    }
    // The group may hold the last reference on this instance.
    CSharedPtr<ObserverInstance> self(this);
    // The identifier is read while this instance's reference still keeps the observer alive, so
    // the release must come afterwards.
    if (group)
        group->RemoveObserver(observer->GetId());
    if (registry_)
        registry_->Database().ReleaseObserver(observer);
    else
        observer->Release();
    if (removed)
        *removed = true;
    return nullptr;
}

// Changes nothing, unlike GetObserver, so it can be used while a group is being walked, as
// WriteXml does.
Observer* ObserverInstance::PeekObserver() const
{
    std::lock_guard guard(mutex_);
    return observer_ && !observer_->IsDeleted() ? observer_ : nullptr;
}

// Still answers for an observer marked deleted until GetObserver takes it out; 0 means that there
// is none.
uint32_t ObserverInstance::GetObserverId() const
{
    std::lock_guard guard(mutex_);
    return observer_ ? observer_->GetId() : 0;
}

void ObserverInstance::ReadXml(const pugi::xml_node& element)
{
    std::lock_guard guard(mutex_);
    // A flag is set when its attribute exists, whatever the text: DISPLAY with the value 0 still
    // turns it on. WriteXml therefore leaves cleared flags out.
    style_.display = static_cast<bool>(element.attribute("DISPLAY"));
    style_.displayLabel = static_cast<bool>(element.attribute("DISPLAYLABEL"));
    style_.opaque = static_cast<bool>(element.attribute("OPAQUE"));
    GetAttributeColor(element, "COLOR", style_.color);
    GetAttributeInt32(element, "SHAPE", style_.shape);
    GetAttributeColor(element, "COLORBACKGROUND", style_.colorBackground);
}

void ObserverInstance::WriteXml(pugi::xml_node element) const
{
    const Style style = GetStyle();
    if (style.display)
        SetAttributeText(element, "DISPLAY", "1");
    if (style.displayLabel)
        SetAttributeText(element, "DISPLAYLABEL", "1");
    // Colours go out as signed numbers with the same bits: 0xFF000000 is passed as -16777216.
    SetAttributeInt(element, "COLOR", static_cast<int32_t>(style.color));
    SetAttributeInt(element, "SHAPE", style.shape);
    SetAttributeInt(element, "COLORBACKGROUND", static_cast<int32_t>(style.colorBackground));
    if (style.opaque)
        SetAttributeText(element, "OPAQUE", "1");
}

bool ObserverInstance::ReadFromStream(std::span<const uint8_t> data, size_t& offset)
{
    // The first test keeps the subtraction from wrapping round when offset lies past the end. On
    // false neither the style nor offset has changed.
    if (offset > data.size() || data.size() - offset < kStreamRecordSize)
        return false;
    Style style;
    // The fields are packed in WriteToStream's order: colour at 0, shape at 4, flags at 8 and 9,
    // background at 10, the last flag at 14.
    style.color = GetUInt32(data, offset);
    style.shape = static_cast<int32_t>(GetUInt32(data, offset + 4));
    style.display = data[offset + 8] != 0;
    style.displayLabel = data[offset + 9] != 0;
    style.colorBackground = GetUInt32(data, offset + 10);
    style.opaque = data[offset + 14] != 0;
    SetStyle(style);
    offset += kStreamRecordSize;
    return true;
}

// Appends 15 bytes without the identifier, which BuildDragData puts in front. A change of order or
// size must be made in ReadFromStream as well.
bool ObserverInstance::WriteToStream(std::vector<uint8_t>& out) const
{
    const Style style = GetStyle();
    PutUInt32(out, style.color);
    PutUInt32(out, static_cast<uint32_t>(style.shape));
    out.push_back(style.display ? 1 : 0);
    out.push_back(style.displayLabel ? 1 : 0);
    PutUInt32(out, style.colorBackground);
    out.push_back(style.opaque ? 1 : 0);
    return true;
}

// The fallbacks are kProfileDefaults, not the registry's default instance. The label flag's key is
// LABEL here but DISPLAYLABEL in XML.
void ObserverInstance::ReadProfile(const ProfileStore& profile, const std::string& section)
{
    Style style;
    style.color = static_cast<uint32_t>(profile.GetInt(section, "COLOR", static_cast<int>(kProfileDefaults.color)));
    style.shape = profile.GetInt(section, "SHAPE", kProfileDefaults.shape);
    style.display = profile.GetInt(section, "DISPLAY", kProfileDefaults.display) != 0;
    style.displayLabel = profile.GetInt(section, "LABEL", kProfileDefaults.displayLabel) != 0;
    style.colorBackground = static_cast<uint32_t>(
        profile.GetInt(section, "COLORBACKGROUND", static_cast<int>(kProfileDefaults.colorBackground)));
    style.opaque = profile.GetInt(section, "OPAQUE", kProfileDefaults.opaque) != 0;
    SetStyle(style);
}

void ObserverInstance::WriteProfile(ProfileStore& profile, const std::string& section) const
{
    const Style style = GetStyle();
    profile.WriteInt(section, "COLOR", static_cast<int>(style.color));
    profile.WriteInt(section, "SHAPE", style.shape);
    profile.WriteInt(section, "DISPLAY", style.display ? 1 : 0);
    profile.WriteInt(section, "LABEL", style.displayLabel ? 1 : 0);
    profile.WriteInt(section, "COLORBACKGROUND", static_cast<int>(style.colorBackground));
    profile.WriteInt(section, "OPAQUE", style.opaque ? 1 : 0);
}

// --- ObserverInstanceGroup ---------------------------------------------------

ObserverInstanceGroup::ObserverInstanceGroup(ObserverRegistry& registry) : registry_(registry)
{
    // The handler refers to the registry without owning it, so the registry must outlive every
    // call of the handler.
    SetModifiedHandler([&registry] { registry.SetModified(); });
}

bool ObserverInstanceGroup::AddObserver(uint32_t id, Observer* observer, const ObserverInstance* templateInstance)
{
    if (!observer)
        return false;
    return InsertNew(id, [&] { return new ObserverInstance(registry_, observer, templateInstance); });
}

bool ObserverInstanceGroup::RemoveObserver(uint32_t id)
{
    // The instance is released outside the group's lock: it gives its
    // observer back through the database.
    return Remove(id);
}

bool ObserverInstanceGroup::Lookup(CSharedPtr<ObserverInstance>& instance, uint32_t objectId) const
{
    // The search fills a local pointer, so the caller's instance is replaced only on success.
    CSharedPtr<ObserverInstance> found = LookupId(objectId, IsObserverId);
    if (!found)
        return false;
    instance = std::move(found);
    return true;
}

bool ObserverInstanceGroup::ReadXml(const pugi::xml_node& element)
{
    if (strcasecmp(element.name(), "ObserverGroup") != 0)
        return false;
    std::string name;
    if (GetAttributeText(element, "Name", name))
        SetName(name);
    for (const pugi::xml_node& child : element.children()) {
        uint32_t id = ObserverIdFromElementName(child.name());
        if (id == 0)
            continue;
        // Observers renumbered during the merge are listed here under their old numbers: with 7
        // remapped to 12, the element ID7 means observer 12.
        id = registry_.IdRemap().Translate(id);
        // This reference keeps the observer alive until the new instance has taken its own; it
        // ends with the loop pass.
        CSharedPtr<Observer> observer = registry_.Database().LookupRef(id);
        if (!observer)
            continue;
        // The first element of an identifier wins.
        InsertNew(id, [&] { return new ObserverInstance(registry_, child, observer.Get()); });
    }
    return true;
}

void ObserverInstanceGroup::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("ObserverGroup");
    SetAttributeText(element, "Name", GetName());
    ForEach([&](uint32_t id, ObserverInstance& instance) {
        // A deleted observer is left out; the instance itself leaves the
        // group at the view's next lookup, which also gives the observer back.
        if (!instance.PeekObserver())
            return;
        pugi::xml_node child = element.append_child(MakeNumberedName("ID", id).c_str());
        instance.WriteXml(child);
    });
}

// Each member adds 4 bytes of identifier and 15 of style, so two members give 38 bytes. For an
// empty group the result is false and out keeps its content.
bool ObserverInstanceGroup::BuildDragData(std::vector<uint8_t>& out) const
{
    std::vector<uint8_t> data;
    ForEach([&](uint32_t id, ObserverInstance& instance) {
        PutUInt32(data, id);
        instance.WriteToStream(data);
    });
    if (data.empty())
        return false;
    out = std::move(data);
    return true;
}

// Reads what BuildDragData wrote, but takes the bytes as possibly cut short: a record that does
// not fit ends the loop, and the records before it are kept.
std::vector<std::pair<uint32_t, ObserverInstance::Style>> ObserverInstanceGroup::ParseDragData(
    std::span<const uint8_t> data)
{
    std::vector<std::pair<uint32_t, ObserverInstance::Style>> records;
    size_t offset = 0;
    // The subtraction cannot wrap, because offset moves only past bytes already found to be there.
    while (data.size() - offset >= 4) {
        const uint32_t id = GetUInt32(data, offset);
        offset += 4;
        CSharedPtr<ObserverInstance> scratch(new ObserverInstance());
        if (!scratch->ReadFromStream(data, offset))
            break;
        // An identifier out of range drops only its own record; offset already stands at the next
        // one.
        if (id >= 1 && id <= Observer::kMaxReadId)
            records.emplace_back(id, scratch->GetStyle());
    }
    return records;
}
