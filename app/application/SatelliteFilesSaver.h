#pragma once
// The satellite groups and the catalogue written after new element sets,
// off the user-interface thread. Each save copies what it writes on the
// calling thread (the groups by name, the catalogue's numbers: a few
// milliseconds at 30,000 satellites) and a worker thread of its own writes
// SatGPValues.xml and then SatGroups.xml, each through SaveXmlFile's atomic
// replace, both stamped with the numbers copied (kCatalogStampAttribute), so
// that a program ended between the two is seen at the next start. A file
// that cannot be written is reported as an error naming it and the reason.
// The worker takes the catalogue's lock for one satellite at a time, so a
// write never holds up a thread that looks satellites up.
//
// Saves are written in the order asked for. One asked for while another is
// being written follows it; one still waiting when a newer one is asked for
// gives way to it (the newer copy holds everything the older would write).
//
// Save on the user-interface thread; Wait from any thread but the worker.

#include "model/core/SmartPtr.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class SatelliteCatalog;
class SatelliteGroup;
class SatelliteGroupMap;

class SatelliteFilesSaver {
public:
    SatelliteFilesSaver(SatelliteCatalog& catalog, const SatelliteGroupMap& groups);
    // Waits for the saves asked for, then ends the worker.
    ~SatelliteFilesSaver();
    SatelliteFilesSaver(const SatelliteFilesSaver&) = delete;
    SatelliteFilesSaver& operator=(const SatelliteFilesSaver&) = delete;

    // Copies the groups and the catalogue's numbers and hands them to the
    // worker.
    void Save();
    // Returns once every save asked for is written (or failed).
    void Wait();

private:
    struct Copy {
        std::vector<std::pair<std::string, CSharedPtr<SatelliteGroup>>> groups;
        std::vector<uint32_t> numbers;
    };
    void Run();
    void Write(const Copy& copy) const;

    SatelliteCatalog& catalog_;
    const SatelliteGroupMap& groups_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Copy> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
