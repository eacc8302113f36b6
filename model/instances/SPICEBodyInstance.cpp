/*
 * Ties a drawing style to a body and keeps such instances in a group by body key. An instance owns
 * one reference on its body: TakeBody takes it, and GiveBack returns it once, either from the
 * destructor or from GetBody when the body turns out to be deleted. That lookup also removes the
 * instance from its group, so deleted bodies leave a view as it asks for them. New instances take
 * their style from a template, an XML element or the shared default, which has its own mutex;
 * bodyLock_ guards the body pointer.
 */
#include "model/instances/SPICEBodyInstance.h"

#include "model/instances/ClipboardFormats.h"
#include "model/instances/InstanceRecords.h"
#include "model/core/Numbers.h"
#include "model/core/ObjectId.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Xml.h"

#include <strings.h>

namespace {

std::mutex g_defaultMutex;
CSharedPtr<SPICEBodyInstance> g_defaultInstance;

// The key in an element name "xx<key>": any two leading characters, then
// decimal digits only; 0 unless it lies in 1..0x3FFFFF.
uint32_t KeyFromElementName(const char* name)
{
    return NumberAfterTwoCharacters(name, kMaxClipboardId);
}

} // namespace

// --- SPICEBodyInstance ---------------------------------------------------------

SPICEBodyInstance::SPICEBodyInstance(SPICEBodyCatalog* catalog, SPICEBody* body,
                                     TrackableObjectInstance* templateInstance)
    : catalog_(catalog)
{
    TakeBody(body);
    if (templateInstance) {
        CopyAttributesFrom(*templateInstance);
    } else {
        const CSharedPtr<SPICEBodyInstance> defaults = GetDefaultInstance();
        CopyAttributesFrom(*defaults);
    }
}

SPICEBodyInstance::SPICEBodyInstance(SPICEBodyCatalog* catalog, const pugi::xml_node& element, SPICEBody* body)
    : catalog_(catalog)
{
    // The order matters: the defaults go in first and LoadXml then overwrites what the element
    // holds. Set after it, they would replace the loaded style.
    const CSharedPtr<SPICEBodyInstance> defaults = GetDefaultInstance();
    Attributes attributes = defaults->GetAttributes();
    // Flags are written only when set, so a missing one means cleared.
    attributes.display = false;
    attributes.displayLabel = false;
    attributes.opaque = false;
    SetAttributes(attributes);
    LoadXml(element);
    TakeBody(body);
}

// After GetBody has given a deleted body back, body_ is null here and the reference is not
// returned a second time.
SPICEBodyInstance::~SPICEBodyInstance()
{
    SPICEBody* body = body_;
    body_ = nullptr;
    if (body)
        GiveBack(body);
}

void SPICEBodyInstance::SetDefaultInstance(const CSharedPtr<SPICEBodyInstance>& instance)
{
    std::lock_guard guard(g_defaultMutex);
    g_defaultInstance = instance;
}

// While no default is set, each call makes a new instance, so changes to the result are not seen
// by the next caller. The counted pointer keeps a default alive for its caller when
// SetDefaultInstance replaces it meanwhile.
CSharedPtr<SPICEBodyInstance> SPICEBodyInstance::GetDefaultInstance()
{
    {
        std::lock_guard guard(g_defaultMutex);
        if (g_defaultInstance)
            return g_defaultInstance;
    }
    return CSharedPtr<SPICEBodyInstance>(new SPICEBodyInstance());
}

void SPICEBodyInstance::TakeBody(SPICEBody* body)
{
    // The reference is taken before the pointer becomes visible to other threads. A body held
    // earlier would be overwritten without being given back, so call this only on an instance that
    // has none.
    if (body)
        body->AddRef();
    std::lock_guard guard(bodyLock_);
    body_ = body;
}

void SPICEBodyInstance::GiveBack(SPICEBody* body) const
{
    // The catalogue guards its own reference; a body it does not list (or
    // lists no more) is simply released.
    if (catalog_ && catalog_->Lookup(body->GetId()) == body)
        catalog_->ReleaseBody(body->GetId());
    else
        body->Release();
}

void SPICEBodyInstance::SaveXml(pugi::xml_node& element) const
{
    WriteXml(element);
}

void SPICEBodyInstance::LoadXml(const pugi::xml_node& element)
{
    ReadXml(element);
}

// Returns the body without adding a reference for the caller. Finding it deleted detaches it, and
// only that call sets removed to true; later calls return null with removed false, just as for an
// instance that never had a body.
SPICEBody* SPICEBodyInstance::GetBody(SPICEBodyInstanceGroup* group, bool* removed)
{
    if (removed)
        *removed = false;
    SPICEBody* body = nullptr;
    {
        std::lock_guard guard(bodyLock_);
        if (!body_ || !body_->IsDeleted())
            return body_;
        // Taken out under the lock, so only one caller gives it back.
        body = body_;
        body_ = nullptr;
    }
    // The group may hold the last reference on this instance.
    CSharedPtr<SPICEBodyInstance> self(this);
    // Runs outside bodyLock_ and before GiveBack, which may release the last reference on the body
    // whose id is read here.
    if (group)
        group->RemoveBody(body->GetId());
    GiveBack(body);
    if (removed)
        *removed = true;
    return nullptr;
}

// Unlike GetBody, it leaves a deleted body attached and the group unchanged, so WriteXml can call
// it while it walks the group.
SPICEBody* SPICEBodyInstance::PeekBody() const
{
    std::lock_guard guard(bodyLock_);
    return body_ && !body_->IsDeleted() ? body_ : nullptr;
}

uint32_t SPICEBodyInstance::GetBodyKey() const
{
    std::lock_guard guard(bodyLock_);
    // A deleted body still reports its key until GetBody detaches it.
    return body_ ? body_->GetId() : 0;
}

// --- SPICEBodyInstanceGroup ------------------------------------------------------

SPICEBodyInstanceGroup::SPICEBodyInstanceGroup(SPICEBodyCatalog* catalog) : catalog_(catalog) {}

bool SPICEBodyInstanceGroup::AddBodyWithStyle(uint32_t key, SPICEBody* body, TrackableObjectInstance* templateInstance)
{
    // An instance without a body would stay in the group, because GetBody removes only those whose
    // body is deleted.
    if (!body)
        return false;
    return InsertNew(key, [&] { return new SPICEBodyInstance(catalog_, body, templateInstance); });
}

bool SPICEBodyInstanceGroup::AddBody(uint32_t key, SPICEBody* body)
{
    return AddBodyWithStyle(key, body, nullptr);
}

bool SPICEBodyInstanceGroup::RemoveBody(uint32_t key)
{
    return Remove(key);
}

CSharedPtr<SPICEBodyInstance> SPICEBodyInstanceGroup::Lookup(ObjectId objectId) const
{
    return LookupId(objectId, IsSPICEBodyId);
}

// Adds to what the group already holds and clears nothing. False means only that the element has
// another name; children that cannot be used are skipped, and a missing Name keeps the present
// one.
bool SPICEBodyInstanceGroup::ReadXml(const pugi::xml_node& element)
{
    if (strcasecmp(element.name(), "SPICEBodyGroup") != 0)
        return false;
    std::string name;
    if (GetAttributeText(element, "Name", name))
        SetName(name);
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // "ID399" gives key 399, while "ID39x" gives 0 and is skipped. Without a catalogue no
        // child finds a body, so none is added.
        const uint32_t key = KeyFromElementName(child.name());
        SPICEBody* body = key != 0 && catalog_ ? catalog_->Lookup(key) : nullptr;
        if (!body || body->IsDeleted())
            continue;
        // The first element of a key wins.
        InsertNew(key, [&] { return new SPICEBodyInstance(catalog_, child, body); });
    }
    return true;
}

void SPICEBodyInstanceGroup::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("SPICEBodyGroup");
    SetAttributeText(element, "Name", GetName());
    ForEach([&](uint32_t key, SPICEBodyInstance& instance) {
        // A deleted body is left out; the instance itself leaves the group at
        // the view's next lookup, which also gives the body back.
        if (!instance.PeekBody())
            return;
        pugi::xml_node child = element.append_child(MakeNumberedName("ID", key).c_str());
        instance.SaveXml(child);
    });
}

bool SPICEBodyInstanceGroup::BuildDragData(std::vector<uint8_t>& out) const
{
    // Deleted bodies are not filtered out as in WriteXml, so their records are written as well.
    return BuildKeyedInstanceRecords<SPICEBodyInstance>(*this, out);
}

bool SPICEBodyInstanceGroup::PutOnDataSource(ClipboardData& data) const
{
    return PutKeyedInstanceRecords<SPICEBodyInstance>(*this, data, ClipboardFormat::SpiceBodyInstance);
}

std::vector<std::pair<uint32_t, CSharedPtr<SPICEBodyInstance>>> SPICEBodyInstanceGroup::ParseDragData(std::span<const uint8_t> data)
{
    // The instances returned carry a style but were never given a body; the receiver has to find
    // it by the key.
    return ParseKeyedInstanceRecords<SPICEBodyInstance>(data);
}
