#pragma once
// The application's horizon masks by name (case-sensitive), kept in
// HrznMasks.xml and merged with the masks a document brings.
//
// Each entry holds one reference on its mask. Observers find their mask here by
// name. Threads: one re-entrant lock over the map; lookups may come from view
// workers. A locked iteration (BeginIteration ... EndIteration) holds the lock
// throughout; the owning thread may look masks up inside it but must not call
// the observer database there.
//
// A mask of HrznMasks.xml with more entries than a mask may hold is not used,
// but its element is kept as read and written back unchanged under its name,
// so the user's file loses nothing that a later version or a hand edit could
// still use. Elements that can never be read (no name, another element name,
// no usable entry), earlier masks of a repeated name and unusable entries are
// left out with a warning that names them.

#include "model/observers/HorizonMask.h"
#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    // observers of the database that name it become its users. A kept element
    // of that name gives way, with a warning.
    void AddOrReplace(const std::string& name, HorizonMask* mask);
    // A missing name is no error.
    void Remove(const std::string& name);
    size_t GetCount() const;
    // The names of the elements kept as read (unused), in name order.
    std::vector<std::string> GetKeptNames() const;
    bool IsKept(const std::string& name) const;

    // Locked iteration in name order: BeginIteration takes the lock, which
    // EndIteration gives back; every iteration must reach EndIteration.
    void BeginIteration(Position& position) const;
    // False at the end.
    bool GetNextAssoc(Position& position, std::string& name, CSharedPtr<HorizonMask>& mask) const;
    void EndIteration() const;

    // Start-up: every "HorizonMask" child of HrznMasks.xml's root (user copy,
    // else the program's Data copy); a later mask of a name replaces an
    // earlier one; unreadable elements are skipped; a missing or unparsable
    // file leaves the collection as it was. Too large masks are kept as read;
    // what is left out is reported.
    void Load();
    void LoadFromDocument(const pugi::xml_document& document);
    // A document's "HorizonMasks" element: masks of new names are added, a
    // name already present (or kept) keeps the user's mask. Announces
    // UWM_HORIZON_MASKS_LOADED when the element has any child.
    void MergeFromDocument(const pugi::xml_node& element);

    // "HorizonMasks" with every mask under its key and every kept element as
    // read, in name order (a mask before a kept element of its name).
    void WriteXml(pugi::xml_node parent) const;
    // Writes HrznMasks.xml into the user data folder; true when written.
    bool Save() const;
    // "HorizonMasks" with the masks a document needs: those of the observers
    // that views use (reference count at least 2), then those of the views
    // centred on an observer with a mask (viewMasks, by name), each once; a
    // used observer's kept mask goes in as read.
    void WriteDocumentXml(pugi::xml_node parent, const MaskMap& viewMasks = {}) const;

    // Releases every mask and kept element (shutdown).
    void RemoveAll();

private:
    // One element copied out of the file it was read from.
    using KeptMap = std::map<std::string, std::shared_ptr<const pugi::xml_document>>;

    // Stores a copy of the element under the name; true when it replaced one.
    bool Keep(const std::string& name, const pugi::xml_node& element);
    // True when a kept element of the name was dropped.
    bool DropKept(const std::string& name);

    ObserverRegistry& registry_;
    mutable std::recursive_mutex mutex_;
    MaskMap map_;
    KeptMap kept_;
};
