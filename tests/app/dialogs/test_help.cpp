// The help pages beside the program: topics, the contents page for a missing
// topic, the help commands (through the application's commands once the
// shell's dialogs are installed), and the pages the build installs.

#include "app/application/ApplicationCommands.h"
#include "TestPaths.h"
#include "app/application/SkyvaneApp.h"
#include "app/dialogs/Help.h"
#include "app/dialogs/HelpSearch.h"
#include "app/dialogs/ShellDialogs.h"
#include "dialog_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using dialogtest::ProgramFolder;
using dialogtest::ReportRecorder;
using dialogtest::WaitUntil;
using dialogtest::UrlCatcher;

QUrl FileUrl(const QString& path) { return QUrl::fromLocalFile(path); }

TEST(Help, TopicsAndTheContentsPageForMissingOnes)
{
    ProgramFolder program({"Contents.htm", "Index.htm", "Orbits.htm"});
    const QString contents = program.HelpFile("Contents.htm");
    struct Case {
        const char* topic;
        const char* file;
    } cases[] = {
        {"Orbits.htm", "Orbits.htm"},   {"Index.htm", "Index.htm"},     {"Missing.htm", "Contents.htm"},
        {"", "Contents.htm"},           {"../Help/Orbits.htm", "Contents.htm"}, {"/etc/passwd", "Contents.htm"},
        {"..", "Contents.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpTopicPath(QString::fromUtf8(c.topic)), program.HelpFile(QString::fromUtf8(c.file))) << c.topic;

    UrlCatcher desktop;
    EXPECT_TRUE(ShowHelpTopic(QStringLiteral("Missing.htm")));
    EXPECT_TRUE(ShowHelpIndex());
    EXPECT_EQ(desktop.opened, (QList<QUrl>{FileUrl(contents), FileUrl(program.HelpFile("Index.htm"))}));
}

TEST(Help, MissingHelpIsAWarningNamingTheContentsPage)
{
    ProgramFolder program({});
    UrlCatcher desktop;
    ReportRecorder reports;
    EXPECT_EQ(HelpTopicPath(QStringLiteral("Index.htm")), QString());
    EXPECT_FALSE(ShowHelpIndex());
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(reports.HasWarningWith(program.HelpFile("Contents.htm").toStdString()));
}

TEST(Help, NoDesktopHandlerIsAWarning)
{
    ProgramFolder program({"Contents.htm"});
    ReportRecorder reports;
    EXPECT_FALSE(ShowHelpContents());
    EXPECT_TRUE(reports.HasWarningWith(FileUrl(program.HelpFile("Contents.htm")).toString().toStdString()));
}

TEST(Help, CommandsOpenTheirPages)
{
    ProgramFolder program({"Contents.htm", "Index.htm", "Credits.htm"});
    struct Case {
        int commandId;
        QUrl url;
    } cases[] = {
        {command_id::kHelp, FileUrl(program.HelpFile("Contents.htm"))},
        {command_id::kHelpContents, FileUrl(program.HelpFile("Contents.htm"))},
        {command_id::kHelpIndex, FileUrl(program.HelpFile("Index.htm"))},
        {command_id::kHelpCredits, FileUrl(program.HelpFile("Credits.htm"))},
        {command_id::kWebsite, QUrl(QStringLiteral("https://www.corvane.example"))},
    };
    dialogtest::WebAddressSetting webAddress("www.corvane.example");
    UrlCatcher desktop;
    for (const Case& c : cases) {
        desktop.opened.clear();
        EXPECT_TRUE(RunHelpCommand(c.commandId)) << c.commandId;
        EXPECT_EQ(desktop.opened, QList<QUrl>{c.url}) << c.commandId;
    }
    desktop.opened.clear();
    EXPECT_FALSE(RunHelpCommand(32808));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST(Help, ApplicationCommandsRunTheInstalledHandler)
{
    ProgramFolder program({"Contents.htm", "Index.htm"});
    CSkyvaneApp app;
    ApplicationCommands commands(app);
    InstallShellDialogs();
    dialogtest::WebAddressSetting webAddress("www.corvane.example");
    UrlCatcher desktop;
    EXPECT_TRUE(commands.Execute(command_id::kHelpIndex));
    commands.Action(command_id::kHelp)->trigger();
    EXPECT_TRUE(commands.Execute(command_id::kWebsite));
    EXPECT_EQ(desktop.opened, (QList<QUrl>{FileUrl(program.HelpFile("Index.htm")),
                                           FileUrl(program.HelpFile("Contents.htm")),
                                           QUrl(QStringLiteral("https://www.corvane.example"))}));
    for (int id : {command_id::kHelp, command_id::kHelpContents, command_id::kHelpIndex, command_id::kHelpSearch,
                   command_id::kHelpCredits, command_id::kWebsite})
        EXPECT_TRUE(ApplicationCommands::IsHelpCommand(id)) << id;
    EXPECT_FALSE(ApplicationCommands::IsHelpCommand(command_id::kAbout));
    ApplicationCommands::SetHelpHandler(nullptr);
    ApplicationCommands::SetAboutBoxHandler(nullptr);
}

// The web address is a setting with an empty default: without one the
// command does nothing (and the main window greys it).
TEST(Help, WebsiteWithoutAnAddressOpensNothing)
{
    UrlCatcher desktop;
    EXPECT_FALSE(RunHelpCommand(command_id::kWebsite));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// A topic whose page is missing is named in a warning; the contents open.
TEST(Help, AMissingTopicIsReportedByName)
{
    ProgramFolder program({"Contents.htm", "ViewsTracking.htm"});
    UrlCatcher desktop;
    ReportRecorder reports;
    EXPECT_TRUE(ShowHelpTopic(QStringLiteral("ToolsNowhere.htm")));
    EXPECT_TRUE(reports.HasWarningWith("'ToolsNowhere.htm'"));
    // A part of a page keeps its anchor.
    EXPECT_TRUE(ShowHelpTopic(QStringLiteral("ViewsTracking.htm#Rotor")));
    QUrl rotor = FileUrl(program.HelpFile("ViewsTracking.htm"));
    rotor.setFragment(QStringLiteral("Rotor"));
    EXPECT_EQ(desktop.opened, (QList<QUrl>{FileUrl(program.HelpFile("Contents.htm")), rotor}));
}

// Every help topic named in the program's sources (a "....htm" text, with
// or without a "#part") has its page among the shipped ones, so F1 never
// falls back to the contents.
TEST(Help, EveryTopicTheProgramOpensIsShipped)
{
    namespace fs = std::filesystem;
    const fs::path source(SKYVANE_SOURCE_DIR);
    const std::regex topic(R"re("([A-Za-z]+\.htm)(#[A-Za-z]+)?")re");
    std::set<std::string> topics;
    for (const char* folder : {"app", "views", "editors", "tracking"}) {
        if (!fs::exists(source / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), topic); it != std::sregex_iterator(); ++it)
                topics.insert((*it)[1].str());
        }
    }
    EXPECT_GE(topics.size(), 20u) << "the search found the topics";
    for (const std::string& name : topics)
        EXPECT_TRUE(fs::is_regular_file(source / "resources" / "Help" / name)) << name;
}

TEST(Help, BuildInstallsThePagesBesideTheProgram)
{
    const QString folder = (QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/bin/Help/"));
    for (const char* page : {help_page::kContents, help_page::kIndex, help_page::kCredits})
        EXPECT_TRUE(QFileInfo(folder + QLatin1String(page)).isFile()) << page;
}

void WritePage(const ProgramFolder& program, const char* name, const char* html)
{
    QFile file(program.HelpFile(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
}

// What the search reads of a page: the heading as its title, the running
// text without the head, the navigation links every page repeats, code,
// styles and comments; a tag inside a line joins what it splits; every
// entity HTML names, and a ">" inside an attribute, read as a browser reads
// them; blanks folded.
TEST(HelpSearch, PageTextIsTheBodyWithoutTagsOrNavigation)
{
    const struct {
        const char* html;
        const char* title;
        const char* text;
    } cases[] = {
        {"<html><head><title>Skyvane Help - Maps</title><link rel=\"stylesheet\" href=\"help.css\"></head><body>"
         "<nav><a href=\"Contents.htm\">Contents</a></nav><h1>Map <b>views</b></h1>\n<p>View &gt; drop&nbsp;here.</p>"
         "<p>Ctrl+<kbd>C</kbd> copies</p><dl><dt>One</dt><dd>two</dd></dl></body></html>",
         "Map views", "Map views View > drop here. Ctrl+C copies One two"},
        {"<title>Only a title</title><P>Text &#176; &#x41; &middot; &unknown;</P>", "Only a title",
         "Text \u00B0 A \u00B7 &unknown;"},
        {"<p>No <!-- hidden -->title</p><SCRIPT>var x;</SCRIPT><style>p { }</style>", "Page.htm", "No title"},
        {"<head><title>Head</title><style>nav > a { color: red }</style></head><body><h1>Caf&eacute; &amp; co</h1>"
         "<p>Wait&hellip; &#x2014; &copy;&nbsp;2024 &lsquo;q&rsquo; &frac12;</p></body>",
         "Caf\u00E9 & co", "Caf\u00E9 & co Wait\u2026 \u2014 \u00A9 2024 \u2018q\u2019 \u00BD"},
        {"<h1>Links</h1><p><a href=\"Passes.htm\" title=\"AOS > LOS\">Passes</a> and\n\n   <img src=\"x.png\" "
         "alt=\"a > b\">more</p><pre>one    two</pre><ul><li>first</li><li>second</li></ul>",
         "Links", "Links Passes and more one two first second"},
    };
    for (const auto& c : cases) {
        const HelpPageText page = HelpPageTextOf(QStringLiteral("Page.htm"), QString::fromUtf8(c.html));
        EXPECT_EQ(page.file, QStringLiteral("Page.htm"));
        EXPECT_EQ(page.title.toStdString(), c.title) << c.html;
        EXPECT_EQ(page.text.toStdString(), c.text) << c.html;
    }
}

// Help > Search: the words typed list the pages that hold all of them, the
// pages with the words in their title first; Up, Down and Enter in the
// field, or a double click on a page, open the chosen page.
TEST(HelpSearch, TheWordsTypedListThePagesAndTheChosenOneOpens)
{
    ProgramFolder program({});
    WritePage(program, "Eclipses.htm",
              "<html><head><title>Skyvane Help - Eclipses</title></head><body>"
              "<nav><a href=\"Passes.htm\">Passes</a></nav><h1>Eclipse view</h1>"
              "<p>Each eclipse of a satellite: when it enters the Earth's shadow and when it leaves it.</p></body></html>");
    WritePage(program, "Passes.htm", "<h1>Passes</h1><p>A pass may end in the <b>shad</b>ow of the Earth, in an eclipse.</p>");
    WritePage(program, "Clock.htm", "<h1>Clock</h1><p>The time of day.</p>");
    UrlCatcher desktop;
    ASSERT_TRUE(RunHelpCommand(command_id::kHelpSearch));
    HelpSearchDialog* dialog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* search = qobject_cast<HelpSearchDialog*>(window); search && search->isVisible())
            dialog = search;
    ASSERT_NE(dialog, nullptr) << "Help > Search shows the search window";
    EXPECT_TRUE(desktop.opened.isEmpty()) << "and opens no page by itself";
    EXPECT_EQ(ShowHelpSearch(), dialog) << "one window";
    ASSERT_TRUE(WaitUntil([dialog] { return dialog->PagesRead(); }));
    auto* words = dialog->findChild<QLineEdit*>(QStringLiteral("words"));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("results"));
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_TRUE(words && list && status);

    const auto type = [words](const char* text) {
        words->selectAll();
        QTest::keyClick(words, Qt::Key_Delete);
        QTest::keyClicks(words, QString::fromUtf8(text));
    };
    const struct {
        const char* words;
        QStringList files;
    } searches[] = {
        {"ECLIPSE shadow", {"Eclipses.htm", "Passes.htm"}},
        {"  earth  ", {"Eclipses.htm", "Passes.htm"}},
        {"passes", {"Passes.htm"}}, // in the other page's navigation only
        {"eclipse clock", {}},
        {"", {}},
    };
    for (const auto& search : searches) {
        type(search.words);
        EXPECT_EQ(dialog->ListedFiles(), search.files) << search.words;
    }
    type("eclipse clock");
    EXPECT_EQ(status->text(), QStringLiteral("No help page holds all of these words."));

    // Keys: Down chooses the second page, Up goes back and Down again; Enter opens it.
    type("shadow");
    ASSERT_EQ(dialog->ListedFiles(), (QStringList{"Eclipses.htm", "Passes.htm"}));
    EXPECT_EQ(status->text().left(27), QStringLiteral("2 pages hold these words: c"));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(words, key);
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(words, Qt::Key_Return);
    EXPECT_EQ(desktop.opened, QList<QUrl>{FileUrl(program.HelpFile("Passes.htm"))});
    EXPECT_TRUE(dialog->isVisible()) << "the search stays for the next page";

    // The mouse: a double click on the first page opens it.
    const QRect first = list->visualItemRect(list->item(0));
    // A double click as the window system delivers it: press, release,
    // double click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(desktop.opened.size(), 1) << "a single click only chooses";
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(desktop.opened, (QList<QUrl>{FileUrl(program.HelpFile("Passes.htm")),
                                           FileUrl(program.HelpFile("Eclipses.htm"))}));
    dialog->close();
}

// The contents and the index hold the titles of the pages they lead to:
// they follow every page that explains, whatever their score; among them,
// and among the others, the highest score first. A word only they hold
// still finds them, and the excerpt reads the decoded text.
TEST(HelpSearch, TheContentsAndTheIndexFollowThePagesThatExplain)
{
    const std::vector<HelpPageText> pages = {
        HelpPageTextOf(QStringLiteral("Contents.htm"),
                       QStringLiteral("<h1>Skyvane Help</h1><p>Eclipses: the eclipse view, the eclipse summary</p>")),
        HelpPageTextOf(QStringLiteral("Eclipses.htm"),
                       QStringLiteral("<h1>Eclipse view</h1><p>The caf&eacute; of each eclipse&hellip;</p>")),
        HelpPageTextOf(QStringLiteral("Index.htm"), QStringLiteral("<h1>Index</h1><p>Eclipse view</p>")),
        HelpPageTextOf(QStringLiteral("Passes.htm"),
                       QStringLiteral("<h1>Passes</h1><p>A pass may end in an eclipse.</p>")),
    };
    const auto files = [&pages](const char* words) {
        QStringList listed;
        for (const HelpSearchHit& hit : SearchHelpPages(pages, QString::fromUtf8(words)))
            listed << pages[static_cast<size_t>(hit.page)].file;
        return listed.join(' ').toStdString();
    };
    EXPECT_EQ(files("eclipse"), "Eclipses.htm Passes.htm Contents.htm Index.htm");
    EXPECT_EQ(files("view"), "Eclipses.htm Index.htm Contents.htm") << "same score: by title";
    EXPECT_EQ(files("summary"), "Contents.htm");
    const std::vector<HelpSearchHit> hits = SearchHelpPages(pages, QString::fromUtf8("caf\u00E9"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].excerpt.toStdString(), "Eclipse view The caf\u00E9 of each eclipse\u2026");
}

// The pages the build installs answer the search: each has a title of its
// own, and the recent-launches group's steps are found by its name. "mask"
// lists the pages on masks first, then the contents and the index.
TEST(HelpSearch, TheShippedPagesAnswer)
{
    const std::vector<HelpPageText> pages = ReadHelpPages(QString::fromUtf8(SKYVANE_BINARY_DIR) + "/bin/Help");
    EXPECT_GE(pages.size(), 40u);
    const QRegularExpression tag(QStringLiteral("</?(a|b|p|dd|dl|dt|li|ul|ol|h[1-6]|kbd|code|nav|head|body)\\b"));
    for (const HelpPageText& page : pages) {
        EXPECT_NE(page.title, page.file) << page.file.toStdString();
        // No tag is left ("<Default>" in a text is written &lt;Default&gt;).
        EXPECT_FALSE(page.text.contains(tag)) << page.file.toStdString();
    }
    QStringList files;
    for (const HelpSearchHit& hit : SearchHelpPages(pages, QStringLiteral("Last 30 Days' Launches")))
        files << pages[static_cast<size_t>(hit.page)].file;
    EXPECT_TRUE(files.contains(QStringLiteral("SatelliteGroups.htm"))) << files.join(' ').toStdString();

    files.clear();
    for (const HelpSearchHit& hit : SearchHelpPages(pages, QStringLiteral("mask")))
        files << pages[static_cast<size_t>(hit.page)].file;
    ASSERT_GE(files.size(), 3) << files.join(' ').toStdString();
    EXPECT_EQ(files.first().toStdString(), "HorizonMasks.htm");
    EXPECT_EQ(files.mid(files.size() - 2).join(' ').toStdString(), "Contents.htm Index.htm")
        << files.join(' ').toStdString();

    // The readers take catalogue numbers above 99999 in the two-line sets'
    // letter form: the page on element-set files says so in the words a
    // user searches for.
    for (const char* words : {"Alpha-5", "catalog number A0001"}) {
        files.clear();
        for (const HelpSearchHit& hit : SearchHelpPages(pages, QString::fromUtf8(words)))
            files << pages[static_cast<size_t>(hit.page)].file;
        ASSERT_FALSE(files.isEmpty()) << words;
        EXPECT_EQ(files.first().toStdString(), "ToolsTLEUpdates.htm") << words << ": " << files.join(' ').toStdString();
    }
}

} // namespace
