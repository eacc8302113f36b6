#include "app/application/SatelliteFilesSaver.h"

#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"

namespace {

// The root elements SatelliteGroupMap::WriteXml and SatelliteCatalog::WriteXml
// write.
constexpr const char* kGroupsRoot = "SatelliteGroups";
constexpr const char* kSatellitesRoot = "Satellites";

void ReportSaveFailure(const std::string& path, const std::string& reason)
{
    ReportError(FormatStringId(IDS_STORE_SAVE_FAILED, path.c_str(), reason.c_str()));
}

} // namespace

SatelliteFilesSaver::SatelliteFilesSaver(SatelliteCatalog& catalog, const SatelliteGroupMap& groups)
    : catalog_(catalog), groups_(groups)
{
}

SatelliteFilesSaver::~SatelliteFilesSaver()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_ && !writing_; });
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void SatelliteFilesSaver::Save()
{
    Copy copy;
    groups_.ForEach([&copy](const std::string& name, SatelliteGroup* group) { copy.groups.emplace_back(name, group); });
    copy.numbers.reserve(catalog_.GetCount());
    catalog_.ForEach([&copy](uint32_t number, Satellite* satellite) {
        if (!satellite->IsDeleted())
            copy.numbers.push_back(number);
    });
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(copy);
        if (!worker_.joinable())
            worker_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void SatelliteFilesSaver::Wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ && !writing_; });
}

void SatelliteFilesSaver::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ || stopping_; });
        if (!waiting_)
            return;
        // The copy goes (its group references too) before the wait ends.
        {
            const Copy copy = std::move(*waiting_);
            waiting_.reset();
            writing_ = true;
            lock.unlock();
            Write(copy);
        }
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

void SatelliteFilesSaver::Write(const Copy& copy) const
{
    // Both files carry the stamp of the numbers copied. The catalogue goes
    // first: a program ended between the two leaves the new satellites with
    // the groups of before, whose members are still there, and the loader
    // sees the stamps differ.
    const std::string stamp = CatalogStamp(copy.numbers);
    {
        pugi::xml_document document;
        pugi::xml_node root = document.append_child(kSatellitesRoot);
        // A catalogue a damaged file left incomplete vouches for no pair.
        if (!catalog_.IsIncomplete())
            SetAttributeText(root, kCatalogStampAttribute, stamp);
        // A satellite stays alive while the catalogue's lock is held; one
        // deleted since the copy is gone for good.
        std::recursive_mutex& registry = catalog_.GetRegistry()->mutex;
        for (const uint32_t number : copy.numbers) {
            std::lock_guard lock(registry);
            Satellite* satellite = nullptr;
            if (catalog_.Lookup(number, satellite) && satellite && !satellite->IsDeleted())
                satellite->WriteXml(root);
        }
        const std::string path = UserDataWritePath(SatelliteCatalog::kFileName);
        std::string reason;
        if (!SaveXmlFile(document, path, &reason))
            ReportSaveFailure(path, reason);
    }
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kGroupsRoot);
    const std::string groupsStamp = groups_.StampFor(catalog_, stamp);
    if (!groupsStamp.empty())
        SetAttributeText(root, kCatalogStampAttribute, groupsStamp);
    for (const auto& [name, group] : copy.groups)
        group->WriteXml(root, name);
    const std::string path = UserDataWritePath(SatelliteGroupMap::kFileName);
    std::string reason;
    if (!SaveXmlFile(document, path, &reason))
        ReportSaveFailure(path, reason);
}
