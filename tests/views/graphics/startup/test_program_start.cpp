// The built program started as a person starts it, on the reference data the
// build made: it comes up (its local conversation socket appears, which
// start-up opens after loading the reference data), reports nothing missing,
// and ends cleanly on SIGTERM. SKYVANE_LOG_TO_STDERR=1 copies its message log
// to standard error, where the test reads it. A program folder without the
// generated data shows that the same reading does see the warnings.

#include "ProgramRun.h"
#include "TestPaths.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path BuildProgramFolder()
{
    return fs::path(SKYVANE_BINARY_DIR) / "bin";
}

// Private program folders inside the build tree (the program may be
// hard-linked from here), removed afterwards.
class PrivateFolders {
public:
    PrivateFolders()
    {
        std::string pattern = (fs::path(SKYVANE_BINARY_DIR) / "tests" / "program-start-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        EXPECT_TRUE(skyvane_test::MakeProgramFolders(QString::fromStdString(root_.string())));
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

skyvane_test::ProgramRun StartAndEnd(const fs::path& program, const PrivateFolders& folders)
{
    return skyvane_test::StartAndTerminateProgram(QString::fromStdString(program.string()),
                                                  QString::fromStdString(folders.Root().string()));
}

TEST(ProgramStart, TheBuiltProgramLoadsItsReferenceDataAndEndsCleanlyOnSigterm)
{
    PrivateFolders folders;
    const skyvane_test::ProgramRun run = StartAndEnd(BuildProgramFolder() / "skyvane", folders);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.ready) << "the local conversation socket never appeared; standard error:\n" << run.errors;
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("reference data"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Failed to find the image file"), std::string::npos) << run.errors;
    // Ended through its shutdown: the settings were written.
    EXPECT_TRUE(fs::is_regular_file(folders.Root() / "config" / "Corvane Technology Limited" / "Skyvane.conf"));
}

TEST(ProgramStart, WithoutTheGeneratedDataTheSameReadingSeesTheWarnings)
{
    PrivateFolders folders;
    const fs::path program = folders.Root() / "program";
    fs::create_directories(program / "Images");
    fs::create_hard_link(BuildProgramFolder() / "skyvane", program / "skyvane");
    fs::create_hard_link(BuildProgramFolder() / "libskyvane_sgp4.so", program / "libskyvane_sgp4.so");
    for (const char* folder : {"Data", "SPICE", "Help"})
        fs::create_directory_symlink(BuildProgramFolder() / folder, program / folder);

    const skyvane_test::ProgramRun run = StartAndEnd(program / "skyvane", folders);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.ready) << run.errors;
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string folder = (program / "BOUNDARIES").string();
    EXPECT_NE(run.errors.find("warning: The reference data folder '" + folder + "' does not exist"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("warning: The reference data file '" + (program / "Constellations" / "catalog").string() +
                              "' could not be opened"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("Failed to find the image file '" + (program / "Images" / "EarthMonochrome.bmp").string()),
              std::string::npos)
        << run.errors;
}

} // namespace
