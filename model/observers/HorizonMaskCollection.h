#pragma once
// The application's horizon masks by name (case-sensitive), kept in
// HrznMasks.xml and merged with the masks a document brings.
//
// Each entry holds one reference on its mask. Observers find their mask here by
// name. Threads: one re-entrant lock over the map; lookups may come from view
// workers. A locked iteration (BeginIteration ... EndIteration) holds the lock
// throughout; the owning thread may look masks up inside it but must not call
// the observer database there.

#include "model/observers/HorizonMask.h"
#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <map>
#include <mutex>
#include <string>

class ObserverRegistry;

class HorizonMasks {
public:
    static constexpr const char* kFileName = "HrznMasks.xml";
    using MaskMap = std::map<std::string, CSharedPtr<HorizonMask>>;
    using Position = MaskMap::const_iterator;

    explicit HorizonMasks(ObserverRegistry& registry);
    HorizonMasks(const HorizonMasks&) = delete;
    HorizonMasks& operator=(const HorizonMasks&) = delete;
    ~HorizonMasks();

    // True and the mask when the name is present; mask unchanged otherwise.
    bool Lookup(const std::string& name, CSharedPtr<HorizonMask>& mask) const;
    bool Contains(const std::string& name) const;
    // Stores the mask under the name, releasing the one held there before. The
    // observers of the database that name it become its users.
    void AddOrReplace(const std::string& name, HorizonMask* mask);
    // A missing name is no error.
    void Remove(const std::string& name);
    size_t GetCount() const;

    // Locked iteration in name order: BeginIteration takes the lock, which
    // EndIteration gives back; every iteration must reach EndIteration.
    void BeginIteration(Position& position) const;
    // False at the end.
    bool GetNextAssoc(Position& position, std::string& name, CSharedPtr<HorizonMask>& mask) const;
    void EndIteration() const;

    // Start-up: every "HorizonMask" child of HrznMasks.xml's root (user copy,
    // else the program's Data copy); a later mask of a name replaces an
    // earlier one; unreadable elements are skipped; a missing or unparsable
    // file leaves the collection as it was.
    void Load();
    void LoadFromDocument(const pugi::xml_document& document);
    // A document's "HorizonMasks" element: masks of new names are added, a
    // name already present keeps the user's mask. Announces
    // UWM_HORIZON_MASKS_LOADED when the element has any child.
    void MergeFromDocument(const pugi::xml_node& element);

    // "HorizonMasks" with every mask under its key, in name order.
    void WriteXml(pugi::xml_node parent) const;
    // Writes HrznMasks.xml into the user data folder; true when written.
    bool Save() const;
    // "HorizonMasks" with the masks a document needs: those of the observers
    // that views use (reference count at least 2), then those of the views
    // centred on an observer with a mask (viewMasks, by name), each once.
    void WriteDocumentXml(pugi::xml_node parent, const MaskMap& viewMasks = {}) const;

    // Releases every mask (shutdown).
    void RemoveAll();

private:
    ObserverRegistry& registry_;
    mutable std::recursive_mutex mutex_;
    MaskMap map_;
};
