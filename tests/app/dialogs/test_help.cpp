// The help pages beside the program: topics, the contents page for a missing
// topic, the help commands (through the application's commands once the
// shell's dialogs are installed), and the pages the build installs.

#include "app/application/ApplicationCommands.h"
#include "TestPaths.h"
#include "app/application/SkyvaneApp.h"
#include "app/dialogs/Help.h"
#include "app/dialogs/ShellDialogs.h"
#include "dialog_test_support.h"

#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using dialogtest::ProgramFolder;
using dialogtest::ReportRecorder;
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
        {command_id::kHelpSearch, FileUrl(program.HelpFile("Index.htm"))},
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

} // namespace
