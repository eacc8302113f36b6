// The element-set updater against local services: CelesTrak groups over
// HTTPS (certificate checked against a test CA), the rate limit, the SATCAT
// download, the URL list and local files. The update's gate and thread are
// in test_gp_update_stress.cpp.

#include "model/acquisition/GPUpdateWorker.h"
#include "TestPaths.h"
#include "model/core/Messages.h"
#include "model/core/Xml.h"

#include "fake_reply.h"
#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <iostream>
#include <set>
#include <thread>

namespace {

using namespace gptest;

// Four rows meet four states of the catalogue: newer, older, frozen and absent. Rows 5 and 99 are
// written, which gives "Updated 2 ... of 4", because a kept or frozen satellite counts as read but
// not as updated.
TEST_F(CelestrakTest, GroupDownloadMergesByEpochAndFillsTheGroup)
{
    AddSatellite(25544, "2024-02-20T00:00:00.000000");        // newer than the reply: kept
    AddSatellite(5, "2024-01-01T00:00:00.000000");            // older: replaced
    AddSatellite(7, "2024-01-01T00:00:00.000000", true);      // frozen: never changed
    const std::string reply = GPCsv({{25544, "ISS (ZARYA)", "2024-02-10T00:00:00.000000"},
                                     {5, "VANGUARD 1", "2024-02-10T00:00:00.000000"},
                                     {7, "FROZEN", "2024-02-10T00:00:00.000000"},
                                     {99, "NEW SAT", "2024-02-10T00:00:00.000000"}});
    // The handler takes the reply by reference, so the string has to outlive the server. The group
    // list must be written before the update runs, because its server element supplies the host,
    // the path and the query checked below.
    FakeHttpServer server([&](const FakeRequest&) { return Reply(reply); }, LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);

    updater_->UpdateGPData();

    const auto requests = server.Requests();
    // ASSERT rather than EXPECT, because the next line indexes requests[0]. The log is dumped
    // since a refused or failed update leaves its reason there.
    ASSERT_EQ(requests.size(), 1u) << log_->Dump();
    EXPECT_EQ(requests[0].target, "/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv");
    EXPECT_EQ(EpochOf(25544), "2024-02-20T00:00:00.000000");
    EXPECT_EQ(EpochOf(5), "2024-02-10T00:00:00.000000");
    EXPECT_EQ(EpochOf(7), "2024-01-01T00:00:00.000000");
    EXPECT_EQ(EpochOf(99), "2024-02-10T00:00:00.000000");
    // Membership follows the rows of the reply and not the updates: 7 and 25544 join the group
    // although their element sets were left alone.
    EXPECT_EQ(GroupMembers("Space Stations"), (std::vector<uint32_t>{5, 7, 99, 25544}));
    EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"Updating GP data for 'stations'.",
                                                       "Updated 2 GP data of 4 GP data read."}))
        << log_->Dump();
    EXPECT_EQ(log_->GPDataChanged(), 1);
    // The update stores the moment from which the next one is allowed, one hour on from the
    // fixture's clock: 12:00:00 plus 3600 seconds is 13:00:00.
    EXPECT_EQ(profile_.GetString("CELESTRAK", "CELESTRAK_GP_NEXT_ALLOW_UPDATE", ""), "2024-03-01 13:00:00 UTC");
}

// Both sides of the limit are checked by moving the fixture's clock now_ instead of waiting. The
// first update allows the next from 13:00:00.
TEST_F(CelestrakTest, OneDownloadPerHour)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{9, "A", "2024-02-10T00:00:00.000000"}})); },
                          LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    updater_->UpdateGPData();
    ASSERT_EQ(server.Requests().size(), 1u);
    log_->Clear();

    // One second short of the hour, at 12:59:59. The update has to stop before any request, so the
    // server's count stays at 1 and the only trace is the warning.
    now_ += 3599;
    updater_->UpdateGPData();
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(log_->Lines(),
              std::vector<std::string>{"Next CelesTrak GP update not permitted before 2024-03-01 13:00:00 UTC"});
    EXPECT_EQ(log_->SeverityOf("not permitted"), static_cast<int>(MessageSeverity::Warning));
    EXPECT_EQ(log_->GPDataChanged(), 0);

    // Exactly 3600 seconds after the first update. The limit itself is already permitted, so a
    // comparison that also refused equality would fail here.
    now_ += 1;
    updater_->UpdateGPData();
    EXPECT_EQ(server.Requests().size(), 2u);
}

// One server element after another is worked through until one answers with an error status. What
// the servers before it brought stays in the catalogue and is announced, even though the run as a
// whole is logged as failed.
TEST_F(CelestrakTest, ErrorStatusStopsTheServerLoop)
{
    struct Case {
        const char* what;
        bool firstFails;
        int wantRequests;
        int wantPosts;
        bool wantCounts;
    } cases[] = {
        {"first server answers 404: nothing after it, nothing posted", true, 1, 0, false},
        {"second server answers 404: the first is done, posted", false, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_->Clear();
        // The clock does not move between the cases, so the stored time has to be emptied.
        // Otherwise the second case could be refused by the hourly limit without a request.
        profile_.WriteString("CELESTRAK", "CELESTRAK_GP_NEXT_ALLOW_UPDATE", "");
        FakeHttpServer server([&](const FakeRequest& request) {
            const bool isFirst = request.target.find("/first") == 0;
            // With firstFails true the 404 goes to /first. With it false, each path except /first
            // gets the 404, so /second fails and /third would fail too if it were asked. The
            // request count shows that it is not.
            if (isFirst == c.firstFails)
                return Reply("No GP data found", 404);
            return Reply(GPCsv({{11, "OK", "2024-02-10T00:00:00.000000"}}));
        }, LocalhostTls());
        RouteHttpsTo(server);
        // The element's name is the host, and each server has a single group, so the number of
        // requests equals the number of servers reached: 1 when the first fails, 2 when the second
        // does.
        WriteGPUpdate(R"(<localhost Location="/first" Query="G=%s"><Group Name="a"/></localhost>)"
                      R"(<localhost Location="/second" Query="G=%s"><Group Name="b"/></localhost>)"
                      R"(<localhost Location="/third" Query="G=%s"><Group Name="c"/></localhost>)");
        updater_->UpdateGPData();
        EXPECT_EQ(static_cast<int>(server.Requests().size()), c.wantRequests);
        const std::string failedPath = c.firstFails ? "/first?G=a" : "/second?G=b";
        // The reply's status and its body both go into the message, which lets a user see the
        // service's own explanation. The path is the location with the group name already put into
        // the query.
        EXPECT_TRUE(log_->HasLine("Failed to retreive GP data from localhost" + failedPath + " [404] [No GP data found]"))
            << log_->Dump();
        EXPECT_EQ(log_->SeverityOf("Failed to retreive"), static_cast<int>(MessageSeverity::Error));
        EXPECT_TRUE(log_->HasLine("Failed to update GP data."));
        // The totals line is expected only if some server was completed. In the second case it
        // stands in the log beside the failure line, and the change is posted once because
        // satellite 11 was imported.
        EXPECT_EQ(log_->HasLine("Updated 1 GP data of 1 GP data read."), c.wantCounts);
        EXPECT_EQ(log_->GPDataChanged(), c.wantPosts);
    }
}

// No fake server is started, because an element without a Query attribute must not lead to a
// request. The run still ends as a success, with zero counts and one announcement, unlike a file
// that lists no server at all.
TEST_F(CelestrakTest, ServerWithoutQueryIsSkippedSilentlyAndCountsAsDone)
{
    WriteGPUpdate(R"(<localhost Location="/x"><Group Name="a"/></localhost>)");
    updater_->UpdateGPData();
    EXPECT_EQ(log_->Lines(), std::vector<std::string>{"Updated 0 GP data of 0 GP data read."}) << log_->Dump();
    EXPECT_EQ(log_->GPDataChanged(), 1);
}

// An empty file, a root without children, a root holding just a comment and text that is not XML
// all end alike: one failure line, no totals and nothing posted.
TEST_F(CelestrakTest, MissingOrEmptyServerFileIsAFailure)
{
    for (const char* content : {"", "<GPUpdate/>", "<GPUpdate><!-- none --></GPUpdate>", "not xml"}) {
        log_->Clear();
        // Emptied in each round so that the hourly limit cannot answer in place of the file check.
        // Its warning would be a different line and would break the exact comparison below.
        profile_.WriteString("CELESTRAK", "CELESTRAK_GP_NEXT_ALLOW_UPDATE", "");
        folder_.Write("Data/GPUpdate.xml", content);
        updater_->UpdateGPData();
        EXPECT_EQ(log_->Lines(), std::vector<std::string>{"Failed to update GP data."}) << content;
        EXPECT_EQ(log_->GPDataChanged(), 0);
    }
}

TEST_F(CelestrakTest, EveryServerFailingIsReportedAsAFailureNotUpdatedZeroOfZero)
{
    // The port is taken from a server that is destroyed at the end of the block. Nothing listens
    // there afterwards, so the connection is refused at once and the test need not wait for a
    // timeout.
    uint16_t closedPort;
    {
        FakeHttpServer gone([](const FakeRequest&) { return Reply(""); });
        closedPort = gone.Port();
    }
    // Sends connections for localhost on port 443 to the closed port instead. The update still
    // names the host as it stands in the server list, so the log lines below read as they would
    // for a real service.
    connectTo_ = {"localhost:443:127.0.0.1:" + std::to_string(closedPort)};
    WriteGPUpdate(kGroupsServer);
    updater_->UpdateGPData();
    const auto lines = log_->Lines();
    // Exactly two lines, the contact failure and the summary. A third would mean that totals were
    // logged for a run in which no server was reached.
    ASSERT_EQ(lines.size(), 2u) << log_->Dump();
    // rfind with position 0 is a test for a prefix. The text after the opening bracket describes
    // the connection error and is left out of the comparison.
    EXPECT_EQ(lines[0].rfind("Failed to contact GP data server 'localhost' for "
                             "'/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv'. Failed to send request to CelesTrak. [",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1], "Failed to update GP data.");
    EXPECT_FALSE(log_->HasLine("Updated 0 GP data"));
    EXPECT_EQ(log_->GPDataChanged(), 0);
}

// The certificate comes from the test CA but is made out to celestrak.example, while the update
// connects to localhost. The refusal therefore has to come from the check of the host name.
TEST_F(CelestrakTest, CertificateForAnotherHostIsRefusedWithAClearLogLine)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{9, "A", "2024-02-10T00:00:00.000000"}})); },
                          ca_.MakeServerContext({"celestrak.example"}));
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    updater_->UpdateGPData();
    // The handshake fails before any HTTP is sent, so the handler is not called. An entry here
    // would mean that the query had gone to a host whose name was not proven.
    EXPECT_TRUE(server.Requests().empty());
    const auto lines = log_->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Failed to contact GP data server 'localhost'"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("localhost"), std::string::npos);
    // The bracket ends with the error code written twice, in hexadecimal and in decimal: 0x3C is 3
    // * 16 + 12 = 60.
    EXPECT_NE(lines[0].find("0x3C, 60]"), std::string::npos) << lines[0];
    std::cout << "refused: " << lines[0] << "\n";
    EXPECT_EQ(log_->SeverityOf("Failed to contact"), static_cast<int>(MessageSeverity::Error));
    EXPECT_EQ(catalog_.GetCount(), 0u);
    EXPECT_EQ(log_->GPDataChanged(), 0);
}

// Each bad reply must leave its own trace in the log, and the catalogue must hold what the
// readable ones brought. The catalogue is not emptied between cases, so wantSatellites is a
// running total and the order of the cases matters.
TEST_F(CelestrakTest, BrokenGroupRepliesAreLoggedNeverCrash)
{
    struct Case {
        const char* what;
        FakeResponse response;
        const char* wantInLog;
        size_t wantSatellites;
    };
    // The body itself is a good CSV with satellite 21, and only the way it is sent is broken. If
    // the part that arrived were imported, the count after this case could be 1 instead of 0.
    FakeResponse truncated = Reply(GPCsv({{21, "CUT", "2024-02-10T00:00:00.000000"}}));
    truncated.mode = FakeResponse::Mode::Truncate;
    // The single byte C9 is not valid UTF-8 when a comma follows it, so this reply has to take the
    // fallback to Windows-1252. There C9 is a capital E with an acute accent, U+00C9.
    std::string latin = GPCsv({{22, "CAF\xC9", "2024-02-10T00:00:00.000000"}});
    const Case cases[] = {
        {"truncated", truncated, "0x12, 18]", 0},
        {"oversized", Reply(std::string(3 * 1024 * 1024, 'x')), "reply larger than", 0},
        {"not UTF-8", Reply(latin), "was not UTF-8 and was read as Windows-1252", 1},
        {"HTML page", Reply("<html><body>busy</body></html>"), "Updated 0 GP data of 0 GP data read.", 1},
    };
    // Lowers the limit to 1 MB, so that the reply of 3 * 1024 * 1024 bytes in the second case
    // exceeds it.
    profile_.WriteInt("HTTP", "MAX_REPLY_MB", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_->Clear();
        profile_.WriteString("CELESTRAK", "CELESTRAK_GP_NEXT_ALLOW_UPDATE", "");
        FakeHttpServer server([&](const FakeRequest&) { return c.response; }, LocalhostTls());
        RouteHttpsTo(server);
        WriteGPUpdate(kGroupsServer);
        updater_->UpdateGPData();
        // wantInLog is just a piece of a line. The code pair of the truncated case, for example,
        // stands at the end of a longer message.
        EXPECT_TRUE(log_->HasLine(c.wantInLog)) << log_->Dump();
        // The HTML page expects 1 although it brings nothing: that one is satellite 22 from the
        // case before. The page is read as a CSV without usable rows and counts as a successful
        // update of zero.
        EXPECT_EQ(catalog_.GetCount(), c.wantSatellites);
    }
    Satellite* satellite = nullptr;
    ASSERT_TRUE(catalog_.Lookup(22, satellite));
    // The name was converted and not copied byte by byte: U+00C9 is the two bytes C3 89 in UTF-8.
    EXPECT_EQ(satellite->GetName(), "CAF\xC3\x89");
}

// The same group is updated three times while the source's list changes. With the setting on,
// satellites missing from the reply leave the group, and with it off they stay.
TEST_F(CelestrakTest, GroupMembershipFollowsTheSourceOnlyWhenAsked)
{
    std::vector<CsvObject> objects = {{1, "A", "2024-02-10T00:00:00.000000"},
                                      {2, "B", "2024-02-10T00:00:00.000000"},
                                      {3, "C", "2024-02-10T00:00:00.000000"}};
    // The list is taken by reference and turned into CSV at each request, so changing objects
    // between updates changes what the service answers.
    FakeHttpServer server([&](const FakeRequest&) { return Reply(GPCsv(objects)); }, LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    updater_->UpdateGPData();
    EXPECT_EQ(GroupMembers("Space Stations"), (std::vector<uint32_t>{1, 2, 3}));

    // UPDATE_GROUP_MEMBERSHIP defaults to on for this source: 2 leaves.
    objects.erase(objects.begin() + 1);
    // Two hours, to get past the hourly limit. Without this step the update would be refused and
    // the group would still hold 1, 2 and 3.
    now_ += 7200;
    updater_->UpdateGPData();
    EXPECT_EQ(GroupMembers("Space Stations"), (std::vector<uint32_t>{1, 3}));

    // Off: the group only grows.
    profile_.WriteInt("TLE_UPDATE", "UPDATE_GROUP_MEMBERSHIP", 0);
    // The reply now names satellite 4 alone. With the setting still on the group would shrink to
    // {4}, so 1 and 3 in the expected list show that nothing was taken out.
    objects = {{4, "D", "2024-02-10T00:00:00.000000"}};
    now_ += 7200;
    updater_->UpdateGPData();
    EXPECT_EQ(GroupMembers("Space Stations"), (std::vector<uint32_t>{1, 3, 4}));
}

// CelesTrak as the SATCAT tests need it: the directory and the catalogue as
// the test holds them at each request, groupReply for every group.
FakeHttpServer::Handler SatcatService(const std::string& directory, const std::string& satcat, std::string groupReply)
{
    // The directory and the catalogue are held by reference, so callers must pass named strings
    // that outlive the server, and may assign to them between updates to change the replies. The
    // group reply is copied, which is why a temporary will do for it.
    return [&directory, &satcat, groupReply](const FakeRequest& request) {
        if (request.target == "/satcat/jsonDir.php")
            return Reply(directory);
        if (request.target == "/pub/satcat.csv")
            return Reply(satcat);
        return Reply(groupReply);
    };
}

// Three updates in a row against the SATCAT service: a first download, an unchanged directory and
// a directory that fails. The later steps build on the state the earlier ones left, above all the
// stored directory reply and the box scores.
TEST_F(CelestrakTest, SatcatDownloadFillsCatalogueDataOverHttps)
{
    AddSatellite(25544, "2024-02-20T00:00:00.000000");
    AddSatellite(5, "2024-02-20T00:00:00.000000");
    // The rows cover different shapes: two payloads in orbit, a decayed piece of debris with empty
    // orbit fields, a row cut short after three columns and a rocket body. Satellites 40 and 50
    // are not added to the catalogue by this test, yet they count in the global box score.
    const std::string satcat =
        "OBJECT_NAME,OBJECT_ID,NORAD_CAT_ID,OBJECT_TYPE,OPS_STATUS_CODE,OWNER,LAUNCH_DATE,LAUNCH_SITE,DECAY_DATE,"
        "PERIOD,INCLINATION,APOGEE,PERIGEE,RCS,DATA_STATUS_CODE,ORBIT_CENTER,ORBIT_TYPE\n"
        "ISS (ZARYA),1998-067A,25544,PAY,+,ISS,1998-11-20,TYMSC,,92.9,51.6,420,415,399.0524,,EA,ORB\n"
        "VANGUARD 1,1958-002B,5,PAY,,US,1958-03-17,AFETR,,132.7,34.2,3800,650,0.0800,,EA,ORB\n"
        "OLD DEB,1960-001C,40,DEB,D,CIS,1960-01-01,TYMSC,1961-05-06,,,,,0.5,,EA,IMP\n"
        "SHORT LINE,1960-001D,41\n"
        "ROCKET,1970-001B,50,R/B,,PRC,1970-04-24,JSC,,,,,,,,EA,ORB\n";
    std::string directory = "{\"lastModified\":\"2024-03-01 10:00\"}";
    FakeHttpServer server(
        SatcatService(directory, satcat, GPCsv({{25544, "ISS (ZARYA)", "2024-02-10T00:00:00.000000"}})), LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    // The setting has to be switched on here for the two SATCAT requests to follow the group's
    // own.
    profile_.WriteInt("TLE_UPDATE", "UPDATE_SATCAT", 1);
    updater_->UpdateGPData();

    const auto requests = server.Requests();
    // One request for the group, one for the directory and one for the catalogue, in this order.
    // The directory comes first because its reply decides whether the catalogue is fetched at all.
    ASSERT_EQ(requests.size(), 3u) << log_->Dump();
    EXPECT_EQ(requests[1].target, "/satcat/jsonDir.php");
    EXPECT_EQ(requests[1].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[2].target, "/pub/satcat.csv");
    Satellite* iss = nullptr;
    ASSERT_TRUE(catalog_.Lookup(25544, iss));
    EXPECT_EQ(iss->GetObjectType(), Satellite::kTypePayload);
    EXPECT_EQ(iss->GetOwner(), "ISS");
    EXPECT_EQ(iss->GetLaunchSite(), "TYMSC");
    EXPECT_EQ(iss->GetLaunchDate().year, 1998);
    EXPECT_EQ(iss->GetLaunchDate().month, 11);
    EXPECT_EQ(iss->GetLaunchDate().day, 20);
    // The DECAY_DATE column of this row is empty. It has to be read as no date at all, and must
    // not shift the columns after it.
    EXPECT_FALSE(iss->HasDecayDate());
    // The RCS column is a number in the file but is kept as a class: 399.0524 becomes large, and
    // the 0.0800 of satellite 5 below becomes small.
    EXPECT_EQ(iss->GetRadarCrossSectionClass(), Satellite::kRcsLarge);
    Satellite* vanguard = nullptr;
    ASSERT_TRUE(catalog_.Lookup(5, vanguard));
    EXPECT_EQ(vanguard->GetRadarCrossSectionClass(), Satellite::kRcsSmall);
    // The reply of the directory is stored as it came, whole and uninterpreted. The next update
    // compares against this text to find out whether the catalogue has changed.
    EXPECT_EQ(profile_.GetString("CELESTRAK", "CELESTRAK_SATCAT_LAST_MODIFIED", ""), directory);

    SATCATOwnerCounts counts;
    ASSERT_TRUE(references_.GlobalBoxScore().Lookup("All", counts));
    // 25544 and 5 are the two payloads in orbit. The debris 40 with its decay date is the one
    // decayed object, and the rocket body 50 the one other in orbit. The short row 41 adds to none
    // of these counts, since otherwise one of them would be higher.
    EXPECT_EQ(counts.payloadsOnOrbit, 2u);
    EXPECT_EQ(counts.othersDecayed, 1u);
    EXPECT_EQ(counts.othersOnOrbit, 1u);
    ASSERT_TRUE(references_.LocalBoxScore().Lookup("US", counts));
    EXPECT_EQ(counts.payloadsOnOrbit, 1u);
    EXPECT_TRUE(FileExists(UserDataReadPath(ReferenceCatalogs::kGlobalBoxScoreFile)));

    // Unchanged directory: 61067, box scores as they were.
    log_->Clear();
    now_ += 7200;
    // An owner that the catalogue does not contain, put in by hand as a marker. Building the box
    // scores again would drop it, so finding it afterwards shows that they were left alone.
    references_.GlobalBoxScore().Increment("MARK", true, false);
    updater_->UpdateGPData();
    EXPECT_TRUE(log_->HasLine("CelesTrak SATCAT has not changed since the last update request.")) << log_->Dump();
    // Three requests from the first update and two from this one, the group and the directory. A
    // sixth would be a needless download of the catalogue.
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_TRUE(references_.GlobalBoxScore().Lookup("MARK", counts));

    // A directory that fails: 61068 with the host and path run together.
    log_->Clear();
    now_ += 7200;
    directory = "changed";
    FakeHttpServer failing([&](const FakeRequest& request) {
        if (request.target == "/satcat/jsonDir.php")
            return Reply("down", 500);
        return Reply(GPCsv({}));
    }, LocalhostTls());
    // Points localhost at the second server from here on. The first one still runs but receives no
    // more requests.
    RouteHttpsTo(failing);
    updater_->UpdateGPData();
    EXPECT_TRUE(log_->HasLine("Failed to retrieve SATCAT data from localhostsatcat/jsonDir.php [500] [down]"))
        << log_->Dump();
}

// One setting holds several addresses with different fates: a good file, a good file over TLS, a
// 404, a refused connection, a reply without element sets, and one address behind an empty piece.
// A failure does not stop the list, in contrast to the CelesTrak servers, where an error status
// ends the loop.
TEST_F(CelestrakTest, UrlListFetchesEachUrlAndAnnouncesImports)
{
    const std::string tle = gptest::ReadWholeFile(TestDataFile("pair.3le"));
    const std::string json = gptest::ReadWholeFile(TestDataFile("pair.json"));
    FakeHttpServer plain([&](const FakeRequest& request) {
        if (request.target == "/elements/pair.3le")
            return Reply(tle);
        if (request.target == "/missing")
            return Reply("not here", 404);
        return Reply("nothing useful");
    });
    FakeHttpServer tls([&](const FakeRequest&) { return Reply(json); }, LocalhostTls());
    RouteHttpsTo(tls);
    uint16_t closedPort;
    {
        // Lives just long enough to learn a port number. After the block nothing listens on it, so
        // the /gone address fails to connect.
        FakeHttpServer gone([](const FakeRequest&) { return Reply(""); });
        closedPort = gone.Port();
    }
    const std::string port = std::to_string(plain.Port());
    profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kHttpFile);
    // Both '|' and ', ' separate addresses, the scheme may be missing or in capitals, and a
    // missing one means plain HTTP. The "||" makes an empty piece, which ends the list, so
    // /after-empty is not requested.
    profile_.WriteString("TLE_UPDATE", "HTTP_FILE",
                         "127.0.0.1:" + port + "/elements/pair.3le|HTTPS://localhost/sats.json, http://127.0.0.1:" + port +
                             "/missing|127.0.0.1:" + std::to_string(closedPort) + "/gone|http://127.0.0.1:" + port +
                             "/junk||http://127.0.0.1:" + port + "/after-empty");
    updater_->UpdateGPData();

    // The three are /elements/pair.3le, /missing and /junk. /gone goes to the closed port,
    // /sats.json to the TLS server, and /after-empty is behind the end of the list.
    ASSERT_EQ(plain.Requests().size(), 3u) << log_->Dump();
    EXPECT_EQ(plain.Requests()[0].target, "/elements/pair.3le");
    ASSERT_EQ(tls.Requests().size(), 1u);
    EXPECT_EQ(tls.Requests()[0].target, "/sats.json");
    // The JSON file does not add to the count, because it holds the same two satellites as the 3LE
    // file.
    EXPECT_EQ(catalog_.GetCount(), 2u);
    EXPECT_TRUE(log_->HasLine("Updating GP data for '127.0.0.1:" + port + "/elements/pair.3le'."));
    EXPECT_TRUE(log_->HasLine("Updating GP data for 'localhost/sats.json'."));
    // The failure messages name the host without its port, while the "Updating" line of an address
    // keeps the port. Tests that compare these lines have to follow the difference.
    EXPECT_TRUE(log_->HasLine("Failed to retreive GP data from 127.0.0.1/missing [404] [not here]")) << log_->Dump();
    EXPECT_TRUE(log_->HasLine("Failed to contact GP data server '127.0.0.1' for '/gone'. Failed to send request to CelesTrak."));
    // A warning here, whereas the same failure of a CelesTrak server is logged as an error.
    EXPECT_EQ(log_->SeverityOf("Failed to contact"), static_cast<int>(MessageSeverity::Warning));
    EXPECT_TRUE(log_->HasLine("No GP data could be found."));
    EXPECT_FALSE(log_->HasLine("after-empty"));
    // Announced, so that the application saves the catalogue.
    EXPECT_EQ(log_->GPDataChanged(), 1);
}

// A change is announced if any file of the list brought something, whatever came last. The
// catalogue is kept from case to case, so the 2 in the second and third cases are the satellites
// imported by the first.
TEST_F(CelestrakTest, LocalFilesImportAndAnnounceWhenAnyFileImported)
{
    const std::string good = TestDataFile("pair.csv");
    const std::string useless = folder_.Write("useless.txt", "nothing to see");
    struct Case {
        std::string list;
        int wantPosts;
        size_t wantSatellites;
    } cases[] = {
        {good + ", " + useless, 1, 2}, // the last file imports nothing: still announced
        {useless, 0, 2},
        {" , " + good, 0, 2},          // the list ends at the first empty piece
    };
    for (const Case& c : cases) {
        log_->Clear();
        profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kLocalFile);
        profile_.WriteString("TLE_UPDATE", "LOCAL_FILE", c.list);
        updater_->UpdateGPData();
        EXPECT_EQ(log_->GPDataChanged(), c.wantPosts) << c.list << "\n" << log_->Dump();
        EXPECT_EQ(catalog_.GetCount(), c.wantSatellites);
    }
    log_->Clear();
    // The result is false although the import worked and is announced, as the next line shows. It
    // must not be taken as a sign of success.
    EXPECT_FALSE(updater_->ImportFiles(good));
    EXPECT_EQ(log_->GPDataChanged(), 1);
}

// A file import sorts only newcomers into the root group "Satellites". Known satellites get the
// newer element set but stay in the groups the user chose.
TEST_F(CelestrakTest, ImportedFilesPutNewSatellitesIntoTheRootGroup)
{
    // 25544 is known and kept in a group of the user's; 5 is new.
    Satellite* known = AddSatellite(25544, "2000-01-01T00:00:00.000000");
    ASSERT_NE(known, nullptr);
    groups_.GetOrCreate("Alpha")->AddSatellite(25544, known);
    const std::string file = TestDataFile("pair.3le");
    // In the second round satellite 5 is itself known. It must neither vanish from the root group
    // nor appear twice, and 25544 must still not be added there.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(updater_->ImportFiles(std::vector<std::string>{file}));
        EXPECT_EQ(GroupMembers("Satellites"), (std::vector<uint32_t>{5})) << "round " << round;
        EXPECT_EQ(GroupMembers("Alpha"), (std::vector<uint32_t>{25544}));
        EXPECT_EQ(EpochOf(25544).substr(0, 10), "2008-09-20") << "the known one was updated all the same";
    }
    // The local-file source takes the same way.
    const std::string other =
        folder_.Write("molniya.tle", "MOLNIYA-LIKE\n"
                                     "1 40001U 14001A   24001.50000000  .00000010  00000+0  00000+0 0  9992\n"
                                     "2 40001  63.4000 120.0000 7200000 270.0000  10.0000  2.00563000  7005\n");
    profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kLocalFile);
    profile_.WriteString("TLE_UPDATE", "LOCAL_FILE", other);
    updater_->UpdateGPData();
    // The import of another file adds to the root group and does not replace it: 5 stays from the
    // rounds above and 40001 joins it.
    EXPECT_EQ(GroupMembers("Satellites"), (std::vector<uint32_t>{5, 40001}));
}

// Regression: only a file import put the satellites it brought into the
// catalogue into a group; those of the URL list ("HTTP File"), of a CelesTrak
// group without a Description (and of Space-Track, test_spacetrack.cpp) were
// in none, so that no list showed them after "Updated 1 GP data of 1 GP data
// read.". Every source follows one rule: a satellite new to the catalogue
// joins the group its source names, else the root group; known satellites
// keep the groups they are in.
TEST_F(CelestrakTest, SatellitesNewToTheCatalogueJoinAListWhateverTheirSource)
{
    const std::string tle = gptest::ReadWholeFile(TestDataFile("pair.3le"));
    const std::string csv = GPCsv({{25544, "ISS (ZARYA)", "2024-02-10T00:00:00.000000"},
                                   {5, "VANGUARD 1", "2024-02-10T00:00:00.000000"}});
    FakeHttpServer plain([&](const FakeRequest&) { return Reply(tle); });
    FakeHttpServer tls([&](const FakeRequest&) { return Reply(csv); }, LocalhostTls());
    RouteHttpsTo(tls);
    // The cases differ in the source that choose() sets up. The lambdas hold the fixture and the
    // servers by reference and run inside the loop, after the state has been reset.
    struct Case {
        const char* what;
        std::function<void()> choose;
        std::vector<uint32_t> root;   // the root group's members afterwards
        const char* sourceGroup;      // the group the source names, or null
    };
    const Case cases[] = {
        {"HTTP File",
         [&] {
             profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kHttpFile);
             profile_.WriteString("TLE_UPDATE", "HTTP_FILE",
                                  "127.0.0.1:" + std::to_string(plain.Port()) + "/elements/pair.3le");
         },
         {5}, nullptr},
        {"a CelesTrak group without a Description",
         [&] {
             profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kCelestrak);
             WriteGPUpdate(R"(<localhost Location="/gp.php" Query="GROUP=%s"><Group Name="stations"/></localhost>)");
         },
         {5}, nullptr},
        {"a CelesTrak group with one",
         [&] {
             profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kCelestrak);
             WriteGPUpdate(kGroupsServer);
         },
         {}, "Space Stations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must start as if 5 had not been seen before and 25544 were old and known. So
        // the groups are removed, 5 is deleted, 25544 is added with an epoch in 2000 and put into
        // "Alpha", and the hourly limit is lifted for the CelesTrak cases.
        for (const std::string& name : groups_.GetNames())
            groups_.Remove(name);
        catalog_.Delete(5);
        Satellite* known = AddSatellite(25544, "2000-01-01T00:00:00.000000");
        ASSERT_NE(known, nullptr);
        groups_.GetOrCreate("Alpha")->AddSatellite(25544, known);
        profile_.WriteString("CELESTRAK", "CELESTRAK_GP_NEXT_ALLOW_UPDATE", "");
        c.choose();
        updater_->UpdateGPData();
        // ASSERT, because the group checks below say nothing about placement if satellite 5 did
        // not reach the catalogue at all.
        ASSERT_TRUE(catalog_.LookupShared(5)) << log_->Dump();
        EXPECT_EQ(GroupMembers("Satellites"), c.root) << log_->Dump();
        EXPECT_EQ(GroupMembers("Alpha"), std::vector<uint32_t>{25544});
        if (c.sourceGroup) {
            // A group named by the source takes the known satellite as well as the new one, and
            // "Alpha" keeps 25544 too. The root group stays empty in this case, since 5 has
            // already found a place.
            EXPECT_EQ(GroupMembers(c.sourceGroup), (std::vector<uint32_t>{5, 25544}));
        }
    }
}

// All sources are prepared at once, so the number in TLE_SOURCE alone decides what happens.
// Requests and satellites are running totals over the cases.
TEST_F(CelestrakTest, SourceSettingChoosesTheSource)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{9, "A", "2024-02-10T00:00:00.000000"}})); },
                          LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    profile_.WriteString("TLE_UPDATE", "LOCAL_FILE", TestDataFile("pair.csv"));
    struct Case {
        int source;
        size_t wantRequests;
        size_t wantSatellites;
    } cases[] = {{3, 0, 0}, {-1, 0, 0}, {4, 0, 2}, {0, 1, 3}};
    for (const Case& c : cases) {
        profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", c.source);
        updater_->UpdateGPData();
        EXPECT_EQ(server.Requests().size(), c.wantRequests) << c.source;
        EXPECT_EQ(catalog_.GetCount(), c.wantSatellites) << c.source;
    }
    const GPUpdateSettings settings = ReadGPUpdateSettings(profile_);
    EXPECT_EQ(settings.source, 0);
    // The default for group membership depends on the source: on for 0, the last one the loop set,
    // and off for 5 a few lines further down. The test writes no value of its own for it.
    EXPECT_TRUE(settings.updateGroupMembership);
    EXPECT_EQ(settings.decayLimitDays, 100);
    profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", 5);
    EXPECT_FALSE(ReadGPUpdateSettings(profile_).updateGroupMembership);
    // The public hosts are only defaults.
    MemoryProfileStore empty;
    EXPECT_FALSE(CelestrakHost(empty).empty());
    EXPECT_FALSE(SpaceTrackHost(empty).empty());
    // The fixture's profile names localhost, which overrides the built-in host. The other tests
    // depend on this to stay on the local machine.
    EXPECT_EQ(CelestrakHost(profile_), "localhost");
}

// The progress function is called before each group with the number done, the total and the
// group's name. Its return value decides whether that group is still fetched.
TEST_F(CelestrakTest, ProgressReportsEachGroupAndCanStopTheUpdate)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{9, "A", "2024-02-10T00:00:00.000000"}})); },
                          LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(R"(<localhost Location="/gp" Query="G=%s"><Group Name="a"/><Group Name="b"/><Group Name="c"/></localhost>)");
    std::vector<std::string> stages;
    updater_->SetProgress([&](int64_t done, int64_t total, std::string_view stage) {
        stages.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + std::string(stage));
        // The stage is recorded before the decision, so the refused one shows up in the list as
        // well. For "0/3 a" the result is 0 < 1, go on; for "1/3 b" it is 1 < 1, stop.
        return done < 1; // stop before the second group
    });
    updater_->UpdateGPData();
    EXPECT_EQ(stages, (std::vector<std::string>{"0/3 a", "1/3 b"}));
    EXPECT_EQ(server.Requests().size(), 1u);
    // Group a was downloaded before the stop, but nothing is posted for a run that was broken off.
    EXPECT_EQ(log_->GPDataChanged(), 0); // stopped like a shutdown
}

// The query comes from a file, so it is handled as plain text with two rules of its own: the first
// %s takes the encoded group name, and %% becomes a single percent sign. Other percent signs pass
// through unchanged.
TEST_F(CelestrakTest, QueryTextIsNeverAFormatAndGroupNamesAreEncoded)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({})); }, LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(R"(<localhost Location="/gp" Query="A=%n%d%x&amp;G=%s&amp;B=%s&amp;P=100%%"><Group Name="x&amp;y z+1"/></localhost>)");
    updater_->UpdateGPData();
    ASSERT_EQ(server.Requests().size(), 1u) << log_->Dump();
    // After the XML entities are resolved the name is "x&y z+1". Its '&', space and '+' become
    // %26, %20 and %2B, so the name cannot start a new parameter. The second %s stays as it is,
    // and so does %n%d%x.
    EXPECT_EQ(server.Requests()[0].target, "/gp?A=%n%d%x&G=x%26y%20z%2B1&B=%s&P=100%");
    EXPECT_EQ(SubstituteQuery("GROUP=%s&FORMAT=csv", "gps-ops"), "GROUP=gps-ops&FORMAT=csv");
    EXPECT_EQ(SubstituteQuery("%s%s", "a"), "a%s");
    EXPECT_EQ(SubstituteQuery("100%%", "a"), "100%");
    // A percent sign at the very end has no character after it. It is kept, and the scan must not
    // read beyond the text.
    EXPECT_EQ(SubstituteQuery("trailing %", "a"), "trailing %");
}

// Calls the CSV importer directly, without a server. The counters updated and read are added to
// and not reset, so the expected values are sums over all calls so far.
TEST_F(CelestrakTest, CsvImportCountsAndReportsInvalidNamedObjects)
{
    AddSatellite(30, "2024-02-20T00:00:00.000000");
    // Replies reach the importer with CR LF line ends.
    auto crlf = [](const std::string& text) {
        std::string out;
        for (const char ch : text)
            out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        return out;
    };
    const std::string reply = crlf(GPCsv({{30, "OLDER", "2024-01-01T00:00:00.000000"}}) + "SHORT LINE,x\n");
    int updated = 0;
    int read = 0;
    // With the last argument false the older epoch does not replace the newer one: the row counts
    // as read but not as updated. The short line does not count as read.
    updater_->ImportCsvText(reply, "", updated, read, false);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(updated, 0);
    EXPECT_EQ(EpochOf(30), "2024-02-20T00:00:00.000000");
    // With the last argument true the same row is written although its epoch is older, which moves
    // satellite 30 back from February to January.
    updater_->ImportCsvText(reply, "", updated, read, true);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(EpochOf(30), "2024-01-01T00:00:00.000000");
    EXPECT_TRUE(log_->Lines().empty()) << log_->Dump(); // a short line has no usable name
    // Neither row can become an element set, but only the one with a name is reported. The second
    // has an empty name, so there would be nothing to identify it by in the log.
    updater_->ImportCsvText(crlf("OBJECT_NAME,EPOCH\nNAMED BUT BROKEN,2024-01-01T00:00:00\n,x\n"), "", updated, read,
                            false);
    EXPECT_EQ(log_->Lines(), std::vector<std::string>{"Invalid OMM was not updated for 'NAMED BUT BROKEN'"});
    updater_->ImportCsvText("", "Empty Group", updated, read, false);
    updater_->ImportCsvText("\r\n\r\n", "", updated, read, false);
    // One from the first call and one from the second. The broken rows, the empty text and the
    // blank lines added nothing.
    EXPECT_EQ(read, 2);
    // A catalogue number that is no whole number ("3.0E+01" for 30, as a
    // spreadsheet writes it) writes the set over no satellite and is named.
    log_->Clear();
    // Reading only the leading digits of "3.0E+01" would give satellite 3, and reading it as a
    // floating-point number would give 30. Both are ruled out below, although the last argument
    // permits older sets and this epoch is newer anyway.
    updater_->ImportCsvText(crlf("OBJECT_NAME,NORAD_CAT_ID,EPOCH\nSPREADSHEET,3.0E+01,2024-03-01T00:00:00\n"), "",
                            updated, read, true);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(EpochOf(30), "2024-01-01T00:00:00.000000");
    EXPECT_FALSE(catalog_.LookupShared(3));
    EXPECT_EQ(log_->Lines(), std::vector<std::string>{"The element set of SPREADSHEET was refused: its NORAD_CAT_ID "
                                                      "'3.0E+01' is not a catalogue number (decimal digits from 1 "
                                                      "to 4194302)."});
}

// Three OMM records in the standard's order of fields, 11 and 33 good, the
// middle one numbered "255<NUL>44": a text cut at its NUL ends that record
// after its orbit, with the catalogue number 255 and the fields after it
// missing (read as 0).
std::vector<std::pair<std::string, std::string>> OmmFields(const std::string& number, const std::string& name)
{
    // The values are kept as text so that each format can write them out unchanged. OBJECT_NAME
    // must stay first, since a later test replaces it through index 0. NORAD_CAT_ID is the twelfth
    // of 17 fields, which the expected line numbers of the KVN case depend on.
    return {{"OBJECT_NAME", name},        {"OBJECT_ID", "1998-067A"},       {"EPOCH", "2024-02-10T00:00:00.000000"},
            {"MEAN_MOTION", "15.5"},      {"ECCENTRICITY", "0.0006"},       {"INCLINATION", "51.64"},
            {"RA_OF_ASC_NODE", "247.46"}, {"ARG_OF_PERICENTER", "130.5"},   {"MEAN_ANOMALY", "325.0"},
            {"EPHEMERIS_TYPE", "0"},      {"CLASSIFICATION_TYPE", "U"},     {"NORAD_CAT_ID", number},
            {"ELEMENT_SET_NO", "999"},    {"REV_AT_EPOCH", "1234"},         {"BSTAR", "0.0001"},
            {"MEAN_MOTION_DOT", "0.00002"}, {"MEAN_MOTION_DDOT", "0"}};
}

// The length has to be given, because a constructor from a plain literal would stop at the NUL: 3
// digits, the NUL and 2 digits are 6 characters. The literal is split because "\044" in one piece
// would be read as a single octal escape.
const std::string kNulNumber("255\0" "44", 6);

// The three records in one format: each record's fields through `one`, the
// records joined by `between`, all between `head` and `tail`.
std::string NulRecords(const std::string& head,
                       const std::function<std::string(const std::vector<std::pair<std::string, std::string>>&)>& one,
                       const std::string& between, const std::string& tail)
{
    // The bad record stands in the middle, so that the good ones show both that reading got as far
    // as the NUL and that it went on behind it.
    return head + one(OmmFields("11", "GOOD ONE")) + between + one(OmmFields(kNulNumber, "BAD ISS")) + between +
           one(OmmFields("33", "GOOD THREE")) + tail;
}

// A two-line set with its checksums; nulColumn (1-based, 0: none) puts a
// NUL into line 1.
std::string ThreeLineSet(const char* name, const char* number, size_t nulColumn = 0)
{
    // Fixed columns: number must be exactly five characters, such as "00011", or everything behind
    // it shifts. The epoch 24041 is day 41 of 2024, that is 31 days of January and 10 of February,
    // the same date as in the OMM records.
    std::string first = std::string("1 ") + number + "U 98067A   24041.00000000  .00002000  00000-0  10000-3 0  999";
    std::string second = std::string("2 ") + number + "  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 1234";
    for (std::string* line : {&first, &second}) {
        int sum = 0;
        for (const char c : *line)
            sum += c >= '0' && c <= '9' ? c - '0' : c == '-' ? 1 : 0;
        *line += static_cast<char>('0' + sum % 10);
    }
    // Put in after the checksum has been computed. Column 21 of the test's line is a 0 inside the
    // epoch, which contributes nothing to the sum, so the checksum digit still fits and the NUL is
    // the only thing wrong.
    if (nulColumn != 0)
        first[nulColumn - 1] = '\0';
    return std::string(name) + "\n" + first + "\n" + second + "\n";
}

// Regression: a download was cut at its first NUL byte, and the readers took
// the record the cut ran through as complete: a KVN reply whose second
// record held NORAD_CAT_ID "255<NUL>44" replaced satellite 255's good set
// with it, its later fields 0, the third record was lost, and the log said
// "The reply of '...' held a NUL byte; the text after it was ignored." and
// "Updated 2 GP data of 2 GP data read." (an XML, JSON or CSV reply lost
// every record, a two-line one every set after the NUL). A reply is now read
// as a file is: the record with the NUL is refused with a warning naming the
// source, the object and the field, and the others are read.
TEST_F(CelestrakTest, ADownloadWithANulRefusesOnlyTheRecordThatHoldsIt)
{
    // These four helpers write the same list of fields in four formats without escaping anything,
    // so that the NUL gets into the reply as it is.
    const auto kvn = [](const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string text;
        for (const auto& [key, value] : fields)
            text += key + " = " + value + "\n";
        return text;
    };
    const auto xml = [](const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string text = "<omm>";
        for (const auto& [key, value] : fields)
            text += "<" + key + ">" + value + "</" + key + ">";
        return text + "</omm>";
    };
    const auto json = [](const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string text;
        for (const auto& [key, value] : fields)
            text += (text.empty() ? "" : ",") + ("\"" + key + "\":\"" + value + "\"");
        return "{" + text + "}";
    };
    const auto csvRow = [](const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string text;
        for (const auto& [key, value] : fields)
            text += (text.empty() ? "" : ",") + value;
        return text;
    };
    // The header is taken from the keys of a record whose values do not matter, which keeps the
    // columns in step with the rows that csvRow writes.
    std::string csvHeader;
    for (const auto& [key, value] : OmmFields("1", "A"))
        csvHeader += (csvHeader.empty() ? "" : ",") + key;
    struct Case {
        const char* file;
        std::string reply;
        std::string refused; // the warning's text after the source
    };
    const std::string number = "The element set of BAD ISS (255<NUL>44) in '";
    const Case cases[] = {
        {"nul.kvn", NulRecords("", kvn, "", ""),
         "' was refused: its NORAD_CAT_ID '255<NUL>44' (line 29 of the file) holds a NUL character."},
        {"nul.xml", NulRecords("<ndm>", xml, "\n", "</ndm>"),
         "' was refused: its NORAD_CAT_ID '255<NUL>44' holds a NUL character."},
        {"nul.json", NulRecords("[", json, ",\n", "]"),
         "' was refused: its NORAD_CAT_ID '255<NUL>44' holds a NUL character."},
        {"nul.csv", NulRecords(csvHeader + "\n", csvRow, "\n", "\n"),
         "' was refused: its NORAD_CAT_ID '255<NUL>44' (line 3 of the file) holds a NUL character."},
        {"nul.3le",
         ThreeLineSet("GOOD ONE", "00011") + ThreeLineSet("BAD ISS", "00255", 21) + ThreeLineSet("GOOD THREE", "00033"),
         "' was refused: its line 1 (column 21, line 5 of the file) holds a NUL character."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Guards the test itself: if the NUL were lost while the text was put together, the reply
        // would be harmless and the case would check nothing.
        ASSERT_NE(c.reply.find('\0'), std::string::npos);
        // 11 and 33 were imported with the same epoch by the case before. Removing them makes them
        // new again, so that "Updated 2 ... of 2" can hold in each round.
        catalog_.Delete(11);
        catalog_.Delete(33);
        AddSatellite(255, "2024-01-01T00:00:00.000000");
        log_->Clear();
        const std::string source = UpdateFromOneUrl(c.file, c.reply);

        // The good set of 255 stays, the records around the NUL are read.
        EXPECT_EQ(EpochOf(255), "2024-01-01T00:00:00.000000");
        EXPECT_EQ(EpochOf(11), "2024-02-10T00:00:00.000000");
        EXPECT_EQ(EpochOf(33), "2024-02-10T00:00:00.000000");
        // 25544 is what "255<NUL>44" would give if the NUL were simply dropped and the digits
        // joined.
        EXPECT_FALSE(catalog_.LookupShared(25544));
        // The 3LE warning names the object without a number in brackets, while the other formats
        // give it as "(255<NUL>44)".
        const std::string refused = std::string(c.file) == "nul.3le"
                                        ? "The element set of BAD ISS in '" + source + c.refused
                                        : number + source + c.refused;
        // The whole log is compared, so a second warning or a general note about the reply would
        // fail. The refused record appears in neither of the two totals.
        EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"Updating GP data for '" + source + "'.", refused,
                                                           "Updated 2 GP data of 2 GP data read."}))
            << log_->Dump();
        EXPECT_EQ(log_->SeverityOf("NUL"), static_cast<int>(MessageSeverity::Warning));
    }
}

// Regression: the URL list's replies had the XML and JSON readers' faults.
// An element inside an OMM XML value was read as a keyword of its own and
// the value as its own text ("602<b>06</b>" wrote the set to a new satellite
// 602); a reply that opened with a NUL byte was taken for UTF-16 and lost
// whole, the log saying only "No GP data could be found."; a NUL between
// the digits of a JSON number lost the whole reply too. Now only the record
// that holds the fault is refused, with a warning naming the address, and a
// NUL outside every record is said to be passed over.
TEST_F(CelestrakTest, AReplyLosesOnlyTheRecordThatHoldsAnElementInAValueOrANul)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const auto xml = [](const Fields& fields) {
        std::string text = "<omm>";
        for (const auto& [key, value] : fields)
            text += "<" + key + ">" + value + "</" + key + ">";
        return text + "</omm>\n";
    };
    const auto json = [](const Fields& fields) {
        std::string text;
        for (const auto& [key, value] : fields) {
            // Only the text fields get quotes, unlike the JSON of the test above. The catalogue
            // number is thus a bare number, and a NUL between its digits lies outside any string.
            const bool quoted = key == "OBJECT_NAME" || key == "OBJECT_ID" || key == "EPOCH" || key == "CLASSIFICATION_TYPE";
            text += (text.empty() ? "" : ",") + ("\"" + key + "\":") + (quoted ? "\"" + value + "\"" : value);
        }
        return "{" + text + "}";
    };
    // An empty middle leaves just the two good records, for the case in which the NUL stands
    // before the document and belongs to no record.
    const auto xmlWith = [&](const std::string& head, const Fields& middle) {
        return head + "<ndm>\n" + xml(OmmFields("11", "GOOD ONE")) + (middle.empty() ? "" : xml(middle)) +
               xml(OmmFields("33", "GOOD THREE")) + "</ndm>\n";
    };
    Fields name = OmmFields("25544", "BAD ISS");
    // Index 0 is OBJECT_NAME. The catalogue number of this record is good, so a refusal shows that
    // an element inside any value checked this way costs the record, not just one inside the
    // number.
    name[0].second = "ALPHA <b>ONE</b>";
    const std::string nul(1, '\0');
    struct Case {
        const char* file;
        std::string reply;
        std::string warning; // "@" stands for the address
    };
    // Unlike the test above, the warning for the JSON record shows the number with the NUL left
    // out: "910<NUL>02" appears as 91002. The number 602 in the first case is the text before the
    // inner element.
    const Case cases[] = {
        {"number.xml", xmlWith("", OmmFields("602<b>06</b>", "BAD ISS")),
         "The element set of BAD ISS (602) in '@' was refused: its NORAD_CAT_ID holds the element <b> beside the text "
         "'602'."},
        {"name.xml", xmlWith("", name),
         "The element set of ALPHA (25544) in '@' was refused: its OBJECT_NAME holds the element <b> beside the text "
         "'ALPHA '."},
        {"nul.xml", xmlWith(nul, {}), "'@' holds a NUL character outside any element set; it was passed over."},
        {"nul.json",
         "[" + json(OmmFields("11", "GOOD ONE")) + "," + json(OmmFields("910" + nul + "02", "BAD ISS")) + "," +
             json(OmmFields("33", "GOOD THREE")) + "]",
         "The element set of BAD ISS (91002) in '@' was refused: its text outside any string holds a NUL character."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        catalog_.Delete(11);
        catalog_.Delete(33);
        log_->Clear();
        const std::string source = UpdateFromOneUrl(c.file, c.reply);

        EXPECT_EQ(EpochOf(11), "2024-02-10T00:00:00.000000");
        EXPECT_EQ(EpochOf(33), "2024-02-10T00:00:00.000000");
        // The count covers every wrong number at once: the text cut at the element, the joined
        // digits, and the record with the broken name.
        EXPECT_EQ(catalog_.GetCount(), 2u) << "no satellite 602, 25544 or 91002";
        std::string warning = c.warning;
        // The address holds the port of the server started for this case, so it is known only now.
        // Each warning in the table must contain one '@' for this.
        warning.replace(warning.find('@'), 1, source);
        EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"Updating GP data for '" + source + "'.", warning,
                                                           "Updated 2 GP data of 2 GP data read."}))
            << log_->Dump();
        EXPECT_EQ(log_->SeverityOf(warning), static_cast<int>(MessageSeverity::Warning));
    }
}

// The same for the services' CSV replies: a CelesTrak group's row that
// holds a NUL is refused with a warning naming the reply, the object and the
// field, the other rows are read, and the group keeps its members (a list
// with a refused row is not the whole group).
TEST_F(CelestrakTest, AGroupReplyWithANulRefusesOnlyThatRow)
{
    AddSatellite(255, "2024-01-01T00:00:00.000000");
    // 255 is a member beforehand and no longer has a readable row in the reply. As the group
    // follows its source by default, it would be taken out if the reply counted as a complete
    // list.
    groups_.GetOrCreate("Space Stations")->AddSatellite(255, catalog_.LookupShared(255).Get());
    std::string reply = GPCsv({{11, "GOOD ONE", "2024-02-10T00:00:00.000000"},
                               {25544, "BAD ISS", "2024-02-10T00:00:00.000000"},
                               {33, "GOOD THREE", "2024-02-10T00:00:00.000000"}});
    // Replaces the 7 characters ",25544," by the 8 characters of ",255<NUL>44,". The commas make
    // sure that the whole field is hit, and the explicit length carries the NUL into the string.
    reply.replace(reply.find(",25544,"), 7, std::string(",255\0" "44,", 8));
    FakeHttpServer server([&](const FakeRequest&) { return Reply(reply); }, LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    updater_->UpdateGPData();

    EXPECT_EQ(EpochOf(255), "2024-01-01T00:00:00.000000");
    EXPECT_EQ(EpochOf(11), "2024-02-10T00:00:00.000000");
    EXPECT_EQ(EpochOf(33), "2024-02-10T00:00:00.000000");
    EXPECT_EQ(GroupMembers("Space Stations"), (std::vector<uint32_t>{11, 33, 255}));
    // The source in the warning is host, path and query of the group's request. No line number is
    // given here, in contrast to the CSV file of the URL list.
    EXPECT_EQ(log_->Lines(),
              (std::vector<std::string>{
                  "Updating GP data for 'stations'.",
                  "The element set of BAD ISS (255<NUL>44) in 'localhost/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv'"
                  " was refused: its NORAD_CAT_ID '255<NUL>44' holds a NUL character.",
                  "Updated 2 GP data of 2 GP data read."}))
        << log_->Dump();
}

// A SATCAT row that holds a NUL is refused whole (read up to it, "U<NUL>S"
// would be the owner "U"), the other rows are applied; a directory reply
// that holds one is not kept as the mark of the last catalogue.
TEST_F(CelestrakTest, ASatcatReplyWithANulRefusesOnlyThatRow)
{
    AddSatellite(25544, "2024-02-20T00:00:00.000000");
    AddSatellite(5, "2024-02-20T00:00:00.000000");
    AddSatellite(50, "2024-02-20T00:00:00.000000");
    std::string satcat = "OBJECT_NAME,OBJECT_ID,NORAD_CAT_ID,OBJECT_TYPE,OWNER,LAUNCH_DATE,LAUNCH_SITE,DECAY_DATE,RCS\n"
                         "ISS (ZARYA),1998-067A,25544,PAY,ISS,1998-11-20,TYMSC,,399.0524\n"
                         "VANGUARD 1,1958-002B,5,PAY,U@S,1958-03-17,AFETR,,0.0800\n"
                         "ROCKET,1970-001B,50,R/B,PRC,1970-04-24,JSC,,\n";
    // The '@' is a placeholder, because a NUL inside the literal would end the text there. This
    // overload of replace takes a count and a character: one character out, one NUL in.
    satcat.replace(satcat.find('@'), 1, 1, '\0');
    std::string directory = "{\"lastModified\":\"2024-03-01 10:00\"}";
    FakeHttpServer server(SatcatService(directory, satcat, GPCsv({})), LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    profile_.WriteInt("TLE_UPDATE", "UPDATE_SATCAT", 1);
    updater_->UpdateGPData();

    EXPECT_EQ(catalog_.LookupShared(25544)->GetOwner(), "ISS");
    EXPECT_EQ(catalog_.LookupShared(50)->GetOwner(), "PRC");
    EXPECT_EQ(catalog_.LookupShared(5)->GetOwner(), "");
    // OBJECT_TYPE stands before the damaged column and is readable in itself. That it stays 0
    // shows that no part of the row was applied.
    EXPECT_EQ(catalog_.LookupShared(5)->GetObjectType(), 0);
    EXPECT_TRUE(log_->HasLine("The SATCAT row of 5 in 'localhost/pub/satcat.csv' was refused: its OWNER 'U<NUL>S' "
                              "holds a NUL character."))
        << log_->Dump();
    EXPECT_FALSE(log_->HasLine("held a NUL")) << log_->Dump();

    // A NUL in the header: no row is read (a column unknown by its name
    // would be applied to every row as empty).
    log_->Clear();
    now_ += 7200;
    // The directory has to differ from the stored one, or the update would report an unchanged
    // SATCAT and not fetch the catalogue with the bad header.
    directory = "{\"lastModified\":\"2024-03-02 10:00\"}";
    satcat = std::string("OBJECT_NAME,NORAD_CAT_ID,OW") + '\0' + "NER\nISS (ZARYA),25544,XX\n";
    updater_->UpdateGPData();
    // Neither "XX" from the row nor an empty owner: the value from the first update is still
    // there.
    EXPECT_EQ(catalog_.LookupShared(25544)->GetOwner(), "ISS");
    EXPECT_TRUE(log_->HasLine("The header line of 'localhost/pub/satcat.csv' holds a NUL character (column 3 "
                              "'OW<NUL>NER'); no row was read from it."))
        << log_->Dump();

    // A NUL in the directory reply: refused, the catalogue not fetched.
    log_->Clear();
    now_ += 7200;
    directory = std::string("{\"lastModified\":\"2024-03-03") + '\0' + "\"}";
    // Counted from here, so that the check does not depend on how many requests the two earlier
    // updates made.
    const size_t before = server.Requests().size();
    updater_->UpdateGPData();
    EXPECT_TRUE(log_->HasLine("The reply of 'localhost/satcat/jsonDir.php' holds a NUL byte; it was not used."))
        << log_->Dump();
    EXPECT_EQ(server.Requests().size(), before + 2) << "the group and the directory, not the catalogue";
    // Still the mark of the round before. Had the refused reply been stored, later updates would
    // compare against a text that belongs to no catalogue.
    EXPECT_EQ(profile_.GetString("CELESTRAK", "CELESTRAK_SATCAT_LAST_MODIFIED", ""),
              "{\"lastModified\":\"2024-03-02 10:00\"}");
}

// Dropped files reach the import as a list: a path holding ", " stays one
// path instead of being split at the comma.
TEST_F(CelestrakTest, ImportsAListOfPathsWholeEvenWithCommasInThem)
{
    // Copies the test file byte for byte under a name that contains the separator ', '. The check
    // for an empty text catches a missing source file, which would otherwise look like a failed
    // import.
    std::ifstream in(TestDataFile("pair.csv"), std::ios::binary);
    const std::string pair((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(pair.empty());
    const std::string odd = folder_.Write("two, names.csv", pair);

    EXPECT_FALSE(updater_->ImportFiles(std::vector<std::string>{odd}));
    EXPECT_EQ(catalog_.GetCount(), 2u) << log_->Dump();
    EXPECT_EQ(log_->GPDataChanged(), 1);
    // The joined form splits the name and finds neither half.
    log_->Clear();
    // The overload for a single string treats it as a list, giving "two" with its folder and
    // "names.csv" as separate paths.
    updater_->ImportFiles(odd);
    EXPECT_EQ(log_->GPDataChanged(), 0);

    GPUpdateWorker worker(*updater_);
    // A list without a usable path does not start the worker. Empty and blank entries count as
    // none, but between good paths, as two lines below, they are passed over and the rest is
    // imported.
    EXPECT_FALSE(worker.StartFileImport(std::vector<std::string>{}));
    EXPECT_FALSE(worker.StartFileImport(std::vector<std::string>{" ", ""}));
    ASSERT_TRUE(worker.StartFileImport(std::vector<std::string>{odd, "", TestDataFile("pair.kvn")}));
    // The import runs on the worker's thread, so the log may only be checked once it is idle. The
    // 30 seconds are an upper limit for a slow machine and not a delay.
    ASSERT_TRUE(worker.WaitUntilIdle(std::chrono::seconds(30)));
    // One announcement for the whole list, although it holds two files. The joined form above
    // posted nothing, so the count starts from 0.
    EXPECT_EQ(log_->GPDataChanged(), 1);
}

// Checks the shipped data file itself, without the fixture, a server or an update. It holds the
// file to the form the updater expects, so that a mistake in editing it shows up here.
TEST(ShippedGPUpdateFile, ListsGroupsOfTheDefaultServiceInTheReadersForm)
{
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlFile(std::string(SKYVANE_SOURCE_DIR) + "/resources/Data/GPUpdate.xml", document));
    const pugi::xml_node root = DocumentElement(document);
    // An empty profile makes CelestrakHost return the built-in host. The element's name has to
    // match it, because the reader takes the host from that name.
    MemoryProfileStore defaults;
    int servers = 0;
    for (const pugi::xml_node& server : root.children()) {
        ++servers;
        EXPECT_EQ(std::string(server.name()), CelestrakHost(defaults));
        const std::string query = server.attribute("Query").value();
        // First and last position are equal when the placeholder occurs once, but also when it is
        // missing, since both are then npos. The next check rules that out.
        EXPECT_EQ(query.find("%s"), query.rfind("%s")) << query; // exactly one placeholder
        EXPECT_NE(query.find("%s"), std::string::npos);
        EXPECT_EQ(std::string(server.attribute("Location").value()).front(), '/');
        int groups = 0;
        std::set<std::string> names;
        for (const pugi::xml_node& group : server.children()) {
            ++groups;
            const std::string name = group.attribute("Name").value();
            EXPECT_FALSE(name.empty());
            // A name that the encoding leaves unchanged appears in the request exactly as it
            // stands in the file.
            EXPECT_EQ(HttpFormEncode(name), name) << "group names need no encoding: " << name;
            EXPECT_TRUE(names.insert(name).second) << "listed twice: " << name;
            // The Description names the group the satellites go into. Without one, new satellites
            // would end up in the root group.
            EXPECT_FALSE(std::string(group.attribute("Description").value()).empty()) << name;
        }
        EXPECT_GT(groups, 10);
    }
    EXPECT_EQ(servers, 1);
}

} // namespace
