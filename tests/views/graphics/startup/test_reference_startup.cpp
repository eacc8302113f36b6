// The reference data through the application's real start-up: the five
// start-up steps run its loaders on a private program folder, the collections
// are filled when start-up is done, and a missing BOUNDARIES folder costs one
// warning while start-up goes on.

#include "app_test_support.h"
#include "reference_test_support.h"
#include "views/graphics/reference/ReferenceData.h"

#include <gtest/gtest.h>

namespace {

using apptest::Args;
using apptest::DrainEvents;
using apptest::TestFolders;
using apptest::TestFrameFactory;
using namespace reference_test;

// Runs the application's start-up on a few small reference files and looks at what the loaders
// left in a ReferenceData. SetUp writes the files; each test then builds its own ReferenceData,
// installs the loaders in the application's shared services and only then calls InitInstance,
// which runs them. What start-up logged is read from the frame the factory made last. The hooks
// refer to an object local to the test body, so TearDown has to clear them.
class ReferenceStartupTest : public ::testing::Test {
protected:
    TestFolders folders_{"reference"};
    TestFrameFactory factory_;

    void SetUp() override
    {
        const std::filesystem::path program = folders_.Program();
        // One line of two points. The tests count 3 positions for it once loaded, not 2, so the
        // expected sizes are multiples of 3.
        const Bytes border = ShapeFile({Record(PolyContent(3, {0}, {{-122.8, 49.0}, {-95.0, 49.0}}))});
        // The same line goes into all five files. The coastline and lake files share one
        // collection, so Coastlines() ends at 6 and the other three at 3.
        for (const char* name : {ReferenceData::kCountryBoundaryFile, ReferenceData::kCoastlineFile,
                                 ReferenceData::kLakeFile, ReferenceData::kInternalBoundaryFile,
                                 ReferenceData::kCountriesForInternalFile})
            WriteFile(program / "BOUNDARIES" / name, border);
        const std::filesystem::path constellations = program / kConstellationFolder;
        // This single record still brings Size() to kSize, so a loaded star is told from an empty
        // slot by isValid.
        WriteFile(constellations / BrightStarCatalog::kFileName, StarRecord("2491", "9Alp CMa") + "\n");
        WriteFile(constellations / ConstellationBoundaries::kFileName, "6.75 -16.7 CMA\n7.0 -20.0 CMA\n");
        WriteFile(constellations / ConstellationLines::kFileName, "# CMa Canis Major\n2491 2294\n");
        WriteFile(constellations / ConstellationNames::kFileName, "06.75  -22.00  CMA Canis Major\n");
    }

    void TearDown() override
    {
        // The hooks point at this test's data.
        StartupServices& services = CSkyvaneApp::Services();
        services.loadBoundaries = nullptr;
        services.loadBrightStars = nullptr;
        services.loadConstellationBoundaries = nullptr;
        services.loadConstellationLines = nullptr;
        services.loadConstellationNames = nullptr;
    }

    // The log lines that are about the reference data.
    std::vector<std::string> ReferenceWarnings() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : factory_.last->LogLines())
            if (line.find("reference data") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(ReferenceStartupTest, TheFiveStepsLoadEveryCollection)
{
    ReferenceData data(ProgramFolder());
    InstallReferenceDataLoaders(data, CSkyvaneApp::Services());
    CSkyvaneApp app;
    // Which collections are filled when each step is announced: the loaders
    // run in the steps' order, each after its announcement.
    std::vector<std::pair<int, std::size_t>> seen;
    // Set before InitInstance so that no announcement is missed. Each call notes the sum of the
    // sizes, which shows what the earlier steps have loaded.
    app.SetStartupProgressHook([&](int id, int) {
        seen.emplace_back(id, data.Coastlines().Size() + data.BrightStars().Size() +
                                  data.ConstellationBoundaryData().Entries().size() +
                                  data.ConstellationFigures().Entries().size() +
                                  data.ConstellationLabels().Entries().size());
    });
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    DrainEvents();

    const std::size_t coast = 6; // two files of one line each
    // Six announcements frame the five loads: 61404 comes before the first and 61408 after the
    // last, so the ids do not rise in order. The three constellation collections add 1 each, so
    // the sum alone does not tell them apart.
    const std::vector<std::pair<int, std::size_t>> tail = {
        {61404, 0},
        {61406, coast},
        {61407, coast + BrightStarCatalog::kSize},
        {61409, coast + BrightStarCatalog::kSize + 1},
        {61410, coast + BrightStarCatalog::kSize + 2},
        {61408, coast + BrightStarCatalog::kSize + 3},
    };
    // Other steps may announce themselves earlier. The last six entries are compared, and stepping
    // back from end() needs at least that many.
    ASSERT_GE(seen.size(), tail.size());
    EXPECT_EQ(std::vector(seen.end() - static_cast<std::ptrdiff_t>(tail.size()), seen.end()), tail);

    EXPECT_EQ(data.CountryBoundaries().Size(), 3u);
    EXPECT_EQ(data.InternalBoundaries().Size(), 3u);
    EXPECT_EQ(data.CountriesWithInternalBoundaries().Size(), 3u);
    EXPECT_TRUE(data.BrightStars()[2491].isValid);
    ASSERT_NE(factory_.last, nullptr);
    EXPECT_TRUE(ReferenceWarnings().empty());
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(ReferenceStartupTest, WithoutBoundariesOneWarningAndStartUpGoesOn)
{
    std::filesystem::remove_all(folders_.Program() / "BOUNDARIES");
    ReferenceData data(ProgramFolder());
    InstallReferenceDataLoaders(data, CSkyvaneApp::Services());
    CSkyvaneApp app;
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    DrainEvents();

    ASSERT_NE(factory_.last, nullptr);
    // Comparing the whole list also checks the count: several files are missing, but one line is
    // logged. ProgramFolder() ends in a separator, as the folder name is appended straight to it.
    const std::vector<std::string> want{"The reference data folder '" + ProgramFolder() +
                                        "BOUNDARIES' does not exist; what its files hold is not drawn."};
    EXPECT_EQ(ReferenceWarnings(), want);
    EXPECT_EQ(data.Coastlines().Size(), 0u);
    EXPECT_TRUE(data.BrightStars()[2491].isValid) << "the other collections still load";
    EXPECT_EQ(data.ConstellationFigures().Entries().size(), 1u);
    EXPECT_TRUE(factory_.last->Window()->isVisible());
    EXPECT_EQ(app.ExitInstance(), 0);
}

} // namespace
