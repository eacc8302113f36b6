// The application's commands: new views through the factories (unregistered:
// disabled), the one space-weather view, the recent files, and the default
// display attributes in a document.

#include "app/application/ApplicationCommands.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app_test_support.h"
#include "model/core/StringIds.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

using apptest::Args;
using apptest::TestFolders;
using apptest::TestFrameFactory;

// Starts the application anew for each test and ends it afterwards. Tests reach the frame it made
// through factory_.last, to set what the frame answers and to see what it was asked.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(app_.InitInstance(Args({"-nosplash"})), std::nullopt); }
    void TearDown() override
    {
        // The registry is a single instance that outlives the test, while the factories registered
        // below refer to the test's local vector. Left in place, they would hold a dangling
        // reference and break the next test's expectation that nothing is registered.
        for (const char* name : {"ViewPasses", "ViewSpaceWeather", "ViewClock", "ViewClockAnalog"})
            ViewFactoryRegistry::Instance().Unregister(name);
        app_.ExitInstance();
    }

    // Members are destroyed in reverse order, so the folders and the factory outlive app_.
    TestFolders folders_{"commands"};
    TestFrameFactory factory_;
    CSkyvaneApp app_;
};

// Follows a command through registering, UpdateActions and running. Registering alone changes no
// action: UpdateActions makes the missing ones and enables or disables those already made, so it
// is called after each change to the registry and before the actions are checked.
TEST_F(CommandsTest, NewViewCommandsFollowTheRegisteredFactories)
{
    ApplicationCommands& commands = app_.Commands();
    commands.UpdateActions();
    // Nothing is registered: File > New offers nothing (an enabled command
    // that does nothing is a silent failure).
    EXPECT_TRUE(commands.NewViewActions().empty());
    EXPECT_FALSE(commands.Execute(32830));

    std::vector<std::string> made;
    struct Kind {
        const char* name;
        int commandId;
        int textId;
    };
    // Registered out of menu order: the menu follows the texts' ids.
    for (const Kind& kind : {Kind{"ViewSpaceWeather", 32923, IDS_MENU_NEW_SPACE_WEATHER},
                             Kind{"ViewPasses", 32830, IDS_MENU_NEW_PASSES},
                             Kind{"ViewClockAnalog", 32951, IDS_MENU_NEW_CLOCK_ANALOG},
                             Kind{"ViewClock", 32921, IDS_MENU_NEW_CLOCK_DIGITAL}})
        ViewFactoryRegistry::Instance().Register(ViewRegistration{
            kind.name, kind.commandId, kind.textId, [&made, name = kind.name](const pugi::xml_node* element) {
                // The factory receives an XML element, which is null when the view comes from a
                // menu command.
                EXPECT_EQ(element, nullptr) << "new views start from the defaults";
                made.emplace_back(name);
                return true;
            }});
    // A family taken away again: its command stays, grey.
    ViewFactoryRegistry::Instance().Unregister("ViewClockAnalog");
    commands.UpdateActions();
    // Four were registered and one removed before this update, which leaves three. The assertion
    // stops the test here if the count is wrong.
    ASSERT_EQ(commands.NewViewActions().size(), 3u) << "the analog clock was gone before its action was made";
    std::vector<QString> texts;
    for (const QAction* action : commands.NewViewActions())
        texts.push_back(action->text());
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("&Passes"), QStringLiteral("C&lock (digital)"),
                                           QStringLiteral("Space &weather")}));
    // Removed before an update saw it, the analog clock never got an action. The digital clock
    // below is removed after its action exists, so that action stays but is disabled.
    EXPECT_EQ(commands.Action(32951), nullptr);
    ViewFactoryRegistry::Instance().Unregister("ViewClock");
    commands.UpdateActions();
    EXPECT_FALSE(commands.Action(32921)->isEnabled()) << "unregistered after its action was made";
    EXPECT_FALSE(commands.Execute(32921));
    // Registering the same command id again brings the existing action back to use at the next
    // update.
    ViewFactoryRegistry::Instance().Register(ViewRegistration{"ViewClock", 32921, IDS_MENU_NEW_CLOCK_DIGITAL,
                                                              [&made](const pugi::xml_node*) {
                                                                  made.emplace_back("ViewClock");
                                                                  return true;
                                                              }});
    commands.UpdateActions();
    EXPECT_TRUE(commands.Action(32830)->isEnabled());
    EXPECT_TRUE(commands.Action(32921)->isEnabled()) << "a registered clock";
    // A disabled QAction ignores trigger(), so the "ViewPasses" entry expected in made also
    // depends on the action being enabled.
    commands.Action(32830)->trigger();
    EXPECT_TRUE(commands.Execute(32923));
    // One space-weather view at a time.
    factory_.last->viewIdInUse = kSpaceWeatherViewId;
    // The factory is still registered and has just succeeded, so the refusal comes from the frame
    // reporting the view id as in use.
    EXPECT_FALSE(commands.Execute(32923));
    EXPECT_FALSE(commands.Execute(32808)) << "not a command of the application";
    // Just the two successful commands reached a factory; the refused ones left no entry.
    EXPECT_EQ(made, (std::vector<std::string>{"ViewPasses", "ViewSpaceWeather"}));
}

// The newest path comes first: kept.skv, added last, is entry 0 and gone.skv is entry 1. A
// command's offset from kRecentFileFirst is the index of its entry.
TEST_F(CommandsTest, ARecentFileThatFailsToOpenLeavesTheList)
{
    app_.AddToRecentFileList("/data/gone.skv");
    app_.AddToRecentFileList("/data/kept.skv");
    ApplicationCommands& commands = app_.Commands();
    const std::vector<QAction*>& actions = commands.RecentFileActions();
    // There are four actions however short the list is; those without a path are hidden.
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_TRUE(actions[0]->isVisible());
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&1 /data/kept.skv"));
    EXPECT_FALSE(actions[2]->isVisible());

    EXPECT_FALSE(commands.Execute(command_id::kRecentFileFirst + 3)) << "beyond the list";
    factory_.last->openResult = false;
    // Entry 1 is gone.skv. The failed open removes it, and kept.skv stays at entry 0.
    EXPECT_FALSE(commands.Execute(command_id::kRecentFileFirst + 1));
    ASSERT_EQ(app_.RecentFiles().GetSize(), 1u);
    EXPECT_EQ(app_.RecentFiles().GetPath(0), "/data/kept.skv");
    factory_.last->openResult = true;
    EXPECT_TRUE(commands.Execute(command_id::kRecentFileFirst));
    // The failed attempt was passed to the frame as well, while the command beyond the list was
    // not.
    EXPECT_EQ(factory_.last->openedDocuments, (std::vector<std::string>{"/data/gone.skv", "/data/kept.skv"}));
    EXPECT_FALSE(actions[1]->isVisible());
}

TEST_F(CommandsTest, DefaultsInADocumentReadOnlyTheElementsPresent)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Skyvane");
    // Saving takes the parent and adds a Defaults element below it, whereas LoadDefaultsXml below
    // is given the Defaults element itself.
    app_.SaveDefaultsXml(root);
    const pugi::xml_node defaults = root.child("Defaults");
    ASSERT_TRUE(defaults);
    std::vector<std::string> names;
    for (pugi::xml_node child = defaults.first_child(); child; child = child.next_sibling())
        names.emplace_back(child.name());
    EXPECT_EQ(names, (std::vector<std::string>{"DefaultSatellite", "DefaultSPICEBody", "DefaultObserver"}));

    // Both colours change after the save, so the document still holds the earlier ones. Whether a
    // new colour survives the load tells if that object was read.
    TrackableObjectInstance::Attributes body = app_.DefaultSPICEBody().GetAttributes();
    body.color = 0x00010203;
    app_.DefaultSPICEBody().SetAttributes(body);
    TrackableObjectInstance::Attributes satellite = app_.DefaultSatellite().GetAttributes();
    satellite.color = 0x00445566;
    app_.DefaultSatellite().SetAttributes(satellite);

    // A document without DefaultSPICEBody: the body keeps its attributes.
    pugi::xml_document other;
    pugi::xml_node otherDefaults = other.append_child("Defaults");
    otherDefaults.append_copy(defaults.child("DefaultSatellite"));
    otherDefaults.append_copy(defaults.child("DefaultObserver"));
    // An element with an unfamiliar name must not disturb the reading of the others.
    otherDefaults.append_child("Unknown");
    app_.LoadDefaultsXml(otherDefaults);
    EXPECT_EQ(app_.DefaultSPICEBody().GetAttributes().color, 0x00010203u);
    // This relies on the saved colour being different from 0x00445566.
    EXPECT_NE(app_.DefaultSatellite().GetAttributes().color, 0x00445566u) << "read back from the document";
}

} // namespace
