// Documents too large to open are refused before their tree is built: the
// count of views and nodes taken from the text alone, and the peak memory of
// a reading (in a process of its own) that refuses a document, which stays
// well under 1 GB however the document is too large. Pins the fault where a
// document of a million views took 3 GB before it was refused.

#include "app/workspace/DocumentFile.h"
#include "model/core/StringTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

TEST(DocumentCount, ViewsAndNodesAreCountedFromTheTextAlone)
{
    struct Case {
        const char* name;
        const char* text;
        size_t views;
        size_t nodes;
    } cases[] = {
        {"empty", "", 0, 0},
        {"a root alone", "<Skyvane/>", 0, 1},
        {"root attributes are nodes", "<Skyvane VERSION=\"1\" FORMAT='0'></Skyvane>", 0, 3},
        {"two views", "<Skyvane><Views><A/><B X=\"1\"></B></Views></Skyvane>", 2, 5},
        {"the name in any case", "<Skyvane><vIeWs><A/></vIeWs></Skyvane>", 1, 3},
        {"two Views elements add up", "<S><Views><A/></Views><Views><B/><C/></Views></S>", 3, 6},
        {"a view's children are no views", "<S><Views><A><B/><C/></A></Views></S>", 1, 5},
        {"a longer name is not Views", "<S><ViewsX><A/></ViewsX><View><B/></View></S>", 0, 5},
        {"Views below the root's children is not it", "<S><D><Views><A/></Views></D></S>", 0, 4},
        {"blanks between elements are no text", "<S>\n  <Views>\n    <A/>\n  </Views>\n</S>", 1, 3},
        {"a text is a node", "<S><Views><A>text</A></Views></S>", 1, 4},
        {"markup inside values is text", "<S><Views><A T=\"<B/> > /\" U='\"'/></Views></S>", 1, 5},
        {"comments are passed over", "<S><!-- <Views><A/></Views> --><Views><!--x--><A/></Views></S>", 1, 3},
        {"a processing instruction is passed over", "<?xml version=\"1.0\"?><S><Views><?p <A/> ?><A/></Views></S>",
         1, 3},
        {"CDATA is one text", "<S><Views><A><![CDATA[<B/><C/>]]></A></Views></S>", 1, 4},
        {"a declaration with an internal subset", "<!DOCTYPE S [<!ENTITY e \"<A/>\"> ]><S><Views><A/></Views></S>",
         1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentCount count = CountDocument(c.text);
        EXPECT_EQ(count.views, c.views);
        EXPECT_EQ(count.nodes, c.nodes);
    }
}

struct Reading {
    bool opened = false;
    size_t views = 0;
    long peakKb = 0;
    QStringList warnings;
};

// Reads the document in the helper's own process; with a memory limit, it
// may take at most 2 GB of address space (a reading without bounds fails
// there, rather than taking the machine's memory).
Reading ReadInOwnProcess(const QString& path, int timeoutMs = 120000, bool limitMemory = false)
{
    QProcess helper;
    if (limitMemory)
        helper.setChildProcessModifier([] {
            const rlimit limit{rlim_t{2} << 30, rlim_t{2} << 30};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    helper.start(QStringLiteral(SKYVANE_DOCUMENT_MEMORY_HELPER), {path});
    Reading reading;
    if (!helper.waitForFinished(timeoutMs) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        helper.kill();
        helper.waitForFinished();
        ADD_FAILURE() << "the helper failed or did not end: " << helper.readAllStandardError().toStdString();
        return reading;
    }
    QStringList lines = QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return reading;
    const QStringList first = lines.takeFirst().split(QLatin1Char(' '));
    if (first.size() == 3) {
        reading.opened = first[0] == QLatin1String("1");
        reading.views = first[1].toULongLong();
        reading.peakKb = first[2].toLong();
    }
    reading.warnings = lines;
    return reading;
}

class DocumentLimitsTest : public ::testing::Test {
protected:
    QString Write(const char* name, const std::string& head, const std::string& repeated, size_t times,
                  const std::string& tail)
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << head;
        for (size_t i = 0; i < times; ++i)
            out << repeated;
        out << tail;
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(DocumentLimitsTest, AReadingThatRefusesADocumentStaysWellUnderAGigabyte)
{
    constexpr long kGigabyteKb = 1024L * 1024L;
    const std::string root = "<Skyvane VERSION=\"1.0.0.0\" FORMAT=\"0\">";
    const std::string view = "<ViewPasses NAME=\"passes\" SHOW=\"1\" LEFT=\"0\" TOP=\"0\" RIGHT=\"400\" BOTTOM=\"300\"/>\n";
    const size_t viewsOverLimit = kMaxDocumentViews + 1;
    // Nodes small enough that the tree would cost many times the text.
    const std::string tiny = "<a/>";
    const size_t tinyOverLimit = kMaxDocumentNodes + 1;
    const size_t tinyUnderLimit = kMaxDocumentNodes - 100;
    // Within both limits but broken at its end: the one refusal that comes
    // after the tree is built, with as large a tree as a refused document gets.
    const size_t fillerBytes = kMaxDocumentBytes - tinyUnderLimit * tiny.size() - 4096;

    const QString tooLarge = dir_.filePath(QStringLiteral("too-large.skv"));
    {
        std::ofstream(tooLarge.toStdString(), std::ios::binary) << root << "<Views>";
        // Mostly a hole: the size is there without the disk holding it.
        ASSERT_EQ(::truncate(tooLarge.toStdString().c_str(), static_cast<off_t>(kMaxDocumentBytes + 1)), 0);
    }
    struct Case {
        const char* name;
        QString path;
        std::string warning;
    } cases[] = {
        {"more bytes than the limit", tooLarge,
         FormatStringId(IDS_DOCUMENT_TOO_LARGE, tooLarge.toStdString().c_str(),
                        static_cast<int>(kMaxDocumentBytes >> 20))},
        {"more views than the limit",
         Write("views.skv", root + "<Views>", view, viewsOverLimit, "</Views></Skyvane>"),
         FormatStringId(IDS_DOCUMENT_TOO_MANY_VIEWS, static_cast<int>(viewsOverLimit),
                        static_cast<int>(kMaxDocumentViews))},
        {"more nodes than the limit",
         Write("nodes.skv", root + "<Defaults>", tiny, tinyOverLimit, "</Defaults></Skyvane>"),
         FormatStringId(IDS_DOCUMENT_TOO_MANY_NODES, dir_.filePath(QStringLiteral("nodes.skv")).toStdString().c_str(),
                        static_cast<int>(kMaxDocumentNodes))},
        {"within the limits, broken at its end",
         Write("broken.skv", root + "<Defaults>", tiny, tinyUnderLimit,
               "<b>" + std::string(fillerBytes, 'x') + "</b><Views></Skyvane>"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = ReadInOwnProcess(c.path);
        EXPECT_FALSE(reading.opened);
        EXPECT_EQ(reading.views, 0u) << "no view is made";
        ASSERT_EQ(reading.warnings.size(), 1);
        if (!c.warning.empty()) {
            EXPECT_EQ(reading.warnings[0].toStdString(), c.warning);
        }
        EXPECT_GT(reading.peakKb, 0);
        EXPECT_LT(reading.peakKb, kGigabyteKb) << "peak resident size " << reading.peakKb / 1024 << " MB";
        RecordProperty(std::string("peak_kB_") + c.name, std::to_string(reading.peakKb));
    }
}

// A path that is no file is refused, naming what it is, before it is
// opened for reading: /dev/zero never ends (the reading grew without bound)
// and a named pipe without a writer never answers (the reading waited for
// ever, on the window's thread).
TEST_F(DocumentLimitsTest, APathThatIsNoFileIsRefusedBeforeItIsRead)
{
    const QString fifo = dir_.filePath(QStringLiteral("pipe.skv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir_.filePath(QStringLiteral("folder.skv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        QString path;
        const char* kind;
    } cases[] = {
        {"an endless device", QStringLiteral("/dev/zero"), "a character device"},
        {"a named pipe without a writer", fifo, "a named pipe"},
        {"a folder", folder, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = ReadInOwnProcess(c.path, 30000, true);
        EXPECT_FALSE(reading.opened);
        const std::string warning = FormatStringId(IDS_DOCUMENT_NOT_A_FILE, c.path.toStdString().c_str(), c.kind);
        EXPECT_EQ(reading.warnings, QStringList{QString::fromStdString(warning)});
    }
}

} // namespace
