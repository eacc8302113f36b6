// The Space-Track client against a local HTTPS service: login with an encoded
// form and its session cookie, the GP query merged by epoch, the SATCAT,
// decay and TIP queries, and the decay view's refresh with its report
// throttle. The refresh beside an update is in test_gp_update_stress.cpp.

#include "model/core/Messages.h"
#include "model/astro/TimeHelpers.h"

#include "fake_reply.h"
#include "spacetrack_service.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

using namespace gptest;

// Without a time of day the result is midnight, which is how the dates in the tables below are
// meant.
SystemTime Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return MakeSystemTime(year, month, day, hour, minute, second);
}

bool Same(const SystemTime& a, const SystemTime& b)
{
    return SystemTimesEqual(a, b);
}

// Of four rows read, two are applied: 5, whose stored epoch is older, and 43013, which the
// catalogue lacks. 25544 has a later epoch stored and 7 is held, which gives "Updated 2 GP data of
// 4".
TEST_F(SpaceTrackTest, LoginThenGPQueryWithTheSessionCookieMergesByEpoch)
{
    AddSatellite(25544, "2024-02-20T00:00:00.000000"); // newer than the reply: kept
    AddSatellite(5, "2024-01-01T00:00:00.000000");     // older: replaced
    // The third argument holds the element set: the reply's epoch is later, yet the stored one
    // stays.
    AddSatellite(7, "2024-01-01T00:00:00.000000", true);
    service_.gpReply = GPCsv({{5, "VANGUARD 1", "2024-02-10T00:00:00.000000"},
                              {7, "FROZEN", "2024-02-10T00:00:00.000000"},
                              {25544, "ISS (ZARYA)", "2024-02-10T00:00:00.000000"},
                              {43013, "NEW", "2024-02-10T00:00:00.000000"}});
    updater_->UpdateGPData();

    const auto requests = server_.Requests();
    // Login and GP query only; the SATCAT and decay queries are not switched on here.
    ASSERT_EQ(requests.size(), 2u) << log_->Dump();
    EXPECT_EQ(requests[0].target, "/ajaxauth/login");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].target,
              "/basicspacedata/query/class/gp/predicates/OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,"
              "INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,"
              "NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT/decay_date/null-val/"
              "orderby/NORAD_CAT_ID%20asc/format/csv/");
    EXPECT_EQ(requests[1].headers.at("cookie"), kCookie);
    EXPECT_EQ(EpochOf(25544), "2024-02-20T00:00:00.000000");
    EXPECT_EQ(EpochOf(5), "2024-02-10T00:00:00.000000");
    EXPECT_EQ(EpochOf(7), "2024-01-01T00:00:00.000000");
    EXPECT_EQ(EpochOf(43013), "2024-02-10T00:00:00.000000");
    EXPECT_EQ(log_->Lines(), std::vector<std::string>{"Updated 2 GP data of 4 GP data read."}) << log_->Dump();
    // One notice covers the whole update, though two element sets changed.
    EXPECT_EQ(log_->GPDataChanged(), 1);
    // The source names no group: the satellite new to the catalogue joins
    // the root group, the others stay where they were (in none here).
    EXPECT_EQ(groups_.GetNames(), std::vector<std::string>{"Satellites"});
    EXPECT_EQ(GroupMembers("Satellites"), (std::vector<uint32_t>{43013}));
}

// The reply body decides, not the HTTP status: it has to be two double quotes, with at most a line
// end after them. A body that merely starts with them, such as "\"\"Failed", is a refusal. Each
// case is tried by a direct login and again through UpdateGPData, which logs in on its own.
TEST_F(SpaceTrackTest, LoginIsAcceptedOnlyForTwoDoubleQuotes)
{
    struct Case {
        const char* reply;
        bool succeeds;
    } cases[] = {{"\"\"", true}, {"\"\"\r\n", true}, {"", false}, {"{\"Login\":\"Failed\"}", false},
                 {"\"\"Failed", false}, {"OK", false}};
    // A header without rows is a valid reply, so a successful login ends in "Updated 0 GP data of
    // 0" and not in a failure.
    service_.gpReply = GPCsv({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        log_->Clear();
        service_.loginReply = c.reply;
        HttpSessionPtr session;
        HttpConnectionPtr connection;
        std::string error;
        EXPECT_EQ(updater_->LoginSpaceTrack(kUser, kPassword, error, session, connection), c.succeeds) << error;
        // A refused login leaves no connection behind, so the pointer itself tells whether queries
        // can follow.
        EXPECT_EQ(connection != nullptr, c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(error, "Failed to login to Space-Track. Please confirm your username and password.");
        }
        HttpClose(session, connection);
        updater_->UpdateGPData();
        if (c.succeeds) {
            EXPECT_TRUE(log_->HasLine("Updated 0 GP data of 0 GP data read."));
        } else {
            // The general line comes first and the reason second; Lines() is compared whole, so an
            // additional message would fail the test.
            EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"Failed to update GP data.",
                                                               "Failed to login to Space-Track. Please confirm your "
                                                               "username and password."}));
            EXPECT_EQ(log_->GPDataChanged(), 0);
        }
    }
    // A wrong password: the service's own refusal.
    HttpSessionPtr session;
    HttpConnectionPtr connection;
    std::string error;
    // The loop ended with "OK" as the reply. It is set back to the accepted form so that the
    // refusals below come from the credentials alone.
    service_.loginReply = "\"\"";
    EXPECT_FALSE(updater_->LoginSpaceTrack(kUser, "wrong", error, session, connection));
    EXPECT_FALSE(updater_->LoginSpaceTrack("", kPassword, error, session, connection));
}

// An update without a user name or password counts as not set up: it sends nothing and logs
// nothing, rather than reporting a failed login.
TEST_F(SpaceTrackTest, MissingCredentialsDoNothingAtAll)
{
    profile_.WriteString("TLE_UPDATE", "SPACETRACK_USERNAME", "");
    updater_->UpdateGPData();
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(log_->All().empty());
    // An undecryptable stored password reads as empty.
    profile_.WriteString("TLE_UPDATE", "SPACETRACK_USERNAME", kUser);
    // Eight bytes are one whole cipher block, so the value is not turned down for its length but
    // because it does not decrypt to a password.
    profile_.WriteBinary("TLE_UPDATE", "SPACETRACK_PASSWORD", {1, 2, 3, 4, 5, 6, 7, 8});
    updater_->UpdateGPData();
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(SpaceTrackTest, UnusableGPRepliesAreFailuresNotUpdatedZeroOfZero)
{
    // SATCAT is switched on so that its missing request shows that a bad GP reply ends the update.
    profile_.WriteInt("TLE_UPDATE", "UPDATE_SATCAT", 1);
    struct Case {
        const char* what;
        // The login page arrives with status 200, so the status alone cannot tell it from data;
        // the content has to be checked too.
        std::string reply;
        int status;
    } cases[] = {
        {"login page", "<html>\n<body>log in</body></html>", 200},
        {"error status", "server error", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_->Clear();
        service_.gpReply = c.reply;
        service_.gpStatus = c.status;
        // The server keeps the requests of all cases, so each case counts from where the last one
        // ended.
        const size_t before = server_.Requests().size();
        updater_->UpdateGPData();
        EXPECT_EQ(server_.Requests().size(), before + 2); // login and GP; no SATCAT query
        EXPECT_TRUE(log_->HasLine("Failed to update GP data.")) << log_->Dump();
        // HasLine also matches part of a line, so this rules out every "Updated ..." message
        // whatever its numbers.
        EXPECT_FALSE(log_->HasLine("Updated"));
        EXPECT_EQ(log_->GPDataChanged(), 0);
    }
}

// The SATCAT reply is used twice: to fill the satellites the catalogue knows and to count objects
// for the box score, including 60, which was never added.
TEST_F(SpaceTrackTest, SatcatQueryFillsTypesDatesOwnersAndSizes)
{
    AddSatellite(25544, "2024-02-20T00:00:00.000000");
    AddSatellite(5, "2024-02-20T00:00:00.000000");
    AddSatellite(40, "2024-02-20T00:00:00.000000");
    AddSatellite(50, "2024-02-20T00:00:00.000000");
    service_.gpReply = GPCsv({});
    // The rows cover a lower-case type (5), a decay date (40), an empty size (50), a row with
    // missing fields (60) and a line that is no row. The last must neither stop the import nor be
    // counted.
    service_.satcatReply = "\"OBJECT_NUMBER\",\"OBJECT_TYPE\",\"COUNTRY\",\"LAUNCH\",\"SITE\",\"DECAY\",\"RCS_SIZE\"\n"
                           "\"25544\",\"PAYLOAD\",\"ISS\",\"1998-11-20\",\"TYMSC\",\"\",\"LARGE\"\n"
                           "\"5\",\"payload\",\"US\",\"1958-03-17\",\"AFETR\",\"\",\"SMALL\"\n"
                           "\"40\",\"DEBRIS\",\"CIS\",\"1960-01-01\",\"TYMSC\",\"1961-05-06\",\"MEDIUM\"\n"
                           "\"50\",\"ROCKET BODY\",\"PRC\",\"1970-04-24\",\"JSC\",\"\",\"\"\n"
                           "\"60\",\"UNKNOWN\",\"FR\"\n"
                           "garbage line\n";
    profile_.WriteInt("TLE_UPDATE", "UPDATE_SATCAT", 1);
    updater_->UpdateGPData();
    // Login, GP and then SATCAT, so the catalogue query is the request at index 2.
    ASSERT_EQ(server_.Requests().size(), 3u) << log_->Dump();
    EXPECT_EQ(server_.Requests()[2].target,
              "/basicspacedata/query/class/satcat/predicates/OBJECT_NUMBER,OBJECT_TYPE,COUNTRY,LAUNCH,SITE,DECAY,"
              "RCS_SIZE/CURRENT/Y/format/csv");
    struct Want {
        uint32_t number;
        int type;
        const char* owner;
        // A year of 0 stands for no date.
        int launchYear;
        int decayYear;
        int rcs;
    } wants[] = {
        {25544, Satellite::kTypePayload, "ISS", 1998, 0, Satellite::kRcsLarge},
        {5, Satellite::kTypePayload, "US", 1958, 0, Satellite::kRcsSmall},
        {40, Satellite::kTypeDebris, "CIS", 1960, 1961, Satellite::kRcsMedium},
        {50, Satellite::kTypeRocketBody, "PRC", 1970, 0, Satellite::kRcsUnknown},
    };
    for (const Want& w : wants) {
        Satellite* satellite = nullptr;
        ASSERT_TRUE(catalog_.Lookup(w.number, satellite));
        EXPECT_EQ(satellite->GetObjectType(), w.type) << w.number;
        EXPECT_EQ(satellite->GetOwner(), w.owner) << w.number;
        EXPECT_EQ(satellite->GetLaunchDate().year, w.launchYear) << w.number;
        EXPECT_EQ(satellite->GetDecayDate().year, w.decayYear) << w.number;
        EXPECT_EQ(satellite->GetRadarCrossSectionClass(), w.rcs) << w.number;
    }
    SATCATOwnerCounts all;
    // "All" is the total over the owners. The payloads 25544 and 5 are in orbit, and the debris 40
    // has a decay date, so it counts as decayed.
    ASSERT_TRUE(references_.GlobalBoxScore().Lookup("All", all));
    EXPECT_EQ(all.payloadsOnOrbit, 2u);
    EXPECT_EQ(all.othersDecayed, 1u);
    EXPECT_EQ(all.othersOnOrbit, 2u); // the rocket body and the short line of "FR"
    // The counts are also written to a file, not just held in memory.
    EXPECT_TRUE(FileExists(UserDataReadPath(ReferenceCatalogs::kGlobalBoxScoreFile)));
}

// One rule applies a catalogue row whichever service sent it: CelesTrak's
// radar cross-section in square metres and Space-Track's size class give the
// same class (small below 0.1 m², medium up to 1 m², large above), and every
// other field lands alike.
TEST_F(SpaceTrackTest, BothServicesSatcatRowsSetTheSameCatalogueData)
{
    struct Case {
        const char* squareMetres; // CelesTrak's RCS column
        const char* size;         // Space-Track's RCS_SIZE
        int rcsClass;
    };
    // The pairs sit on the limits: 0.0999 is small but 0.1 already medium, and 1.0 still medium
    // but 1.0001 large. Empty, zero and negative areas give no size, so they are unknown and not
    // small.
    const Case cases[] = {
        {"0.0999", "SMALL", Satellite::kRcsSmall},   {"0.1", "MEDIUM", Satellite::kRcsMedium},
        {"1.0", "MEDIUM", Satellite::kRcsMedium},    {"1.0001", "LARGE", Satellite::kRcsLarge},
        {"399.0524", "LARGE", Satellite::kRcsLarge}, {"", "", Satellite::kRcsUnknown},
        {"0", "UNKNOWN", Satellite::kRcsUnknown},    {"-1", "", Satellite::kRcsUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.squareMetres);
        // Each service gets a satellite of its own, so neither import can hide what the other
        // failed to set.
        Satellite* fromCelestrak = AddSatellite(101, "2024-02-20T00:00:00.000000");
        Satellite* fromSpaceTrack = AddSatellite(102, "2024-02-20T00:00:00.000000");
        ASSERT_TRUE(fromCelestrak && fromSpaceTrack);
        // The downloads hand the texts over with CR LF line ends.
        updater_->ImportCelestrakSatcat(
            "NORAD_CAT_ID,OBJECT_TYPE,OWNER,LAUNCH_DATE,LAUNCH_SITE,DECAY_DATE,RCS\r\n"
            "101,DEB,PRC,2007-01-11,TSC,2023-05-06," + std::string(c.squareMetres) + "\r\n");
        // The same object in the other service's form: quoted fields, other column names and
        // "DEBRIS" where CelesTrak writes "DEB".
        ASSERT_TRUE(updater_->ApplySpaceTrackSatcat(
            "\"OBJECT_NUMBER\",\"OBJECT_TYPE\",\"COUNTRY\",\"LAUNCH\",\"SITE\",\"DECAY\",\"RCS_SIZE\"\r\n"
            "\"102\",\"DEBRIS\",\"PRC\",\"2007-01-11\",\"TSC\",\"2023-05-06\",\"" + std::string(c.size) + "\"\r\n"));
        for (Satellite* satellite : {fromCelestrak, fromSpaceTrack}) {
            SCOPED_TRACE(satellite->GetCatalogNumber());
            EXPECT_EQ(satellite->GetRadarCrossSectionClass(), c.rcsClass);
            EXPECT_EQ(satellite->GetObjectType(), Satellite::kTypeDebris);
            EXPECT_EQ(satellite->GetOwner(), "PRC");
            EXPECT_EQ(satellite->GetLaunchSite(), "TSC");
            EXPECT_EQ(satellite->GetLaunchDate().year, 2007);
            EXPECT_EQ(satellite->GetLaunchDate().day, 11);
            EXPECT_EQ(satellite->GetDecayDate().year, 2023);
            EXPECT_EQ(satellite->GetDecayDate().month, 5);
        }
    }
}

// Regression: a catalogue row's number was read by its leading digits
// (Space-Track "%d", CelesTrak strtoul), so a row numbered "101.9" or
// "101abc" gave satellite 101 another object's type, owner and dates. Such a
// row is passed over; the satellite keeps what it had.
TEST_F(SpaceTrackTest, SatcatRowsWhoseNumberIsNoWholeNumberArePassedOver)
{
    // Each text starts with, or could be converted to, the number of a satellite that exists, so a
    // lenient reader would find a target. "101E0" and "+101" are refused even though their value
    // is 101; only plain digits count.
    const std::pair<const char*, const char*> numbers[] = {
        {"101.9", "102.9"}, {"101abc", "102abc"}, {"101E0", "102E0"}, {"+101", "+102"}, {"101 1", "102 1"}};
    for (const auto& [number, spaceTrackNumber] : numbers) {
        SCOPED_TRACE(number);
        Satellite* fromCelestrak = AddSatellite(101, "2024-02-20T00:00:00.000000");
        Satellite* fromSpaceTrack = AddSatellite(102, "2024-02-20T00:00:00.000000");
        ASSERT_TRUE(fromCelestrak && fromSpaceTrack);
        updater_->ImportCelestrakSatcat("NORAD_CAT_ID,OBJECT_TYPE,OWNER,LAUNCH_DATE,LAUNCH_SITE,DECAY_DATE,RCS\r\n" +
                                        std::string(number) + ",DEB,PRC,2007-01-11,TSC,2023-05-06,1.5\r\n");
        // The result is still true: passing over a row does not make the reply a failure.
        ASSERT_TRUE(updater_->ApplySpaceTrackSatcat(
            "\"OBJECT_NUMBER\",\"OBJECT_TYPE\",\"COUNTRY\",\"LAUNCH\",\"SITE\",\"DECAY\",\"RCS_SIZE\"\r\n\"" +
            std::string(spaceTrackNumber) + "\",\"DEBRIS\",\"PRC\",\"2007-01-11\",\"TSC\",\"2023-05-06\",\"LARGE\"\r\n"));
        for (Satellite* satellite : {fromCelestrak, fromSpaceTrack}) {
            SCOPED_TRACE(satellite->GetCatalogNumber());
            // These are the values of a satellite that no catalogue row has touched. Any field of
            // the row that got through would show up here.
            EXPECT_EQ(satellite->GetObjectType(), Satellite::kTypeUnknown);
            EXPECT_EQ(satellite->GetOwner(), "");
            EXPECT_EQ(satellite->GetDecayDate().year, 0);
        }
    }
}

// A lower precedence number ranks higher. A row is taken if nothing is stored, if it ranks higher,
// or if it ranks equal with a later message; a decay date from the catalogue blocks it in any
// case. The query itself never looks back less than 60 days.
TEST_F(SpaceTrackTest, DecayQueryWidensToSixtyDaysAndFollowsPrecedence)
{
    struct Stored {
        uint32_t number;
        int precedence;
        SystemTime messageEpoch;
        SystemTime decayDate; // year 0: none
    } stored[] = {
        {101, 0, {}, {}},
        {102, 2, Time(2024, 1, 10), {}},
        {103, 2, Time(2024, 1, 10), {}},
        {104, 2, Time(2024, 1, 10), {}},
        {105, 3, Time(2024, 1, 10), {}},
        {106, 1, Time(2023, 12, 25), Time(2023, 12, 25)},
        {107, 0, {}, {}},
    };
    for (const Stored& s : stored) {
        Satellite* satellite = AddSatellite(s.number, "2024-02-20T00:00:00.000000");
        satellite->SetDecayPrecedence(s.precedence);
        satellite->SetDecayMessageEpoch(s.messageEpoch);
        // Year 0 means no decay date, and the setter is skipped so that the satellite stays
        // without one.
        if (s.decayDate.year)
            satellite->SetDecayDate(s.decayDate);
    }
    AddSatellite(108, "2024-02-20T00:00:00.000000");
    // A deleted satellite and the unknown number 999 both have rows in the reply; the update has
    // to get past them without a satellite to write to.
    catalog_.Delete(108);
    // Number 105 has no message epoch and 107 a precedence outside 1 to 4. The query asks for 1 to
    // 4 only, but the client checks again and does not rely on the service.
    service_.decayReply = "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"PRECEDENCE\"\n"
                          "\"101\",\"2024-01-15 10:00:00\",\"2024-02-01 00:00:00\",\"3\"\n"
                          "\"102\",\"2024-01-20 00:00:00\",\"2024-02-02 00:00:00\",\"3\"\n"
                          "\"103\",\"2024-01-20 00:00:00\",\"2024-02-03 00:00:00\",\"2\"\n"
                          "\"104\",\"2024-01-05 00:00:00\",\"2024-02-04 00:00:00\",\"2\"\n"
                          "\"105\",\"\",\"2024-02-05 06:30:00\",\"1\"\n"
                          "\"106\",\"2024-01-20 00:00:00\",\"2024-02-06 00:00:00\",\"3\"\n"
                          "\"107\",\"2024-01-20 00:00:00\",\"2024-02-07 00:00:00\",\"5\"\n"
                          "\"108\",\"2024-01-20 00:00:00\",\"2024-02-08 00:00:00\",\"1\"\n"
                          "\"999\",\"2024-01-20 00:00:00\",\"2024-02-09 00:00:00\",\"1\"\n";
    service_.gpReply = GPCsv({});
    service_.tipReply = "\"OBJECT_NUMBER\"\n";
    profile_.WriteInt("TLE_UPDATE", "UPDATE_DECAYS", 1);
    profile_.WriteInt("TLE_UPDATE", "DECAY_LIMIT_DAYS", 30);
    updater_->UpdateGPData();

    const auto targets = Targets();
    // Login, GP, decay and TIP, in this order.
    ASSERT_EQ(targets.size(), 4u) << log_->Dump();
    // The limit of 30 days is raised to 60: counted back from 2024-03-01 over February (29 days)
    // and January (31) that is 2024-01-01. "%3E" is the escaped ">".
    EXPECT_EQ(targets[2], "/basicspacedata/query/class/decay/DECAY_EPOCH/%3E2024-01-01/PRECEDENCE/1,2,3,4/orderby/"
                          "OBJECT_NUMBER%20asc/metadata/false/predicates/OBJECT_NUMBER,MSG_EPOCH,DECAY_EPOCH,PRECEDENCE/"
                          "format/csv");
    EXPECT_EQ(targets[3], "/basicspacedata/query/class/tip/MSG_EPOCH/%3E2024-01-01/predicates/OBJECT_NUMBER,MSG_EPOCH,"
                          "DECAY_EPOCH,WINDOW,LAT,LON,NEXT_REPORT/format/csv/orderby/OBJECT_NUMBER/metadata/false");
    // What each satellite must hold afterwards. An empty decay epoch means that the row was not
    // taken, since none of these satellites had one set beforehand.
    struct Want {
        uint32_t number;
        int precedence;
        SystemTime messageEpoch;
        SystemTime decayEpoch;
    } wants[] = {
        {101, 3, Time(2024, 1, 15, 10), Time(2024, 2, 1)},   // none stored: taken
        {102, 2, Time(2024, 1, 10), {}},                     // 3 does not replace 2
        {103, 2, Time(2024, 1, 20), Time(2024, 2, 3)},       // same precedence, later message
        {104, 2, Time(2024, 1, 10), {}},                     // same precedence, earlier message
        {105, 1, Time(2024, 2, 5, 6, 30), Time(2024, 2, 5, 6, 30)}, // no message epoch: the decay epoch
        {106, 1, Time(2023, 12, 25), Time(2023, 12, 25)},    // catalogue decay date wins
        {107, 0, {}, {}},                                    // precedence 5 is not used
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.number);
        Satellite* satellite = nullptr;
        ASSERT_TRUE(catalog_.Lookup(w.number, satellite));
        EXPECT_EQ(satellite->GetDecayPrecedence(), w.precedence);
        EXPECT_TRUE(Same(satellite->GetDecayMessageEpoch(), w.messageEpoch));
        EXPECT_TRUE(Same(satellite->GetDecayEpoch(), w.decayEpoch));
    }

    // A limit of 100 days asks for 100 days.
    profile_.WriteInt("TLE_UPDATE", "DECAY_LIMIT_DAYS", 100);
    // The second update sends four more requests, so its decay query is at index 6. 100 days
    // before 2024-03-01 is 2023-11-22.
    updater_->UpdateGPData();
    EXPECT_NE(Targets()[6].find("/DECAY_EPOCH/%3E2023-11-22/"), std::string::npos) << Targets()[6];
}

// A TIP message predicts a re-entry. If it was issued after the decay it predicts, the object is
// down, and the client records a decay with precedence 2 as well. A message older than the stored
// one changes nothing.
TEST_F(SpaceTrackTest, TipMessagesSetReentryDataAndLateOnesMeanDecay)
{
    Satellite* late = AddSatellite(201, "2024-02-20T00:00:00.000000");
    Satellite* early = AddSatellite(202, "2024-02-20T00:00:00.000000");
    Satellite* newer = AddSatellite(203, "2024-02-20T00:00:00.000000");
    // The stored message is from 15 February and the reply's from the 10th, so the window of 999
    // must not replace 5.
    newer->SetReentryMessageEpoch(Time(2024, 2, 15));
    newer->SetReentryWindow(5);
    service_.tipReply = "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"WINDOW\",\"LAT\",\"LON\",\"NEXT_REPORT\"\n"
                        "\"201\",\"2024-02-10 12:00:00\",\"2024-02-09 06:00:00\",\"120\",\"12.5\",\"-45.25\",\"0\"\n"
                        "\"202\",\"2024-02-10 12:00:00\",\"2024-02-20 06:00:00\",\"240\",\"-5\",\"100\",\"24\"\n"
                        "\"203\",\"2024-02-10 12:00:00\",\"2024-02-20 06:00:00\",\"999\",\"1\",\"1\",\"1\"\n";
    // A header without rows, so any decay data found below can only come from the TIP messages.
    service_.decayReply = "\"OBJECT_NUMBER\"\n";
    // Called directly, the refresh sends no GP query: login is request 0 and the decay query
    // request 1.
    ASSERT_TRUE(updater_->UpdateDecayData(30, kUser, kPassword, false));
    EXPECT_NE(Targets()[1].find("/DECAY_EPOCH/%3E2024-01-01/"), std::string::npos); // 30 -> 60 days

    EXPECT_TRUE(Same(late->GetReentryMessageEpoch(), Time(2024, 2, 10, 12)));
    EXPECT_TRUE(Same(late->GetReentryEpoch(), Time(2024, 2, 9, 6)));
    EXPECT_EQ(late->GetReentryWindow(), 120);
    EXPECT_FLOAT_EQ(late->GetReentryLatitude(), 12.5f);
    EXPECT_FLOAT_EQ(late->GetReentryLongitude(), -45.25f);
    EXPECT_EQ(late->GetDecayPrecedence(), 2); // issued after its own predicted decay
    EXPECT_TRUE(Same(late->GetDecayMessageEpoch(), Time(2024, 2, 10, 12)));
    EXPECT_TRUE(Same(late->GetDecayEpoch(), Time(2024, 2, 9, 6)));

    EXPECT_EQ(early->GetReentryWindow(), 240);
    EXPECT_EQ(early->GetReentryNextReport(), 24);
    // The message of 10 February predicts 20 February, so it is still a forecast and sets no
    // decay.
    EXPECT_EQ(early->GetDecayPrecedence(), 0);

    EXPECT_EQ(newer->GetReentryWindow(), 5); // its stored message is later
}

// Regression: the replies were cut at their first NUL byte and the row the
// cut ran through was read as complete: "255<NUL>44" gave satellite 255 the
// row's element set, catalogue, decay or re-entry data, and every row after
// it was lost. A row that holds a NUL is refused with a warning naming the
// query, the object and the field; the other rows are read.
TEST_F(SpaceTrackTest, RowsThatHoldANulAreRefusedAndTheOthersRead)
{
    // Built with a length, since a NUL inside a plain literal would end the text when it becomes a
    // string.
    const std::string nul(1, '\0');
    // Satellite 255 exists on purpose: it is the one that "255<NUL>44" would hit if the number
    // were cut at the NUL.
    for (const uint32_t number : {255u, 11u, 33u})
        AddSatellite(number, "2024-01-01T00:00:00.000000");
    service_.gpReply = GPCsv({{11, "GOOD ONE", "2024-02-10T00:00:00.000000"},
                              {25544, "BAD ISS", "2024-02-10T00:00:00.000000"},
                              {33, "GOOD THREE", "2024-02-10T00:00:00.000000"}});
    // The NUL is put in after the CSV has been built; the commas in the search text make sure that
    // the catalogue number is hit and not another field.
    service_.gpReply.replace(service_.gpReply.find(",25544,"), 7, ",255" + nul + "44,");
    // Here the number is whole and the NUL sits in the owner, so the row must be refused for a
    // field that does not identify the object. The TIP reply below does the same with its window.
    service_.satcatReply = "\"OBJECT_NUMBER\",\"OBJECT_TYPE\",\"COUNTRY\",\"LAUNCH\",\"SITE\",\"DECAY\",\"RCS_SIZE\"\n"
                           "\"11\",\"PAYLOAD\",\"US\",\"1998-11-20\",\"AFETR\",\"\",\"LARGE\"\n"
                           "\"255\",\"PAYLOAD\",\"U" + nul + "S\",\"1998-11-20\",\"AFETR\",\"\",\"LARGE\"\n"
                           "\"33\",\"DEBRIS\",\"PRC\",\"1970-04-24\",\"JSC\",\"\",\"SMALL\"\n";
    // The bad row comes first, so reading on to the row of 11 shows that nothing after a NUL is
    // lost.
    service_.decayReply = "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"PRECEDENCE\"\n"
                          "\"255" + nul + "44\",\"2024-01-15 10:00:00\",\"2024-02-01 00:00:00\",\"3\"\n"
                          "\"11\",\"2024-01-15 10:00:00\",\"2024-02-01 00:00:00\",\"3\"\n";
    service_.tipReply = "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"WINDOW\",\"LAT\",\"LON\",\"NEXT_REPORT\"\n"
                        "\"33\",\"2024-02-10 12:00:00\",\"2024-02-20 06:00:00\",\"240\",\"-5\",\"100\",\"24\"\n"
                        "\"255\",\"2024-02-10 12:00:00\",\"2024-02-20 06:00:00\",\"1" + nul + "20\",\"1\",\"1\",\"1\"\n";
    profile_.WriteInt("TLE_UPDATE", "UPDATE_SATCAT", 1);
    profile_.WriteInt("TLE_UPDATE", "UPDATE_DECAYS", 1);
    updater_->UpdateGPData();
    // Login, GP, SATCAT, decay and TIP: a refused row does not stop the queries that follow.
    ASSERT_EQ(server_.Requests().size(), 5u) << log_->Dump();

    Satellite* good = nullptr;
    Satellite* three = nullptr;
    Satellite* bad = nullptr;
    ASSERT_TRUE(catalog_.Lookup(11, good) && catalog_.Lookup(33, three) && catalog_.Lookup(255, bad));
    EXPECT_EQ(EpochOf(11), "2024-02-10T00:00:00.000000");
    EXPECT_EQ(EpochOf(33), "2024-02-10T00:00:00.000000");
    // Still the epoch it was added with, so no part of the bad GP row reached 255.
    EXPECT_EQ(EpochOf(255), "2024-01-01T00:00:00.000000");
    EXPECT_EQ(good->GetOwner(), "US");
    EXPECT_EQ(three->GetOwner(), "PRC");
    EXPECT_EQ(bad->GetOwner(), "");
    EXPECT_EQ(good->GetDecayPrecedence(), 3);
    EXPECT_EQ(bad->GetDecayPrecedence(), 0);
    EXPECT_EQ(three->GetReentryWindow(), 240);
    EXPECT_EQ(bad->GetReentryWindow(), 0);
    const std::string host = "localhost/basicspacedata/query/class/";
    // HasLine accepts part of a line, so for the longer queries the start and the end of the
    // warning are looked for separately. The summary says 2 of 2 because a refused row is not
    // counted as read.
    for (const std::string& line : std::vector<std::string>{
             "The element set of BAD ISS (255<NUL>44) in 'localhost/basicspacedata/query/class/gp/predicates/"
             "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
             "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,"
             "MEAN_MOTION_DOT,MEAN_MOTION_DDOT/decay_date/null-val/orderby/NORAD_CAT_ID%20asc/format/csv/' was "
             "refused: its NORAD_CAT_ID '255<NUL>44' holds a NUL character.",
             "The SATCAT row of 255 in '" + host + "satcat/",
             "' was refused: its COUNTRY 'U<NUL>S' holds a NUL character.",
             "The decay row of 255<NUL>44 in '" + host + "decay/",
             "' was refused: its OBJECT_NUMBER '255<NUL>44' holds a NUL character.",
             "The TIP row of 255 in '" + host + "tip/",
             "' was refused: its WINDOW '1<NUL>20' holds a NUL character.",
             std::string("Updated 2 GP data of 2 GP data read.")}) {
        EXPECT_TRUE(log_->HasLine(line)) << line << "\n" << log_->Dump();
    }
    EXPECT_EQ(log_->SeverityOf("NUL"), static_cast<int>(MessageSeverity::Warning));
}

// The refresh fails on every call, but the message appears only when enough time has passed since
// the last one shown. The clock is the variable now_, so months pass without waiting.
TEST_F(SpaceTrackTest, DecayRefreshFailuresAreReportedUnderAThrottle)
{
    service_.decayReply = "\"OBJECT_NUMBER\"\n";
    service_.tipReply = "\"OBJECT_NUMBER\"\n";
    const std::string text =
        "Decay view will not update as Space-Track login failed. Please check your Space-Track username and password.";
    // Makes one refresh fail at the given number of seconds after kStartTime and tells whether the
    // message was logged. Clearing the log first keeps an earlier message from counting.
    auto failAt = [&](int64_t offset, bool atOnce = false) {
        log_->Clear();
        now_ = kStartTime + offset;
        EXPECT_FALSE(updater_->UpdateDecayData(100, kUser, "wrong", atOnce));
        return log_->HasLine(text);
    };
    // Hourly for the first three reports, then daily, weekly, monthly.
    int64_t t = 1;
    EXPECT_TRUE(failAt(t));
    // t + 60 leaves t as it is, while t += moves it on, so t stays at the time of the last message
    // shown.
    EXPECT_FALSE(failAt(t + 60));
    EXPECT_TRUE(failAt(t += 3601));
    EXPECT_TRUE(failAt(t += 3601));
    EXPECT_FALSE(failAt(t + 3601)); // fourth report waits a day
    // The attempt that was kept quiet an hour after the third message does not restart the wait:
    // the day is counted from that message.
    EXPECT_TRUE(failAt(t += 86401));
    EXPECT_TRUE(failAt(t += 86401));
    EXPECT_TRUE(failAt(t += 86401));
    // Messages four to six came a day apart. From the seventh on the gap is 604800 seconds, each
    // step being tried one second beyond its limit.
    EXPECT_FALSE(failAt(t + 86401)); // seventh waits a week
    EXPECT_TRUE(failAt(t += 604801));
    EXPECT_TRUE(failAt(t += 604801));
    EXPECT_TRUE(failAt(t += 604801));
    EXPECT_FALSE(failAt(t + 604801)); // tenth waits a month
    // 2592000 seconds are 30 days, which is what a month means here.
    EXPECT_TRUE(failAt(t += 2592001));
    EXPECT_EQ(log_->SeverityOf("Decay view"), static_cast<int>(MessageSeverity::Warning));
    // Changed credentials report at once and restart the series.
    EXPECT_TRUE(failAt(t + 10, true));
    t += 10;
    // The message shown at once counts as the first of a new series, so the next is due after an
    // hour and no longer after a month.
    EXPECT_FALSE(failAt(t + 60));
    EXPECT_TRUE(failAt(t += 3601));
    // A success resets the series; empty credentials fail without a request.
    log_->Clear();
    now_ = kStartTime + (t += 10);
    EXPECT_TRUE(updater_->UpdateDecayData(7, kUser, kPassword, false));
    // A successful refresh logs nothing.
    EXPECT_TRUE(log_->Lines().empty());
    EXPECT_TRUE(failAt(t += 3601));
    EXPECT_FALSE(failAt(t + 60));
    const size_t requests = server_.Requests().size();
    // Without credentials the call returns before the login; the unchanged request count shows it.
    EXPECT_FALSE(updater_->UpdateDecayData(7, "", "", false));
    EXPECT_EQ(server_.Requests().size(), requests);
}

// The queries check their handles themselves, so a caller whose login failed gets false and
// nothing is sent.
TEST_F(SpaceTrackTest, QueriesOnMissingHandlesReturnFalse)
{
    EXPECT_FALSE(updater_->QuerySpaceTrackSatcat(nullptr, nullptr));
    EXPECT_FALSE(updater_->QuerySpaceTrackDecays(nullptr, nullptr, 60));
    EXPECT_FALSE(updater_->QuerySpaceTrackTip(nullptr, nullptr));
    EXPECT_TRUE(server_.Requests().empty());
}

} // namespace
