// The web map's module as the program loads it: a module that is missing or
// is no library is refused with the loader's reason, and a web map asked for
// without its module is named in an error and not made.

#include "kept_reports.h"
#include "model/core/Notifications.h"
#include "model/core/Paths.h"
#include "views/graphics/webmap/WebMapModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program folder pointed at a test's own, the one before put back (the
// views' tests find the page through it).
struct ProgramFolderAt {
    std::string before = ProgramFolder();
    explicit ProgramFolderAt(const fs::path& folder) { SetProgramFolder(folder.string() + "/"); }
    ~ProgramFolderAt() { SetProgramFolder(before); }
};

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "skyvane-webmap-module-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(WebMapModule, AMissingModuleOrOneThatIsNoLibraryIsRefusedWithTheReason)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path notLibrary = folder.path / webmap_module::kModuleFile;
    std::ofstream(notLibrary) << "not a library";
    for (const fs::path& path : {folder.path / "absent.so", notLibrary}) {
        SCOPED_TRACE(path.string());
        std::string reason;
        EXPECT_EQ(webmap_module::Load(path.string(), &reason), nullptr);
        EXPECT_NE(reason.find(path.filename().string()), std::string::npos) << reason;
        EXPECT_EQ(webmap_module::Load(path.string(), nullptr), nullptr);
    }
}

TEST(WebMapModule, TheModuleIsLookedForBesideTheProgram)
{
    TempFolder folder;
    ProgramFolderAt at(folder.path);
    EXPECT_EQ(webmap_module::ModulePath(), folder.path.string() + "/" + webmap_module::kModuleFile);
}

TEST(WebMapModule, AWebMapWithoutItsModuleIsNamedInAnErrorAndNotMade)
{
    TempFolder folder;
    ProgramFolderAt at(folder.path);
    auto kept = std::make_shared<KeptReports>();
    const auto before = AttachedNotificationSink();
    AttachNotificationSink(kept);
    const ViewRegistrations records = WebMapModuleRegistrations();
    std::vector<std::string> names;
    for (const ViewRegistration& record : records) {
        names.push_back(record.elementName);
        EXPECT_EQ(record.commandId, 0) << "documents open the web map, File > New does not";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ViewGoogleMapsEmbedded", "ViewGoogleEarthEmbedded", "ViewGoogleEarth"}));
    // Asked twice: each time the error, never a view.
    ASSERT_FALSE(records.empty());
    EXPECT_FALSE(records.front().maker(nullptr));
    EXPECT_FALSE(records.back().maker(nullptr));
    AttachNotificationSink(before);
    const std::vector<std::string> texts = kept->Texts();
    size_t naming = 0;
    for (const std::string& text : texts)
        if (text.find(webmap_module::kModuleFile) != std::string::npos)
            ++naming;
    EXPECT_EQ(naming, 2u);
}

} // namespace
