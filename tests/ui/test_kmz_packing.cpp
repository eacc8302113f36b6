// KMZ packing, checked by Debian's python3 zipfile module: one entry at the
// root with the file's bytes and no directory entries, the move rule, an
// entry of the same name replaced, and failures that keep the source.

#include "ui/KmzPacking.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Packs small files into archives and lets a separate zip implementation, Python's zipfile, say
// what is inside, so the packer is not judged by its own reading code. Each test gets a fresh
// temporary folder, writes its sources there, calls ZipFileToArchive and compares the listing as
// text. Bytes are turned into hex on both sides, which keeps newlines and non-ASCII bytes out of
// the comparison. The failure tests look at the disk as well as the result, since a failed call
// must leave the source untouched.
class KmzPacking : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "skyvane-kmz-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so the string holds the real
        // path only after this call. It is stored in root_ after the call has succeeded.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override
    {
        // Takes the error in place of an exception, so a cleanup problem cannot end the test run.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    static void Write(const fs::path& path, const std::string& bytes)
    {
        // Makes missing parent folders, which lets tests name nested paths directly.
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What python's zipfile sees: one line per entry, "name<TAB>hex of the
    // bytes" (a directory entry shows as a name ending in '/'), after its
    // own integrity check.
    static std::string Listing(const fs::path& archive)
    {
        const std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "for i in z.infolist():\n"
            "    print(i.filename + '\\t' + z.read(i).hex())\n";
        // The script stands in double quotes and so needs escaping; the path stands in single
        // quotes and must not contain one itself. Error output is merged in, so a Python traceback
        // shows in the failure message.
        const std::string command = std::string(SKYVANE_PYTHON) + " -c \"" + Escape(script) + "\" '" +
                                    archive.string() + "' 2>&1";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            // A damaged archive or a failed assertion in the script gives a non-zero exit status,
            // which fails the test with the collected output.
            EXPECT_EQ(::pclose(pipe), 0) << output;
        }
        return output;
    }
    static std::string Escape(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            // These four keep a special meaning inside the shell's double quotes. The script's \t,
            // for instance, is sent as \\t, the shell turns it back into \t, and Python reads a
            // tab.
            if (c == '"' || c == '\\' || c == '$' || c == '`')
                out += '\\';
            out += c;
        }
        return out;
    }
    static std::string Hex(const std::string& bytes)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        // The bytes must be unsigned: 0xC3 gives the digits 12 and 3, "c3", while a negative char
        // would index before the digit table.
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    fs::path root_;
};

// Contains two-byte UTF-8 letters and a final newline, so any text conversion on the way would
// change the bytes.
const std::string kKml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                         "<Document><name>Passes \xC3\xA9t\xC3\xA9</name></Document></kml>\n";

TEST_F(KmzPacking, OneEntryAtTheRootWithTheFileBytesAndNoDirectoryEntries)
{
    const fs::path kml = root_ / "deep/folder/doc.kml";
    Write(kml, kKml);
    const fs::path kmz = root_ / "out.kmz";
    ASSERT_TRUE(ZipFileToArchive(kml.string(), kmz.string(), false));
    // The folders deep/folder are not part of the entry name. A directory entry would add a line
    // of its own and break the equality.
    EXPECT_EQ(Listing(kmz), "doc.kml\t" + Hex(kKml) + "\n");
}

TEST_F(KmzPacking, MoveRemovesTheSourceAndNoMoveKeepsIt)
{
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "move" : "keep");
        // Each round has its own file names, so the second does not meet the archive or source of
        // the first.
        const fs::path kml = root_ / (move ? "moved.kml" : "kept.kml");
        const fs::path kmz = root_ / (move ? "moved.kmz" : "kept.kmz");
        Write(kml, kKml);
        ASSERT_TRUE(ZipFileToArchive(kml.string(), kmz.string(), move));
        EXPECT_EQ(fs::exists(kml), !move);
        EXPECT_EQ(Listing(kmz), kml.filename().string() + "\t" + Hex(kKml) + "\n");
    }
}

TEST_F(KmzPacking, AnEntryOfTheSameNameIsReplacedAndOthersStay)
{
    const fs::path kmz = root_ / "both.kmz";
    Write(root_ / "a/doc.kml", "first");
    Write(root_ / "other.txt", "other");
    ASSERT_TRUE(ZipFileToArchive((root_ / "a/doc.kml").string(), kmz.string(), false));
    ASSERT_TRUE(ZipFileToArchive((root_ / "other.txt").string(), kmz.string(), false));
    // The entry name comes from the file name alone, so b/doc.kml collides with the earlier
    // a/doc.kml. Its content has another length, so old bytes cannot be left over unnoticed.
    Write(root_ / "b/doc.kml", "second, longer");
    ASSERT_TRUE(ZipFileToArchive((root_ / "b/doc.kml").string(), kmz.string(), true));
    // One doc.kml is left, still listed before other.txt, so replacing it keeps its place.
    EXPECT_EQ(Listing(kmz), "doc.kml\t" + Hex("second, longer") + "\nother.txt\t" + Hex("other") + "\n");
}

TEST_F(KmzPacking, FailuresGiveFalseAndKeepTheSource)
{
    const fs::path kml = root_ / "doc.kml";
    Write(kml, kKml);
    Write(root_ / "plain-file", "not a folder");
    Write(root_ / "notzip.kmz", "this is no zip archive");

    struct Case {
        const char* what;
        fs::path archive;
    };
    const Case cases[] = {
        {"archive in a folder that does not exist", root_ / "missing/folder/out.kmz"},
        {"archive under a plain file", root_ / "plain-file/out.kmz"},
        {"archive path is a folder", root_},
        {"archive is not a zip file", root_ / "notzip.kmz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asks for a move on purpose: the source may be removed only after the archive has been
        // written, so it must survive these failures in full.
        EXPECT_FALSE(ZipFileToArchive(kml.string(), c.archive.string(), true));
        EXPECT_EQ(Read(kml), kKml);
    }
    // A file that is no archive is not overwritten, and a missing target folder is not created.
    EXPECT_EQ(Read(root_ / "notzip.kmz"), "this is no zip archive");
    EXPECT_FALSE(fs::exists(root_ / "missing"));

    // A source that does not exist, or empty paths.
    EXPECT_FALSE(ZipFileToArchive((root_ / "nothing.kml").string(), (root_ / "x.kmz").string(), true));
    // A failed call leaves no empty archive behind.
    EXPECT_FALSE(fs::exists(root_ / "x.kmz"));
    EXPECT_FALSE(ZipFileToArchive("", (root_ / "x.kmz").string(), false));
    EXPECT_FALSE(ZipFileToArchive(kml.string(), "", false));
}

} // namespace
