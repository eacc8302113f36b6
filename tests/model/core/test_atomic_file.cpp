// Files written whole: the permissions each caller asks for, the
// file-creation mask read without being changed, and what a failure leaves;
// whole files read within a bound, and only regular ones.

#include "model/core/AtomicFile.h"

#include "data_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets the process's mask for one test and puts the old one back.
class ScopedAtomicFileMask {
public:
    explicit ScopedAtomicFileMask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedAtomicFileMask() { ::umask(old_); }
    ScopedAtomicFileMask(const ScopedAtomicFileMask&) = delete;
    ScopedAtomicFileMask& operator=(const ScopedAtomicFileMask&) = delete;

private:
    mode_t old_;
};

mode_t ModeOfAtomicFile(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string TextOfAtomicFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a folder, but the given ones.
std::vector<std::string> OthersIn(const fs::path& folder, const std::vector<std::string>& known)
{
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

TEST(AtomicFile, FileCreationMaskIsReadWithoutChangingIt)
{
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
        ScopedAtomicFileMask scoped(mask);
        EXPECT_EQ(FileCreationMask(), mask);
        // Still in force afterwards.
        const mode_t now = ::umask(mask);
        EXPECT_EQ(now, mask);
    }
}

// The whole-file read both ways, into a string and into memory of its own
// (FileBytes): the same result and the same bytes, which a test then checks.
std::pair<FileReadResult, std::string> ReadBothWays(const std::string& path, uint64_t bound)
{
    std::string asString = "left over";
    const FileReadResult stringResult = ReadRegularFile(path, bound, asString);
    FileBytes bytes;
    const FileReadResult bytesResult = ReadRegularFile(path, bound, bytes);
    EXPECT_EQ(bytesResult.error, stringResult.error) << path;
    EXPECT_EQ(bytesResult.notRegular, stringResult.notRegular) << path;
    EXPECT_EQ(bytesResult.tooLarge, stringResult.tooLarge) << path;
    EXPECT_EQ(bytes.Size(), bytes.View().size());
    // A file of the process's own state may change between the two reads.
    if (!path.starts_with("/proc/"))
        EXPECT_EQ(std::string(bytes.View()), asString) << path;
    else
        EXPECT_EQ(bytes.View().substr(0, 5), std::string_view(asString).substr(0, 5)) << path;
    return {stringResult, asString};
}

// Bytes of every value, across the reader's buffer size, come back as they
// are; a file that cannot be read gives its errno.
TEST(AtomicFile, WholeFilesAreReadByteForByte)
{
    ScopedDataFolders folders("read-file-bytes");
    const fs::path folder = folders.Root();
    std::string large(200000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 256);
    for (const std::string& bytes : {std::string(), std::string("a\0b\r\n", 5), large}) {
        const fs::path path = folder / "bytes";
        ASSERT_EQ(WriteFileAtomically(path.string(), bytes), 0);
        const auto [result, read] = ReadBothWays(path.string(), large.size());
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(read, bytes);
    }
    EXPECT_EQ(ReadBothWays((folder / "missing").string(), 100).first.error, ENOENT);
    EXPECT_EQ(ReadBothWays((folder / "bytes" / "below").string(), 100).first.error, ENOTDIR);
    // Memory of its own holds what the last read left, nothing of before.
    FileBytes bytes;
    ASSERT_TRUE(ReadRegularFile((folder / "bytes").string(), large.size(), bytes).Ok());
    EXPECT_EQ(ReadRegularFile((folder / "missing").string(), 100, bytes).error, ENOENT);
    EXPECT_TRUE(bytes.Empty());
}

// What is no regular file is refused before it is opened for reading, by
// its kind, and the bound holds every read: by the size before a byte is
// read, and by what the read finds where a file does not say its size
// (those of /proc), never more than one byte past it. Pins the reader that
// grew without end on /dev/zero and waited for ever on a named pipe.
TEST(AtomicFile, OnlyRegularFilesAreReadAndNeverPastTheBound)
{
    ScopedDataFolders folders("read-regular");
    const fs::path folder = folders.Root();
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Kind {
        const char* name;
        std::string path;
        mode_t type;
        const char* text;
    } kinds[] = {
        {"an endless device", "/dev/zero", S_IFCHR, "a character device"},
        {"a named pipe without a writer", fifo.string(), S_IFIFO, "a named pipe"},
        {"a folder", folder.string(), S_IFDIR, "a folder"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto read = std::async(std::launch::async, [&kind] {
            const auto [result, bytes] = ReadBothWays(kind.path, 1 << 20);
            return std::make_pair(result, bytes.size());
        });
        if (read.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            ADD_FAILURE() << "the read did not come back";
            std::_Exit(EXIT_FAILURE);
        }
        const auto [result, size] = read.get();
        EXPECT_EQ(result.notRegular, kind.type);
        EXPECT_EQ(result.error, 0);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(size, 0u) << "nothing read";
        EXPECT_EQ(FileTypeText(result.notRegular), kind.text);
    }

    const fs::path file = folder / "ten";
    ASSERT_EQ(WriteFileAtomically(file.string(), "0123456789"), 0);
    struct Bound {
        const char* name;
        std::string path;
        uint64_t bound;
        bool tooLarge;
        size_t mostRead;
    } bounds[] = {
        {"exactly the bound", file.string(), 10, false, 10},
        {"one byte over, by its size: nothing read", file.string(), 9, true, 0},
        {"a file of no stated size, within", "/proc/self/status", 1 << 20, false, 1 << 20},
        {"a file of no stated size, past it: one byte more at most", "/proc/self/status", 16, true, 17},
    };
    for (const Bound& b : bounds) {
        SCOPED_TRACE(b.name);
        const auto [result, bytes] = ReadBothWays(b.path, b.bound);
        EXPECT_EQ(result.tooLarge, b.tooLarge);
        EXPECT_EQ(result.Ok(), !b.tooLarge);
        EXPECT_LE(bytes.size(), b.mostRead);
    }
}

TEST(AtomicFile, ModesFollowTheCallersRules)
{
    ScopedDataFolders folders("atomic-modes");
    ScopedAtomicFileMask mask(027);
    struct Case {
        const char* what;
        mode_t existing; // 0: no file before
        AtomicWriteOptions options;
        mode_t want;
    };
    AtomicWriteOptions usual;
    AtomicWriteOptions keep;
    keep.keepMode = true;
    AtomicWriteOptions ownerOnly = keep;
    ownerOnly.limit = 0600;
    AtomicWriteOptions unmasked;
    unmasked.newMode = 0644;
    unmasked.honourMask = false;
    unmasked.keepMode = true;
    const Case cases[] = {
        {"new file: 0666 less the mask", 0, usual, 0640},
        {"replaced, not kept: the new mode", 0604, usual, 0640},
        {"replaced and kept", 0604, keep, 0604},
        {"new and kept: the new mode less the mask", 0, keep, 0640},
        {"owner only limits a kept mode", 0664, ownerOnly, 0600},
        {"owner only limits a new one", 0, ownerOnly, 0600},
        {"a mode that ignores the mask", 0, unmasked, 0644},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folders.Root() / ("file" + std::to_string(n++));
        if (c.existing != 0) {
            std::ofstream(path) << "old";
            ASSERT_EQ(::chmod(path.c_str(), c.existing), 0);
        }
        EXPECT_EQ(WriteFileAtomically(path.string(), "new", c.options), 0);
        EXPECT_EQ(TextOfAtomicFile(path), "new");
        EXPECT_EQ(ModeOfAtomicFile(path), c.want) << std::oct << ModeOfAtomicFile(path);
    }
    EXPECT_TRUE(OthersIn(folders.Root(), {"file0", "file1", "file2", "file3", "file4", "file5", "file6", "user",
                                          "program"})
                    .empty());
}

TEST(AtomicFile, StreamedWritesReplaceTheFileOnlyAtCommit)
{
    ScopedDataFolders folders("atomic-stream");
    const fs::path path = folders.Root() / "table.csv";
    std::ofstream(path) << "old";
    {
        AtomicFile file(path.string());
        ASSERT_EQ(file.Error(), 0);
        EXPECT_TRUE(file.Write("a,b\n"));
        EXPECT_TRUE(file.Write("c,d\n"));
        EXPECT_EQ(TextOfAtomicFile(path), "old");
        EXPECT_TRUE(fs::exists(file.TemporaryPath()));
        EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), folders.Root());
        EXPECT_TRUE(file.Commit());
        EXPECT_FALSE(fs::exists(file.TemporaryPath()));
    }
    EXPECT_EQ(TextOfAtomicFile(path), "a,b\nc,d\n");
    {
        // Dropped without a commit: the file stays, nothing is left beside it.
        AtomicFile file(path.string());
        EXPECT_TRUE(file.Write("half"));
    }
    EXPECT_EQ(TextOfAtomicFile(path), "a,b\nc,d\n");
    EXPECT_TRUE(OthersIn(folders.Root(), {"table.csv", "user", "program"}).empty());
}

TEST(AtomicFile, FailuresNameTheirCauseAndLeaveNothing)
{
    ScopedDataFolders folders("atomic-fail");
    EXPECT_EQ(WriteFileAtomically((folders.Root() / "no/such/folder/x").string(), "x"), ENOENT);
    EXPECT_EQ(WriteFileAtomically("", "x"), ENOENT);
    EXPECT_EQ(WriteFileAtomically((folders.Root() / "").string(), "x"), ENOENT);
    // A folder in the way: the rename fails, the temporary file goes.
    fs::create_directories(folders.Root() / "taken" / "inside");
    EXPECT_EQ(WriteFileAtomically((folders.Root() / "taken").string(), "x"), EISDIR);
    EXPECT_TRUE(OthersIn(folders.Root(), {"taken", "user", "program"}).empty());
}

bool IsLinkTo(const fs::path& link, const fs::path& target)
{
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error) == target;
}

// Regression: a save through a symbolic link (a document opened through a
// link) put a new regular file in the link's place, and the file the link
// pointed to kept the old content. The new content goes where the chain of
// links ends, written whole there, and every link stays.
TEST(AtomicFile, ASaveThroughLinksWritesWhereTheyPointAndKeepsThem)
{
    ScopedDataFolders folders("atomic-links");
    const fs::path real = folders.Root() / "real";
    const fs::path elsewhere = folders.Root() / "elsewhere";
    fs::create_directories(real);
    fs::create_directories(elsewhere);
    const fs::path document = real / "orbit.skv";
    std::ofstream(document) << "old views";
    ASSERT_EQ(::chmod(document.c_str(), 0640), 0);
    // An absolute link, and a relative link to that link from another folder.
    fs::create_symlink(document, elsewhere / "absolute.skv");
    fs::create_symlink("absolute.skv", elsewhere / "relative.skv");
    fs::create_symlink("../elsewhere/relative.skv", real / "chain.skv");

    AtomicWriteOptions keep;
    keep.keepMode = true;
    struct Case {
        fs::path path;
        const char* content;
    };
    const Case cases[] = {{elsewhere / "absolute.skv", "saved through one link"},
                          {elsewhere / "relative.skv", "saved through two links"},
                          {real / "chain.skv", "saved through three links"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string target;
        EXPECT_EQ(ResolveWriteTarget(c.path.string(), target), 0);
        EXPECT_TRUE(fs::equivalent(target, document)) << target;
        EXPECT_EQ(WriteFileAtomically(c.path.string(), c.content, keep), 0);
        EXPECT_EQ(TextOfAtomicFile(document), c.content);
        EXPECT_EQ(TextOfAtomicFile(c.path), c.content);
        EXPECT_EQ(ModeOfAtomicFile(document), 0640u);
        EXPECT_TRUE(IsLinkTo(elsewhere / "absolute.skv", document));
        EXPECT_TRUE(IsLinkTo(elsewhere / "relative.skv", "absolute.skv"));
        EXPECT_TRUE(IsLinkTo(real / "chain.skv", "../elsewhere/relative.skv"));
        EXPECT_TRUE(OthersIn(real, {"orbit.skv", "chain.skv"}).empty());
        EXPECT_TRUE(OthersIn(elsewhere, {"absolute.skv", "relative.skv"}).empty());
    }
    // A path that is no link resolves to itself.
    std::string target;
    EXPECT_EQ(ResolveWriteTarget(document.string(), target), 0);
    EXPECT_EQ(target, document.string());
    EXPECT_EQ(ResolveWriteTarget((real / "new.skv").string(), target), 0);
    EXPECT_EQ(target, (real / "new.skv").string());
}

// A link whose end is missing, and links that loop, refuse the save with the
// system's reason: no file appears at the missing end, no link is replaced,
// and no temporary file is left.
TEST(AtomicFile, DanglingAndLoopingLinksRefuseTheSave)
{
    ScopedDataFolders folders("atomic-bad-links");
    const fs::path root = folders.Root();
    fs::create_symlink(root / "gone" / "file.xml", root / "dangling.xml");
    fs::create_symlink(root / "missing.xml", root / "missing-end.xml");
    fs::create_symlink("loop-b.xml", root / "loop-a.xml");
    fs::create_symlink("loop-a.xml", root / "loop-b.xml");
    fs::create_symlink("self.xml", root / "self.xml");
    const std::pair<const char*, int> cases[] = {
        {"dangling.xml", ENOENT}, {"missing-end.xml", ENOENT}, {"loop-a.xml", ELOOP}, {"self.xml", ELOOP}};
    const std::vector<std::string> names = {"dangling.xml", "missing-end.xml", "loop-a.xml", "loop-b.xml",
                                            "self.xml",     "user",            "program"};
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        for (const auto kind : {AtomicWriteOptions::Temporary::Hidden, AtomicWriteOptions::Temporary::Numbered}) {
            AtomicWriteOptions options;
            options.temporary = kind;
            EXPECT_EQ(WriteFileAtomically((root / name).string(), "content", options), error);
            EXPECT_STREQ(std::strerror(error), error == ENOENT ? "No such file or directory"
                                                               : "Too many levels of symbolic links");
        }
        EXPECT_TRUE(OthersIn(root, names).empty());
    }
    EXPECT_TRUE(IsLinkTo(root / "missing-end.xml", root / "missing.xml"));
    EXPECT_TRUE(IsLinkTo(root / "loop-a.xml", "loop-b.xml"));
    EXPECT_TRUE(IsLinkTo(root / "self.xml", "self.xml"));
}

TEST(AtomicFile, NumberedTemporariesAreTheStoresForm)
{
    ScopedDataFolders folders("atomic-numbered");
    const fs::path path = folders.Root() / "SatGroups.xml";
    AtomicWriteOptions options;
    options.temporary = AtomicWriteOptions::Temporary::Numbered;
    AtomicFile file(path.string(), options);
    const std::string name = fs::path(file.TemporaryPath()).filename().string();
    EXPECT_EQ(name.rfind("SatGroups.xml.tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(fs::exists(path));
}

// Locked temporaries: a writer that dies before its rename (here a child
// that ends without committing, as a kill leaves it) leaves its temporary
// behind; the next locked write of the same file removes it, while a write
// still running keeps its own (locked), and files of other targets, links,
// folders and names of another form stay. Both writes then land in turn.
TEST(AtomicFile, ALockedWriteRemovesWhatADeadWriterOfTheSameFileLeft)
{
    ScopedDataFolders folders("atomic-locked");
    const fs::path root = folders.Root();
    const fs::path path = root / "doc.skv";
    std::ofstream(path) << "old";
    AtomicWriteOptions options;
    options.temporary = AtomicWriteOptions::Temporary::Locked;
    const auto ownTemporaries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root))
            if (const std::string name = entry.path().filename().string(); name.starts_with(".doc.skv.saving-"))
                names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    };

    // The dead writer: made its temporary, wrote half, never renamed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* dying = new AtomicFile(path.string(), options);
        dying->Write("<Skyvane VERSION=");
        ::_exit(dying->Error() == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::string> left = ownTemporaries();
    ASSERT_EQ(left.size(), 1u) << "the dead writer's temporary";
    EXPECT_EQ(TextOfAtomicFile(root / left[0]), "<Skyvane VERSION=");

    const std::vector<std::string> others = {".other.skv.saving-Ab12Cd", ".doc.skv.backup", ".doc.skv.saving-Ab12",
                                             ".doc.skv.saving-Ab12Cd.x", ".doc.skv.saving-Ab-2Cd"};
    for (const std::string& name : others)
        std::ofstream(root / name) << "keep";
    fs::create_symlink(root / ".doc.skv.backup", root / ".doc.skv.saving-Link01");
    fs::create_directory(root / ".doc.skv.saving-Fold01");

    // A writer still running, then another one.
    AtomicFile running(path.string(), options);
    ASSERT_EQ(running.Error(), 0);
    ASSERT_TRUE(running.Write("first"));
    EXPECT_EQ(WriteFileAtomically(path.string(), "second", options), 0);

    EXPECT_FALSE(fs::exists(root / left[0])) << "the dead writer's temporary is removed";
    EXPECT_TRUE(fs::exists(running.TemporaryPath())) << "the running writer's stays";
    for (const std::string& name : others)
        EXPECT_EQ(TextOfAtomicFile(root / name), "keep") << name;
    EXPECT_TRUE(fs::is_symlink(root / ".doc.skv.saving-Link01"));
    EXPECT_TRUE(fs::is_directory(root / ".doc.skv.saving-Fold01"));
    EXPECT_EQ(TextOfAtomicFile(path), "second");
    EXPECT_TRUE(running.Commit());
    EXPECT_EQ(TextOfAtomicFile(path), "first");
    EXPECT_EQ(ownTemporaries(), (std::vector<std::string>{".doc.skv.saving-Ab-2Cd", ".doc.skv.saving-Ab12",
                                                           ".doc.skv.saving-Ab12Cd.x", ".doc.skv.saving-Fold01",
                                                           ".doc.skv.saving-Link01"}));
}

} // namespace
