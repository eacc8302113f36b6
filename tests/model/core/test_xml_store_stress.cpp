// Saves of one store at the same time, from two threads and from two processes:
// every file a reader finds installed is one whole save, and no temporary is
// left behind.

#include "model/core/Xml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Eighty installs compete for one path across the two writers, while the test's own thread reads
// it.
constexpr int kSavesPerWriter = 40;

// A store whose every entry carries the writer's letter; the two writers'
// files differ in length too, so a mix or a cut shows in the count.
pugi::xml_document MakeStore(char letter, int entries)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Store");
    // CheckWhole tests for this same length and for a single repeated letter, so the two must
    // change together.
    const std::string value(24, letter);
    for (int i = 1; i <= entries; ++i) {
        pugi::xml_node entry = root.append_child(MakeNumberedName("ID", i).c_str());
        SetAttributeText(entry, "V", value);
    }
    return document;
}

struct Writer {
    char letter;
    int entries;
};
// The expected count is looked up by letter, so an A file that stops after 2000 entries is
// reported as "writer A cut at 2000" and is not taken for a whole B store.
constexpr Writer kWriters[] = {{'A', 3000}, {'B', 2000}};

// "" when the file holds one writer's whole store, else what is wrong.
std::string CheckWhole(const std::string& path)
{
    pugi::xml_document document;
    if (!LoadXmlFile(path, document))
        return "does not parse";
    const pugi::xml_node root = DocumentElement(document);
    int count = 0;
    // Zero means no entry seen yet. A store without entries keeps it, matches neither writer and
    // reaches the last return.
    char letter = 0;
    for (const pugi::xml_node& child : root.children()) {
        const std::string value = child.attribute("V").value();
        // The length is tested first, so value[0] is a real letter when the search runs; a missing
        // attribute reads as empty text and is reported here too.
        if (value.size() != 24 || value.find_first_not_of(value[0]) != std::string::npos)
            return "an entry is mixed: " + value;
        if (letter == 0)
            letter = value[0];
        else if (letter != value[0])
            return "entries of both writers";
        ++count;
    }
    for (const Writer& writer : kWriters) {
        if (writer.letter == letter)
            return count == writer.entries ? "" : "writer " + std::string(1, letter) + " cut at " + std::to_string(count);
    }
    return "no writer's letter";
}

class ConcurrentSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the string must be writable and holds the
        // real directory name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-saves-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "Store.xml").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reads the installed file until done() holds; returns the first fault.
    template <typename Done>
    std::string ReadUntil(Done done)
    {
        int reads = 0;
        for (;;) {
            // Asked before the read, not after: a save installed between the last read and the
            // answer would otherwise go unchecked.
            const bool last = done(); // one more read after the writers ended
            // Until the first save lands there is nothing to read, and such rounds are not
            // counted. The loop does not sleep, so reads overlap as many installs as possible.
            if (std::filesystem::exists(path_)) {
                const std::string fault = CheckWhole(path_);
                if (!fault.empty())
                    return fault + " after " + std::to_string(reads) + " reads";
                ++reads;
            }
            if (last)
                return "";
        }
    }

    // Call it only after the writers have ended, since a save still running may rightly have its
    // temporary here.
    std::vector<std::string> LeftOver() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().filename() != "Store.xml")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(ConcurrentSaves, TwoThreadsInstallOnlyWholeSaves)
{
    // Must equal the number of writers: with a larger start it would not reach 0 and ReadUntil
    // would not return.
    std::atomic<int> running{2};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (const Writer& writer : kWriters) {
        // The counters and the fixture are captured by reference, which holds because both threads
        // are joined before the test returns.
        writers.emplace_back([&, writer] {
            const pugi::xml_document document = MakeStore(writer.letter, writer.entries);
            for (int i = 0; i < kSavesPerWriter; ++i) {
                if (!SaveXmlFile(document, path_))
                    ++failed;
            }
            // Counted down after the last save, so 0 means no more installs can follow.
            --running;
        });
    }
    const std::string fault = ReadUntil([&] { return running.load() == 0; });
    // ReadUntil returns early on a fault, with writers perhaps still saving; destroying an
    // unjoined thread would end the process.
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(fault, "");
    EXPECT_EQ(failed.load(), 0) << "every save succeeds";
    EXPECT_EQ(CheckWhole(path_), "");
    EXPECT_EQ(LeftOver(), std::vector<std::string>{}) << "a temporary was left behind";
}

TEST_F(ConcurrentSaves, TwoProcessesInstallOnlyWholeSaves)
{
    std::vector<pid_t> children;
    for (const Writer& writer : kWriters) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must not leave this block. It would go on with the test and run TearDown,
        // deleting the directory the other writer uses, so it ends with _exit and reports through
        // its exit status.
        if (pid == 0) {
            const pugi::xml_document document = MakeStore(writer.letter, writer.entries);
            int failed = 0;
            for (int i = 0; i < kSavesPerWriter; ++i)
                failed += SaveXmlFile(document, path_) ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    std::vector<int> statuses(children.size(), -1);
    const auto allEnded = [&] {
        bool ended = true;
        for (size_t i = 0; i < children.size(); ++i) {
            // A child already collected cannot be waited for again: waitpid would fail and the
            // loop would count it as running for good.
            if (statuses[i] != -1)
                continue;
            int status = 0;
            // With WNOHANG the call returns 0 for a running child, so polling does not hold up the
            // reader.
            if (::waitpid(children[i], &status, WNOHANG) == children[i])
                statuses[i] = status;
            else
                ended = false;
        }
        return ended;
    };
    const std::string fault = ReadUntil(allEnded);
    EXPECT_EQ(fault, "");
    for (int status : statuses) {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a child's save failed";
    }
    EXPECT_EQ(CheckWhole(path_), "");
    EXPECT_EQ(LeftOver(), std::vector<std::string>{}) << "a temporary was left behind";
}

} // namespace
