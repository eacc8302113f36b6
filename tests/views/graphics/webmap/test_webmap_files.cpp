// The KML and KMZ files the page asks the host to write: UTF-8 as given,
// the KMZ holding just "<base name>.kml", nothing left in the shared
// temporary folder, and only the file the user chose in "Save Active View".

#include "webmap_test_support.h"

#include "views/graphics/webmap/WebMapFiles.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace webmaptest;
namespace fs = std::filesystem;

namespace {

// Runs the KML and KMZ writers in a fresh folder for each test, both directly and through the
// host's saveKML and saveKMZ calls. In that folder, maps takes the output and tmp becomes TMPDIR,
// so that a stray temporary file shows up in its listing. A host call finds its RecordingTarget by
// the view number passed first, and the target's chosen path decides whether the write goes ahead.
// The tests then compare file contents as well as folder listings.
const std::string kKml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                         "<Document><Placemark><name>\xD0\x9C\xD0\x98\xD0\xA0 \xC3\xA9t\xC3\xA9</name></Placemark>"
                         "</Document></kml>\n";

class WebMapFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so it needs a writable string. The folder is made
        // before TMPDIR is changed, because temp_directory_path() reads that variable.
        std::string pattern = (fs::temp_directory_path() / "skyvane-webmap-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "maps");
        fs::create_directories(root_ / "tmp");
        // The shared temporary folder of this test: it must stay empty.
        oldTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    void TearDown() override
    {
        // An empty oldTmp_ stands for a TMPDIR that was not set, so the variable is removed again
        // instead of being left as an empty text.
        if (oldTmp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    static std::string Read(const fs::path& path)
    {
        // Binary mode keeps the bytes as written, so the text can be compared exactly.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<std::string> Names(const fs::path& folder)
    {
        std::vector<std::string> names;
        // The order of a directory listing is not fixed, so the lists compared with this one hold
        // one name at most. Subfolders are not entered.
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path root_;
    std::string oldTmp_;
};

} // namespace

TEST_F(WebMapFilesTest, KmzHoldsOneUtf8KmlNamedAfterTheArchive)
{
    RecordingTarget target;
    target.chosen = (root_ / "maps" / "orbit.kmz").string();
    // An older archive there with another entry is replaced whole.
    ASSERT_TRUE(WriteKmzFile(target.chosen, "old"));
    // The entry takes the archive's name at the time of writing. Written as other.kmz and then
    // renamed, orbit.kmz holds other.kml, an entry that the save below must not keep beside
    // orbit.kml.
    fs::rename(target.chosen, root_ / "maps" / "other.kmz");
    ASSERT_TRUE(WriteKmzFile((root_ / "maps" / "other.kmz").string(), "x"));
    fs::rename(root_ / "maps" / "other.kmz", target.chosen);

    ASSERT_EQ(webmap_host::InvokeByName("saveKMZ", {double(target.number), QString::fromStdString(target.chosen),
                                                    QString::fromStdString(kKml)}),
              S_OK);
    const auto entries = ArchiveEntries(target.chosen);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "orbit.kml");
    EXPECT_EQ(entries[0].second, kKml);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(entries[0].second.data(), entries[0].second.size()));
    EXPECT_STREQ(document.select_node("//name").node().child_value(), "\xD0\x9C\xD0\x98\xD0\xA0 \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Names(root_ / "maps"), std::vector<std::string>{"orbit.kmz"}) << "no work folder left";
    EXPECT_TRUE(Names(root_ / "tmp").empty()) << "the temporary folder gained a file";
}

TEST_F(WebMapFilesTest, OnlyTheChosenPathIsWritten)
{
    RecordingTarget target;
    const std::string kml = (root_ / "maps" / "a.kml").string();
    const std::string elsewhere = (root_ / "maps" / "b.kml").string();
    EXPECT_EQ(webmap_host::InvokeByName("saveKML", {double(target.number), QString::fromStdString(kml), "x"}),
              E_ACCESSDENIED)
        << "no save chosen yet";
    target.chosen = kml;
    EXPECT_EQ(webmap_host::InvokeByName("saveKML", {double(target.number), QString::fromStdString(elsewhere), "x"}),
              E_ACCESSDENIED);
    // This path, a.kmlz, begins with the chosen a.kml, so a match on the beginning of the path is
    // not enough.
    EXPECT_EQ(webmap_host::InvokeByName("saveKMZ", {double(target.number), QString::fromStdString(kml + "z"), "x"}),
              E_ACCESSDENIED);
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(webmap_host::InvokeByName("saveKML", {double(target.number), QString::fromStdString(kml),
                                                    QString::fromStdString(kKml)}),
              S_OK);
    EXPECT_EQ(Read(kml), kKml);
}

TEST_F(WebMapFilesTest, FailuresLeaveNothing)
{
    const std::string missingFolder = (root_ / "nowhere" / "x.kmz").string();
    EXPECT_FALSE(WriteKmzFile(missingFolder, kKml));
    EXPECT_FALSE(WriteKmlFile((root_ / "nowhere" / "x.kml").string(), kKml));
    // A folder in the way: the archive is built, then cannot take its place.
    fs::create_directories(root_ / "maps" / "busy.kmz" / "inside");
    // The subfolder keeps busy.kmz from being empty, and a file cannot replace such a folder; the
    // write must return false and clear away what it built.
    EXPECT_FALSE(WriteKmzFile((root_ / "maps" / "busy.kmz").string(), kKml));
    EXPECT_EQ(Names(root_ / "maps"), std::vector<std::string>{"busy.kmz"}) << "no work folder left";
    EXPECT_TRUE(Names(root_ / "tmp").empty());
}
