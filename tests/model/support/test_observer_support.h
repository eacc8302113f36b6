#pragma once
// Shared by the observer and horizon-mask tests: a private user data folder and
// program folder per test, fixture access, a notification recorder and a
// probe that tells when an observer is destroyed.

#include "model/core/Notifications.h"
#include "TestPaths.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Paths.h"

#include "data_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace observer_test {

inline std::filesystem::path FixturePath(const std::string& name)
{
    return std::filesystem::path(SKYVANE_TEST_DATA_DIR) / "observers" / name;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh user data folder (SKYVANE_DATA_HOME) and program folder for each
// test, removed afterwards.
class DataFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders_.emplace("observers");
        root_ = folders_->Root();
    }
    void TearDown() override { folders_.reset(); }

    std::filesystem::path UserFile(const std::string& name) const { return root_ / "user" / name; }
    std::filesystem::path ShippedFile(const std::string& name) const { return root_ / "program" / "Data" / name; }
    void InstallUserFixture(const std::string& fixture, const std::string& name)
    {
        WriteFile(UserFile(name), ReadFile(FixturePath(fixture)));
    }

    std::optional<ScopedDataFolders> folders_;
    std::filesystem::path root_;
};

class RecordingSink : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard guard(mutex_);
        posted_.push_back(std::move(notification));
    }
    std::vector<Notification> Take()
    {
        std::lock_guard guard(mutex_);
        return std::exchange(posted_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Notification> posted_;
};

// DataFolders with a sink recording what the code under test posts.
template <class Sink = RecordingSink>
class RecordedDataFolders : public DataFolders {
protected:
    void SetUp() override
    {
        DataFolders::SetUp();
        AttachNotificationSink(sink_);
    }
    void TearDown() override
    {
        AttachNotificationSink(nullptr);
        DataFolders::TearDown();
    }

    std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};

// The collection's mask names, in its order.
inline std::vector<std::string> MaskNames(const HorizonMasks& masks)
{
    std::vector<std::string> names;
    HorizonMasks::Position position;
    masks.BeginIteration(position);
    std::string name;
    CSharedPtr<HorizonMask> mask;
    while (masks.GetNextAssoc(position, name, mask))
        names.push_back(name);
    masks.EndIteration();
    return names;
}

// An observer that reports its destruction.
class ProbeObserver : public Observer {
public:
    ProbeObserver(ObserverRegistry& registry, bool& destroyed) : Observer(&registry), destroyed_(destroyed)
    {
        destroyed_ = false;
    }

protected:
    ~ProbeObserver() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

// Listed in the registry's database under id, like Observer::Create.
inline Observer* AddProbe(ObserverRegistry& registry, uint32_t id, bool& destroyed, const std::string& name = "Probe")
{
    auto* observer = new ProbeObserver(registry, destroyed);
    observer->SetId(id);
    GeodeticPosition position;
    position.SetLongitudeDeg(id * 0.5);
    position.SetLatitudeDeg(10.0);
    observer->SetNameAndPosition(name, position);
    registry.Database().SetAt(id, observer);
    return observer;
}

inline GeodeticPosition PositionDeg(double longitudeDeg, double latitudeDeg, double altitudeM = 0.0)
{
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    return position;
}

} // namespace observer_test
