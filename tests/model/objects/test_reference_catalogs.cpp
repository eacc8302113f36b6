// Owner and launch-site name tables, the shipped tables, and the global and
// local box scores with SATCAT_Global.xml.

#include "model/core/Paths.h"
#include "TestPaths.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/core/Xml.h"

#include "data_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A private user-data folder and program folder per test.
class ReferenceCatalogsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test and calls this before the test body, so the
    // tests share no files. The tests write below root_ / "program" / "Data" for shipped files and
    // look below root_ / "user" for saved ones.
    void SetUp() override
    {
        folders_.emplace("refcat");
        root_ = folders_->Root();
    }
    // gtest runs this even after a failed ASSERT has left the test body, so the folder object is
    // destroyed at the end of every test and before the next fixture builds its own.
    void TearDown() override { folders_.reset(); }
    void Write(const fs::path& path, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // loader opens the file. The folder must already exist, since ofstream creates files but
        // not folders.
        std::ofstream(path) << text;
    }
    // Optional, so that its lifetime runs from SetUp to TearDown instead of starting with the
    // fixture object.
    std::optional<ScopedDataFolders> folders_;
    fs::path root_;
};

TEST_F(ReferenceCatalogsTest, AbbreviationAttributesAreReadUpToTheFirstMissingOne)
{
    // Entries are recognised by their attributes, not their tag: X and Y count like Owner. An
    // empty ABBR1 does not end the reading, so USA in ABBR2 is still taken, while the absent ABBR3
    // hides ABBR4.
    Write(root_ / "program" / "Data" / ReferenceCatalogs::kOwnersFile,
          R"(<Any>
               <Owner NAME="United States" ABBR0="US" ABBR1="" ABBR2="USA" ABBR4="NOTREAD"/>
               <Owner NAME="Nobody" ABBR1="SKIPPED"/>
               <Owner NAME="" ABBR0="EMPTYNAME"/>
               <Owner ABBR0="NONAME"/>
               <!-- a comment between entries -->
               <X NAME="France" ABBR0="FR"/>
               <Y NAME="Republic of France" ABBR0="FR"/>
             </Any>)");
    ReferenceCatalogs refs;
    int calls = 0;
    // The callback returns true on each call, because ++calls is at least 1, so the load runs to
    // its end.
    ASSERT_TRUE(refs.LoadOwners([&](int64_t, int64_t, std::string_view) { return ++calls > 0; }));
    EXPECT_GT(calls, 0) << "the progress callback runs between entries";

    // A code without an entry comes back unchanged, so the rows whose two strings are equal are
    // those that must not be in the table.
    const struct {
        const char* abbreviation;
        const char* want;
    } cases[] = {
        {"US", "United States"},
        {"USA", "United States"},
        {"NOTREAD", "NOTREAD"},       // after the missing ABBR3
        {"SKIPPED", "SKIPPED"},       // ABBR0 missing: the entry gives nothing
        {"EMPTYNAME", "EMPTYNAME"},   // empty NAME skips the entry
        {"NONAME", "NONAME"},
        {"FR", "Republic of France"}, // a later entry replaces the mapping
        {"us", "us"},                 // case-sensitive
        {"XYZ", "XYZ"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refs.GetOwnerName(c.abbreviation), c.want) << "abbreviation '" << c.abbreviation << "'";
    // The three are US, USA and FR. The empty ABBR1 adds no entry, and the second FR replaces the
    // first instead of adding one.
    EXPECT_EQ(refs.GetOwnerCount(), 3u);
}

TEST_F(ReferenceCatalogsTest, MissingOrBrokenFilesLeaveEmptyTablesSilently)
{
    ReferenceCatalogs refs;
    EXPECT_FALSE(refs.LoadLaunchSites());
    EXPECT_EQ(refs.GetLaunchSiteCount(), 0u);
    EXPECT_EQ(refs.GetLaunchSiteName("AFETR"), "AFETR");

    // The start tag of the site is complete, but neither element is closed. The document fails to
    // parse as a whole, and nothing is kept from the part that was readable.
    Write(root_ / "program" / "Data" / ReferenceCatalogs::kLaunchSitesFile, "<Sites><Site NAME='x' ABBR0='A'>");
    EXPECT_FALSE(refs.LoadLaunchSites());
    EXPECT_EQ(refs.GetLaunchSiteCount(), 0u);
}

TEST_F(ReferenceCatalogsTest, ShippedTablesNameTheCommonCodes)
{
    ReferenceCatalogs refs;
    // The full path goes round the fixture's private program folder, which holds no tables in this
    // test.
    const std::string folder = std::string(SKYVANE_SOURCE_DIR) + "/resources/Data/";
    ASSERT_TRUE(refs.LoadOwnersFrom(folder + ReferenceCatalogs::kOwnersFile));
    ASSERT_TRUE(refs.LoadLaunchSitesFrom(folder + ReferenceCatalogs::kLaunchSitesFile));
    // Lower bounds instead of exact counts let the shipped tables grow without a change here.
    EXPECT_GE(refs.GetOwnerCount(), 100u);
    EXPECT_GE(refs.GetLaunchSiteCount(), 30u);
    const std::pair<const char*, const char*> owners[] = {
        {"US", "United States"}, {"PRC", "People's Republic of China"}, {"ESA", "European Space Agency"},
        {"ISS", "International Space Station"}, {"TBD", "To Be Determined"}};
    for (const auto& [code, name] : owners)
        EXPECT_EQ(refs.GetOwnerName(code), name) << code;
    // A failed lookup echoes the code, so any other answer proves that a name exists without
    // fixing its wording.
    EXPECT_NE(refs.GetOwnerName("CIS"), "CIS");
    const char* sites[] = {"AFETR", "AFWTR", "TYMSC", "PLMSC", "FRGUI", "JSC", "XICLF", "TAISC", "SRILR", "TANSC",
                           "VOSTO", "WLPIS", "KWAJ", "RLLB"};
    for (const char* code : sites)
        EXPECT_NE(refs.GetLaunchSiteName(code), code) << code << " has no name";

    // The build copies them into the build tree's program folder.
    const std::string built = std::string(SKYVANE_BINARY_DIR) + "/bin/Data/";
    EXPECT_TRUE(FileExists(built + ReferenceCatalogs::kOwnersFile));
    EXPECT_TRUE(FileExists(built + ReferenceCatalogs::kLaunchSitesFile));
}

TEST_F(ReferenceCatalogsTest, GlobalBoxScoreIsReadFromTheShippedCopyAndSavedToUserData)
{
    // Only the program folder gets a file, so the first load has no user copy to read and must
    // fall back to this one.
    Write(root_ / "program" / "Data" / ReferenceCatalogs::kGlobalBoxScoreFile,
          R"(<Owners UPDATE_TIME_YEAR="2024" UPDATE_TIME_MONTH="5" UPDATE_TIME_DAY="17">
               <Owner ABBR="US"><PAYLOAD ON_ORBIT="10" DECAYED="2"/><OTHER ON_ORBIT="3" DECAYED="4"/></Owner>
             </Owners>)");
    ReferenceCatalogs refs;
    // Put in before the load so that the local count of 0 below shows a table being emptied, not
    // one that was empty from the start.
    refs.AddToLocalBoxScore("PRC", 1, false, false);
    ASSERT_TRUE(refs.LoadGlobalBoxScore());

    SATCATBoxScore global, local;
    refs.GetBoxScore(global, true);
    refs.GetBoxScore(local, false);
    SATCATOwnerCounts us;
    ASSERT_TRUE(global.Lookup("US", us));
    // The order is payloads on orbit, payloads decayed, others on orbit, others decayed.
    EXPECT_EQ(us, (SATCATOwnerCounts{10, 2, 3, 4}));
    EXPECT_EQ(local.GetCount(), 0u) << "loading empties the local box score";
    EXPECT_EQ(local.GetUpdateTime().year, 2024);
    EXPECT_EQ(local.GetUpdateTime().day, 17);

    // A payload that has not decayed raises the first count from 10 to 11, which tells the saved
    // file from the shipped one below.
    refs.AddToGlobalBoxScore("US", true, false);
    SystemTime now{};
    now.year = 2026;
    now.month = 12;
    now.day = 12;
    ASSERT_TRUE(refs.SaveGlobalBoxScore(now));
    const fs::path saved = root_ / "user" / ReferenceCatalogs::kGlobalBoxScoreFile;
    ASSERT_TRUE(fs::exists(saved)) << "the save goes to the user data folder";
    refs.GetBoxScore(local, false);
    EXPECT_EQ(local.GetUpdateTime().year, 2026) << "the local box score takes the saved date";

    // A second object shares only the files with the first. The program copy still says 10, so
    // reading 11 proves that the user copy is preferred.
    ReferenceCatalogs again;
    ASSERT_TRUE(again.LoadGlobalBoxScore());
    again.GetBoxScore(global, true);
    ASSERT_TRUE(global.Lookup("US", us));
    EXPECT_EQ(us, (SATCATOwnerCounts{11, 2, 3, 4})) << "read from the user copy now";
    EXPECT_EQ(global.GetUpdateTime().month, 12);

    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlFile(saved.string(), document));
    EXPECT_STREQ(DocumentElement(document).name(), "Owners");
}

TEST_F(ReferenceCatalogsTest, UserDefinedSatellitesNeverCountInTheLocalBoxScore)
{
    ReferenceCatalogs refs;
    // The last argument marks the satellite as user-defined. Not even an owner row with zero
    // counts may appear for it.
    refs.AddToLocalBoxScore("US", 1, false, true);
    SATCATBoxScore local;
    refs.GetBoxScore(local, false);
    EXPECT_EQ(local.GetCount(), 0u);

    // Type 1 on orbit goes to the first count and type 3 decayed to the last, which gives {1, 0,
    // 0, 1}.
    refs.AddToLocalBoxScore("US", 1, false, false);
    refs.AddToLocalBoxScore("US", 3, true, false);
    refs.RemoveFromLocalBoxScore("US", 1, false, true); // user-defined: no change
    refs.GetBoxScore(local, false);
    SATCATOwnerCounts us;
    ASSERT_TRUE(local.Lookup("US", us));
    EXPECT_EQ(us, (SATCATOwnerCounts{1, 0, 0, 1}));
    refs.RemoveFromLocalBoxScore("US", 1, false, false);
    refs.GetBoxScore(local, false);
    // "All" is looked up like an owner and holds the totals. Removing the payload leaves only the
    // decayed object, {0, 0, 0, 1}.
    ASSERT_TRUE(local.Lookup("All", us));
    EXPECT_EQ(us, (SATCATOwnerCounts{0, 0, 0, 1}));

    // The local score still holds an object here, so the count of 0 afterwards shows that a failed
    // load empties it too.
    EXPECT_FALSE(refs.LoadGlobalBoxScore()) << "no file anywhere";
    refs.GetBoxScore(local, false);
    EXPECT_EQ(local.GetCount(), 0u);
}

} // namespace
