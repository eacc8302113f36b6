// The movie module as the program loads it: a module that is missing or is no
// library is refused with the loader's reason, each use without it names it in
// an error, and a program that links the module's code itself loads nothing.

#include "kept_reports.h"
#include "model/core/Notifications.h"
#include "model/core/Paths.h"
#include "ui/video/AviCodecTable.h"
#include "ui/video/AviCompressionOptions.h"
#include "ui/video/AviMovieModule.h"
#include "ui/video/MovieModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "skyvane-movie-module-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The program folder aimed at an empty temporary folder and the reports kept,
// both put back at the end.
class WithoutTheModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.path.empty());
        SetProgramFolder(folder_.path.string() + "/");
        before_ = AttachedNotificationSink();
        AttachNotificationSink(kept_);
    }
    void TearDown() override
    {
        AttachNotificationSink(before_);
        SetProgramFolder("");
        movie_module::UseLinked(nullptr);
    }
    size_t Naming() const
    {
        size_t naming = 0;
        for (const std::string& text : kept_->Texts())
            if (text.find(movie_module::kModuleFile) != std::string::npos)
                ++naming;
        return naming;
    }

    TempFolder folder_;
    std::shared_ptr<KeptReports> kept_ = std::make_shared<KeptReports>();
    std::shared_ptr<NotificationSink> before_;
};

TEST(MovieModule, AMissingModuleOrOneThatIsNoLibraryIsRefusedWithTheReason)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path notLibrary = folder.path / movie_module::kModuleFile;
    std::ofstream(notLibrary) << "not a library";
    for (const fs::path& path : {folder.path / "absent.so", notLibrary}) {
        SCOPED_TRACE(path.string());
        std::string reason;
        EXPECT_EQ(movie_module::Load(path.string(), &reason), nullptr);
        EXPECT_NE(reason.find(path.filename().string()), std::string::npos) << reason;
        EXPECT_EQ(movie_module::Load(path.string(), nullptr), nullptr);
    }
}

TEST(MovieModule, ALibraryWithoutTheEntryIsRefusedNamingIt)
{
    // Any shared library without the entry: the C library will do.
    std::string reason;
    EXPECT_EQ(movie_module::Load("libc.so.6", &reason), nullptr);
    EXPECT_NE(reason.find(movie_module::kEntrySymbol), std::string::npos) << reason;
}

TEST(MovieModule, TheModuleIsLookedForBesideTheProgram)
{
    TempFolder folder;
    SetProgramFolder(folder.path.string() + "/");
    EXPECT_EQ(movie_module::ModulePath(), folder.path.string() + "/" + movie_module::kModuleFile);
    SetProgramFolder("");
}

TEST_F(WithoutTheModule, EveryUseNamesItInAnErrorAndRecordsNothing)
{
    std::ofstream(folder_.path / movie_module::kModuleFile) << "not a library";
    EXPECT_EQ(movie_module::Get(), nullptr);
    EXPECT_TRUE(AvailableAviCodecs().empty());
    const AviCodecEntry* mjpeg = FindAviCodec(FourCC("MJPG"));
    ASSERT_NE(mjpeg, nullptr);
    EXPECT_FALSE(AviCodecAvailable(*mjpeg));
    EXPECT_EQ(AviCodecLongName(*mjpeg), "mjpeg");
    // The table itself is the program's and stays.
    EXPECT_EQ(std::string(AviCodecTable().front().fourCC), "DIB ");
    EXPECT_EQ(Naming(), 4u);
}

TEST_F(WithoutTheModule, ALinkedModuleIsUsedAndNothingIsLoaded)
{
    movie_module::UseLinked(&AviMovieModule());
    EXPECT_EQ(movie_module::Get(), &AviMovieModule());
    const std::vector<AviCodecEntry> codecs = AvailableAviCodecs();
    ASSERT_FALSE(codecs.empty());
    EXPECT_EQ(std::string(codecs.front().fourCC), "DIB ");
    EXPECT_NE(movie_module::Get()->CreateWriter((folder_.path / "a.avi").string()), nullptr);
    EXPECT_EQ(Naming(), 0u);
}

} // namespace
