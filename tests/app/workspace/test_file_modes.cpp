// Files get the user's permissions: while documents are saved on this thread
// and tables on an output thread, under the mask 077, every file that any
// thread makes, the saved ones and those of threads that only make files, is
// 0600. Reading the mask by setting it would open a moment in which a file
// made anywhere in the process gets 0666.

#include "workspace_test_support.h"

#include "views/framework/tables/TextualTable.h"

#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using wstest::Drain;

// Four threads create and delete files in a temporary folder while one thread saves tables and the
// test's own thread saves documents, and the permission bits of the results are compared with
// 0600. The fixture narrows the process-wide umask around the whole base fixture. The threads
// share an atomic stop flag, an atomic counter and a mutex-guarded list of wrong modes. The savers
// finish first, then the flag stops the makers, and the results are read after the joins.
class FileModesTest : public wstest::WorkspaceFixture {
protected:
    void SetUp() override
    {
        // The mask belongs to the process, not to a thread, so it is set before the test starts
        // its threads; the call returns the previous mask, which TearDown puts back.
        oldMask_ = ::umask(077);
        WorkspaceFixture::SetUp();
    }
    void TearDown() override
    {
        WorkspaceFixture::TearDown();
        ::umask(oldMask_);
    }

    QTemporaryDir dir_;
    mode_t oldMask_ = 022;
};

// Returns 0 when the file cannot be examined. That never equals 0600, so a missing file is
// reported as a wrong mode.
mode_t ModeOfSavedFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(FileModesTest, EveryFileIsTheOwnersAloneWhileDocumentsAndTablesAreSaved)
{
    ASSERT_TRUE(MakeView("Saved"));
    Drain();
    const std::string folder = dir_.path().toStdString();
    constexpr int kSaves = 300;

    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::vector<std::string> wrong;
    std::mutex wrongLock;
    // Keeps the first ten findings at most and spells the mode in octal: 0644 gives the digits 6,
    // 4 and 4, so the text ends in " 0644".
    const auto note = [&](const std::string& what, mode_t mode) {
        std::lock_guard lock(wrongLock);
        if (wrong.size() < 10)
            wrong.push_back(what + " 0" + std::to_string((mode >> 6) & 7) + std::to_string((mode >> 3) & 7)
                            + std::to_string(mode & 7));
    };
    std::vector<std::thread> makers;
    for (int t = 0; t < 4; ++t)
        makers.emplace_back([&, t] {
            const std::string path = folder + "/made" + std::to_string(t);
            while (!done.load()) {
                // O_EXCL makes the call succeed only if it creates the file, so the mode seen is
                // that of a new file: 0666 without the bits of 077 is 0600.
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0)
                    continue;
                struct stat info {};
                if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != 0600)
                    note("made by another thread", info.st_mode & 07777);
                ++made;
                ::close(fd);
                ::unlink(path.c_str());
            }
        });
    // Tables are saved on the views' output threads.
    std::thread tables([&] {
        TextualTableSection section;
        section.SetSize(2, 2);
        section.SetTitle("Passes");
        section.SetCell(0, 0, "ISS");
        section.SetCell(1, 1, "12:00");
        TextualTable table;
        table.AppendSection(section);
        for (int i = 0; i < kSaves; ++i) {
            const std::string path = folder + "/table" + std::to_string(i) + ".csv";
            if (!SaveTextualTableCsv(table, QString::fromStdString(path)))
                note("table not saved", 0);
            else if (const mode_t mode = ModeOfSavedFile(path); mode != 0600)
                note("table", mode);
        }
    });
    for (int i = 0; i < kSaves; ++i) {
        const std::string path = folder + "/work" + std::to_string(i) + ".skv";
        if (!workspace_->Document().SaveDocument(QString::fromStdString(path)))
            note("document not saved", 0);
        else if (const mode_t mode = ModeOfSavedFile(path); mode != 0600)
            note("document", mode);
    }
    tables.join();
    // Set after both savers are finished, so the makers keep running throughout the saves.
    done = true;
    for (std::thread& maker : makers)
        maker.join();

    // With no file made, the makers would have checked nothing and the test would pass without
    // proof.
    EXPECT_GT(made.load(), 0);
    // The streamed text is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(ModeOfSavedFile(entry.path().string()), 0600u) << entry.path();
}

} // namespace
