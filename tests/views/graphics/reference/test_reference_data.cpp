// The reference-data object: the five collections loaded from a program
// folder, with one warning naming each missing or rejected file.

#include "reference_test_support.h"
#include "tests/model/support/data_folders.h"
#include "tests/model/support/kept_reports.h"
#include "views/graphics/reference/ReferenceData.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace reference_test;

namespace {

// Runs the reference-data object on a temporary program folder and checks both what it loaded and
// what it warned about. A test typically writes a good set of files, removes or overwrites some,
// and calls LoadAll, whose callback gathers the warnings in the fixture. The collections are then
// compared by size or by single entries, so that a bad file is seen to cost its own data and not
// that of the others. Lines holding a NUL take another route: they are reported to the
// notification sink, which the last test attaches for the time of the load.
class ReferenceDataFolder : public ::testing::Test {
protected:
    // Must stay declared before program_, whose initializer calls folders_.Root(); members are
    // initialized in the order of declaration.
    ScopedDataFolders folders_{"reference"};
    // The trailing slash is needed because folder names are appended directly, as the expected
    // text of the missing-folder warning shows.
    std::string program_ = (folders_.Root() / "program").string() + "/";
    std::vector<std::string> warnings_;

    std::filesystem::path Boundaries(const char* name) const { return folders_.Root() / "program" / "BOUNDARIES" / name; }
    std::filesystem::path Constellations(const char* name) const
    {
        return folders_.Root() / "program" / kConstellationFolder / name;
    }

    void WriteGoodFiles()
    {
        // One part of two points. It reads back as three points, since a separator follows the
        // part, and this is where the sizes of 3 in the tests come from.
        const Bytes line = ShapeFile({Record(PolyContent(3, {0}, {{-100.0, 49.0}, {-95.0, 49.0}}))});
        for (const char* name : {ReferenceData::kCountryBoundaryFile, ReferenceData::kCoastlineFile,
                                 ReferenceData::kLakeFile, ReferenceData::kInternalBoundaryFile,
                                 ReferenceData::kCountriesForInternalFile})
            WriteFile(Boundaries(name), line);
        WriteFile(Constellations(BrightStarCatalog::kFileName), StarRecord("2491", "9Alp CMa") + "\n");
        // Two lines with one abbreviation, so they form a single entry with two vertices.
        WriteFile(Constellations(ConstellationBoundaries::kFileName), "6.75 -16.7 CMA\n7.0 -20.0 CMA\n");
        WriteFile(Constellations(ConstellationLines::kFileName), "# CMa Canis Major\n2491 2294\n");
        WriteFile(Constellations(ConstellationNames::kFileName), "06.75  -22.00  CMA Canis Major\n");
    }

    ReferenceData LoadAll()
    {
        // The callback captures the fixture and not a local, so it stays valid after the object is
        // returned from here.
        ReferenceData data(program_, [this](const std::string& text) { warnings_.push_back(text); });
        data.LoadBoundaries();
        // The order of these calls shows in the last test, which expects the star catalog's report
        // before that of the labels.
        data.LoadBrightStars();
        data.LoadConstellationBoundaries();
        data.LoadConstellationLines();
        data.LoadConstellationNames();
        return data;
    }

    // The warnings that name the file; every warning names exactly one.
    int WarningsNaming(const std::filesystem::path& path) const
    {
        return static_cast<int>(std::count_if(warnings_.begin(), warnings_.end(), [&](const std::string& w) {
            // The closing quote is part of the search, so a path that is merely the beginning of a
            // longer one does not match.
            return w.find(path.string() + "'") != std::string::npos;
        }));
    }
};

TEST_F(ReferenceDataFolder, GoodFilesFillEveryCollectionWithoutWarnings)
{
    WriteGoodFiles();
    const ReferenceData data = LoadAll();
    // The message after << is evaluated on failure alone, when the list has a front element.
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    EXPECT_EQ(data.CountryBoundaries().Size(), 3u);
    EXPECT_EQ(data.Coastlines().Size(), 6u); // coastline and lakes together
    EXPECT_EQ(data.InternalBoundaries().Size(), 3u);
    EXPECT_EQ(data.CountriesWithInternalBoundaries().Size(), 3u);
    // The catalog has its full size although one star was written: it is indexed by HR number, and
    // isValid tells whether a slot was filled.
    ASSERT_EQ(data.BrightStars().Size(), BrightStarCatalog::kSize);
    EXPECT_TRUE(data.BrightStars()[2491].isValid);
    ASSERT_EQ(data.ConstellationBoundaryData().Entries().size(), 1u);
    EXPECT_EQ(data.ConstellationBoundaryData().Entries()[0].vertices.size(), 2u);
    ASSERT_EQ(data.ConstellationFigures().Entries().size(), 1u);
    ASSERT_EQ(data.ConstellationLabels().Entries().size(), 1u);
}

TEST_F(ReferenceDataFolder, EachMissingFileCostsOneWarningNamingIt)
{
    // The empty folder has to exist. Without it the five boundary files would share one warning
    // about the folder, as the next test shows.
    std::filesystem::create_directories(folders_.Root() / "program" / ReferenceData::kBoundaryFolder);
    const ReferenceData data = LoadAll();
    const std::filesystem::path files[] = {
        Boundaries(ReferenceData::kCountryBoundaryFile),  Boundaries(ReferenceData::kCoastlineFile),
        Boundaries(ReferenceData::kLakeFile),             Boundaries(ReferenceData::kInternalBoundaryFile),
        Boundaries(ReferenceData::kCountriesForInternalFile), Constellations(BrightStarCatalog::kFileName),
        Constellations(ConstellationBoundaries::kFileName), Constellations(ConstellationLines::kFileName),
        Constellations(ConstellationNames::kFileName)};
    // Five boundary files and four constellation files make nine. Together with one warning per
    // file below, this rules out extra warnings.
    EXPECT_EQ(warnings_.size(), std::size(files));
    for (const auto& file : files)
        EXPECT_EQ(WarningsNaming(file), 1) << file;
    EXPECT_EQ(data.Coastlines().Size(), 0u);
    // A catalog that was never read has size 0, not a full set of invalid slots.
    EXPECT_EQ(data.BrightStars().Size(), 0u);
    EXPECT_TRUE(data.ConstellationFigures().Entries().empty());
}

TEST_F(ReferenceDataFolder, AMissingBoundariesFolderCostsOneWarning)
{
    WriteGoodFiles();
    std::filesystem::remove_all(folders_.Root() / "program" / ReferenceData::kBoundaryFolder);
    const ReferenceData data = LoadAll();
    // Asserted, because the next line reads the first warning.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], "The reference data folder '" + program_ + "BOUNDARIES' does not exist; what its files hold is not drawn.");
    EXPECT_EQ(data.Coastlines().Size(), 0u);
    // The star catalog lies in the constellation folder, so the missing boundary folder must not
    // affect it.
    EXPECT_TRUE(data.BrightStars()[2491].isValid);
}

// A file that opens but holds nothing usable is rejected with its own text;
// the other collections load as usual.
TEST_F(ReferenceDataFolder, RejectedFilesCostOneWarningEach)
{
    WriteGoodFiles();
    const std::filesystem::path lakes = Boundaries(ReferenceData::kLakeFile);
    const std::filesystem::path catalog = Constellations(BrightStarCatalog::kFileName);
    const std::filesystem::path names = Constellations(ConstellationNames::kFileName);
    WriteFile(lakes, BinaryNoise(4000, 3));
    // Noise can hold digits where a record's columns are: letters and blanks cannot.
    WriteFile(catalog, std::string(1 << 20, 'x') + "\n" + std::string(200, ' ') + "\n");
    // Five characters, fewer than the 18 a label line needs, so the file opens but gives no entry.
    WriteFile(names, std::string("short\n"));
    const ReferenceData data = LoadAll();
    ASSERT_EQ(warnings_.size(), 3u);
    for (const auto& file : {lakes, catalog, names})
        EXPECT_EQ(WarningsNaming(file), 1) << file;
    for (const std::string& w : warnings_)
        EXPECT_NE(w.find("no usable data"), std::string::npos) << w;
    EXPECT_EQ(data.Coastlines().Size(), 3u); // the coastline file's points stay
    EXPECT_EQ(data.CountryBoundaries().Size(), 3u);
    EXPECT_EQ(data.ConstellationFigures().Entries().size(), 1u);
}

// Regression: a NUL in a line of a text file cut the field it stood in (a
// magnitude "1<NUL>.46" read as 1, a right ascension's seconds as 0) without
// a word. Such a line is left out, one warning names the file, and the lines
// after it are read.
TEST_F(ReferenceDataFolder, LinesHoldingANulAreLeftOutWithOneWarning)
{
    WriteGoodFiles();
    const std::filesystem::path catalog = Constellations(BrightStarCatalog::kFileName);
    const std::filesystem::path names = Constellations(ConstellationNames::kFileName);
    // Built by count and character: a string made from the literal "\0" would be empty, since the
    // conversion stops at the first NUL.
    const std::string nul(1, '\0');
    WriteFile(catalog, StarRecord("2491", "9Alp CMa") + "\n" + StarRecord("1713", "19Bet Ori", "051432.3", "-",
                                                                           "081205", "0" + nul + ".12") +
                           "\n" + StarRecord("2326", "Alp Car", "062357.1", "-", "524145", "-0.72") + "\n");
    WriteFile(names, "06.75  -22.00  CMA Canis" + nul + " Major\n05.50  -05.00  ORI Orion\n");
    auto kept = std::make_shared<KeptReports>();
    AttachNotificationSink(kept);
    const ReferenceData data = LoadAll();
    // Detached before the checks, so an assertion that leaves the test early cannot leave the sink
    // attached for later tests. The local pointer keeps the reports readable.
    AttachNotificationSink(nullptr);
    // Both files still hold a usable line, so the callback that reports missing or rejected files
    // stays silent.
    EXPECT_TRUE(warnings_.empty());
    EXPECT_TRUE(data.BrightStars()[2491].isValid);
    EXPECT_FALSE(data.BrightStars()[1713].isValid);
    EXPECT_TRUE(data.BrightStars()[2326].isValid);
    ASSERT_EQ(data.ConstellationLabels().Entries().size(), 1u);
    EXPECT_EQ(kept->Texts(),
              (std::vector<std::string>{"Lines of the reference data file '" + catalog.string() +
                                            "' holding a NUL character were not read (1; the first is line 2).",
                                        "Lines of the reference data file '" + names.string() +
                                            "' holding a NUL character were not read (1; the first is line 1)."}));
}

} // namespace
