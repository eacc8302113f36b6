#pragma once
// The element-set updater wired to local services: a temporary program and
// user data folder, an in-memory profile, a catalogue with groups and box
// scores, a test CA trusted through the HTTP CA_FILE setting, and a clock the
// test moves. Services are reached under the name "localhost"; the default
// HTTPS port of that name is routed to the test's TLS server.

#include "model/acquisition/Celestrak.h"
#include "model/core/ProfileStore.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/acquisition/StoredPassword.h"

#include "fake_server.h"
#include "test_ca.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace gptest {

// 2024-03-01 12:00:00 UTC
inline constexpr int64_t kStartTime = 1709294400;

struct CsvObject {
    uint32_t number;
    std::string name;
    std::string epoch; // "2024-02-01T00:00:00.000000"
    double meanMotion = 15.5;
};

inline std::string GPCsv(const std::vector<CsvObject>& objects)
{
    std::string text = "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
                       "ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,"
                       "REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT\n";
    for (const CsvObject& o : objects) {
        char line[512];
        std::snprintf(line, sizeof line, "%s,2020-001A,%s,%.8f,.0006703,51.6416,247.4627,130.536,325.0288,0,U,%u,999,1234,.1e-4,.00001,0\n",
                      o.name.c_str(), o.epoch.c_str(), o.meanMotion, o.number);
        text += line;
    }
    return text;
}

class UpdaterFixture : public ::testing::Test {
protected:
    UpdaterFixture() : ca_(folder_.File("ca.pem"))
    {
        profile_.WriteString("HTTP", "CA_FILE", ca_.CaFile());
        // Ample for a TLS handshake and a reply under a sanitizer on a busy
        // machine; a test that waits for a time-out sets its own.
        profile_.WriteInt("HTTP", "CONNECT_TIMEOUT_S", 10);
        profile_.WriteInt("HTTP", "LOW_SPEED_TIME_S", 10);
        profile_.WriteString("SERVICES", "CELESTRAK_HOST", "localhost");
        profile_.WriteString("SERVICES", "SPACETRACK_HOST", "localhost");
        GPUpdateEnvironment environment;
        environment.catalog = &catalog_;
        environment.groups = &groups_;
        environment.references = &references_;
        environment.profile = &profile_;
        updater_ = std::make_unique<CCelestrak>(environment);
        updater_->SetClock([this] { return now_.load(); });
        updater_->SetHttpOptionsProvider([this] {
            HttpOptions options = ReadHttpOptions(profile_);
            options.noProxy = "*";
            options.connectTo = connectTo_;
            return options;
        });
    }

    // Routes localhost:443 (and any given port of localhost) to the server.
    void RouteHttpsTo(const FakeHttpServer& server)
    {
        connectTo_ = {"localhost:443:127.0.0.1:" + std::to_string(server.Port()), "localhost::127.0.0.1:"};
    }
    SSL_CTX* LocalhostTls() const { return ca_.MakeServerContext({"localhost"}); }

    // A shipped GPUpdate.xml with the given server elements.
    void WriteGPUpdate(const std::string& servers) const
    {
        folder_.Write("Data/GPUpdate.xml", "<GPUpdate>" + servers + "</GPUpdate>");
    }

    // Adds a satellite to the catalogue with the given epoch.
    Satellite* AddSatellite(uint32_t number, const std::string& epoch, bool frozen = false)
    {
        OrbitMeanElementsMessageNameId record;
        record.noradCatId = static_cast<int32_t>(number);
        record.objectName = "KNOWN " + std::to_string(number);
        record.epoch = epoch;
        record.meanMotion = 15.0;
        record.eccentricity = 0.001;
        record.UpdateEpochJulianDate();
        record.valid = true;
        EXPECT_TRUE(catalog_.UpdateFromElements(record, true, true));
        Satellite* satellite = nullptr;
        EXPECT_TRUE(catalog_.Lookup(number, satellite));
        if (satellite)
            satellite->SetFrozen(frozen);
        return satellite;
    }
    std::string EpochOf(uint32_t number) const
    {
        Satellite* satellite = nullptr;
        return catalog_.Lookup(number, satellite) ? satellite->GetEpochText() : std::string("(none)");
    }
    // One update from the URL list with one address, a local server that
    // answers it with reply; returns the address as the log names it.
    std::string UpdateFromOneUrl(const std::string& file, const std::string& reply)
    {
        FakeHttpServer server([&reply](const FakeRequest&) {
            FakeResponse response;
            response.body = reply;
            return response;
        });
        const std::string source = "127.0.0.1:" + std::to_string(server.Port()) + "/" + file;
        profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kHttpFile);
        profile_.WriteString("TLE_UPDATE", "HTTP_FILE", "http://" + source);
        updater_->UpdateGPData();
        return source;
    }
    std::vector<uint32_t> GroupMembers(const std::string& name) const
    {
        SatelliteGroup* group = nullptr;
        return groups_.Lookup(name, group) ? group->GetNumbers() : std::vector<uint32_t>{};
    }

    TempFolder folder_;
    TestCertificateAuthority ca_;
    MemoryProfileStore profile_;
    SatelliteCatalog catalog_;
    SatelliteGroupMap groups_;
    ReferenceCatalogs references_;
    std::unique_ptr<CCelestrak> updater_;
    std::atomic<int64_t> now_{kStartTime};
    std::vector<std::string> connectTo_;
    ScopedCapture log_;
};

// A CelesTrak source on the fake server with one group, "stations".
constexpr const char* kGroupsServer =
    R"(<localhost Location="/NORAD/elements/gp.php" Query="GROUP=%s&amp;FORMAT=csv">)"
    R"(<Group Name="stations" Description="Space Stations"/></localhost>)";

class CelestrakTest : public UpdaterFixture {};

} // namespace gptest
