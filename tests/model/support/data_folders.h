#pragma once
// A fresh program folder (with its Data folder) and user data folder
// (SKYVANE_DATA_HOME) under the system's temporary folder, for one test: root/
// program/ and root/user/. Removed, and the defaults restored, when it ends.

#include "model/core/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class ScopedDataFolders {
public:
    explicit ScopedDataFolders(const std::string& tag)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("skyvane-" + tag + "-XXXXXX")).string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
        root_ = pattern;
        std::filesystem::create_directories(root_ / "user");
        std::filesystem::create_directories(root_ / "program" / "Data");
        ::setenv("SKYVANE_DATA_HOME", (root_ / "user").c_str(), 1);
        SetProgramFolder((root_ / "program").string());
    }
    ~ScopedDataFolders()
    {
        SetProgramFolder("");
        ::unsetenv("SKYVANE_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScopedDataFolders(const ScopedDataFolders&) = delete;
    ScopedDataFolders& operator=(const ScopedDataFolders&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};
