// The group names of the satellite and observer editors as a user gives
// them: typed into the tree's label editor with the keys, committed with
// Enter, a click or Done, kept apart exactly as the group files keep them,
// and the same tree after a restart. Each case runs on both editors.

#include "satellite_edit_support.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "editors/ObjectListBar.h"
#include "editors/observers/ObserverEdit.h"
#include "editors/satellites/SatelliteEdit.h"
#include "model/objects/SatelliteGroup.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverGroup.h"
#include "model/observers/ObserverRegistry.h"
#include "started_program.h"
#include "ui/CommandIds.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace satedit;
using namespace command_id;

// What differs between the two editors.
struct LabelEditorKind {
    // Serves as the parameter's suffix in the test names, so it must be unique in the table and
    // keep to letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Used in two ways: as the command that shows the editor and as the key under which the frame
    // finds its dialog. Satellites() also tells the two kinds apart by it.
    int show;
    int newGroup;
    int rename;
    const char* root;
    const char* rootInAnotherCase;
    const char* groupsFile;
};

// Each row runs every case once more. A further kind would need more than a row, since the helpers
// treat whatever is not kSatellites as observers.
const LabelEditorKind kLabelEditorKinds[] = {
    {"satellites", kSatellites, kSatelliteNewGroup, kSatelliteRename, "Satellites", "satellites", "SatGroups.xml"},
    {"observers", kObservers, kObserverNewGroup, kObserverRename, "Observers", "observers", "ObsGroups.xml"},
};

// GoogleTest finds this by argument lookup and prints the short name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const LabelEditorKind& kind, std::ostream* out) { *out << kind.name; }

class GroupLabels : public ::testing::TestWithParam<LabelEditorKind> {
protected:
    void SetUp() override
    {
        // The settings have to be in place before the program starts.
        apptest::WriteQuietStartSettings();
        Start();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    // A fatal failure here ends only this function. When it comes by way of SetUp, GoogleTest also
    // skips the test body.
    void Start()
    {
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
        ASSERT_NE(Editor(), nullptr);
    }
    // The program ends and starts again on the files it wrote.
    void Restart()
    {
        // Editors, items and bars fetched before this belong to the ended program. Only frame_ is
        // renewed, by Start, so tests have to ask the accessors again.
        apptest::StopProgram(app_);
        Start();
    }
    bool Satellites() const { return GetParam().show == kSatellites; }
    // Looked up anew on each call instead of being kept, so it stays right across Restart. A
    // dialog of another type gives null through the cast, which Start checks.
    GroupTreeEditor* Editor() const { return qobject_cast<GroupTreeEditor*>(frame_->ToolDialog(GetParam().show)); }
    QTreeWidgetItem* Root() const { return Editor()->RootItem(); }
    QTreeWidgetItem* Group(const QString& name) const { return Child(Root(), name); }
    // Null while no label is being edited. The tests rely on this to tell an open label editor
    // from a closed one.
    QLineEdit* LabelEditor() const { return qobject_cast<QLineEdit*>(Editor()->Tree()->LabelEditor()); }

    // An object (satellite or observer) with that number in the group.
    void AddMember(const std::string& group, uint32_t number)
    {
        const std::string name = "OBJECT " + std::to_string(number);
        if (Satellites()) {
            Satellite* satellite = nullptr;
            // An object already known under the number is reused, so the same one can be put into
            // several groups.
            if (!app_->Satellites().Lookup(number, satellite)) {
                // Gives each number its own designator: 1 becomes "2000-101A" and 30 becomes
                // "2000-130A". The middle part keeps three digits up to number 899.
                const std::string designator = "2000-" + std::to_string(100 + number) + "A";
                ASSERT_TRUE(AddSatellite(app_->Satellites(), {number, name.c_str(), designator.c_str()}));
                ASSERT_TRUE(app_->Satellites().Lookup(number, satellite));
            }
            app_->SatelliteGroups().GetOrCreate(group)->AddSatellite(number, satellite);
            return;
        }
        ObserverRegistry& observers = app_->Observers();
        Observer* observer = nullptr;
        if (!observers.Database().Lookup(number, observer)) {
            // The first coordinate grows with the number, 0.1 for 1 and 3.0 for 30, so that the
            // observers do not share one position.
            observer = Observer::Create(observers, number, name, GeodeticPosition(0.1 * number, 0.2, 10.0));
            ASSERT_NE(observer, nullptr);
        }
        CSharedPtr<ObserverGroup> found;
        if (!observers.Groups().Lookup(group, found)) {
            observers.Groups().Add(group, CSharedPtr<ObserverGroup>(new ObserverGroup(observers)).Get());
            // Looked up again after adding, so that the member goes into the group the map holds.
            ASSERT_TRUE(observers.Groups().Lookup(group, found));
        }
        found->AddObserver(number, observer);
    }
    // Works on the model alone, past the editor. The tests call BuildTree afterwards, before they
    // look at the tree.
    void AddEmptyGroup(const std::string& group)
    {
        if (Satellites()) {
            app_->SatelliteGroups().GetOrCreate(group);
            return;
        }
        ObserverRegistry& observers = app_->Observers();
        observers.Groups().Add(group, CSharedPtr<ObserverGroup>(new ObserverGroup(observers)).Get());
    }
    // Asks the model and not the tree, so it shows whether a committed name really arrived there.
    bool GroupExists(const std::string& group)
    {
        if (Satellites()) {
            SatelliteGroup* found = nullptr;
            return app_->SatelliteGroups().Lookup(group, found);
        }
        CSharedPtr<ObserverGroup> found;
        return app_->Observers().Groups().Lookup(group, found);
    }
    void BuildTree()
    {
        if (auto* satellites = qobject_cast<SatelliteEdit*>(Editor()))
            satellites->BuildTree();
        else
            qobject_cast<ObserverEdit*>(Editor())->BuildTree();
    }
    // The editor shown and active, as its menu command leaves it.
    void Show()
    {
        frame_->ExecuteCommand(GetParam().show);
        // Activation is waited for because the window system may grant it later, and without an
        // active window no widget holds the keyboard focus.
        Editor()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor()));
        apptest::DrainEvents();
    }
    // The items under the parent that stand for the object.
    int ItemsOf(QTreeWidgetItem* parent, uint32_t number) const
    {
        // A missing parent counts as 0. Counting instead of stopping at the first match lets a
        // check for 1 also catch an object listed twice.
        int count = 0;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            count += parent->child(i)->data(0, Qt::UserRole).toUInt() == number;
        return count;
    }
    QStringList GroupItemLabels() const
    {
        // An item without a number in its user data reads as 0, which marks it as a group; an
        // object's item carries its number. The labels come in the order of the tree, so comparing
        // the list also checks the sorting.
        QStringList labels;
        for (int i = 0; Root() && i < Root()->childCount(); ++i)
            if (Root()->child(i)->data(0, Qt::UserRole).toUInt() == 0)
                labels << Root()->child(i)->text(0);
        return labels;
    }
    // Rename on the group: the label editor opens on it.
    void Rename(const QString& group)
    {
        // The rename command carries no name, so the group has to be selected first.
        SelectInTree(*Editor(), Group(group));
        ASSERT_TRUE(frame_->ExecuteCommand(GetParam().rename));
        apptest::DrainEvents();
        ASSERT_NE(LabelEditor(), nullptr);
    }
    // Typed over the label's text, as a user types after the label editor
    // opened with its text selected.
    void Type(const QString& text)
    {
        QLineEdit* line = LabelEditor();
        ASSERT_NE(line, nullptr);
        // With everything selected, one Backspace empties the line, and the text then arrives key
        // by key. Nothing is committed here; the caller does that with Enter, a click or Done.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    }
    // New > Group from the editor's menu bar.
    void NewGroupFromTheMenu()
    {
        QMenu* menu = Editor()->MenuBar()->actions().value(0)->menu();
        ASSERT_NE(menu, nullptr);
        // The menu is never really opened, so its signal is sent by hand to let whatever is
        // connected to it run before the action's state is read.
        emit menu->aboutToShow();
        QAction* group = Editor()->MenuAction(GetParam().newGroup);
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->isEnabled());
        group->trigger();
        apptest::DrainEvents();
        ASSERT_NE(LabelEditor(), nullptr);
    }

    // Declared before app_, so it is destroyed after it. The same folders serve both starts of a
    // test, which is how the second start finds what the first one wrote.
    apptest::TestFolders folders_{"grouplabels"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_P(GroupLabels, TheRootsNameInAnotherCaseIsAGroupOfItsOwnAlsoAfterARestart)
{
    AnsweredPrompts prompts;
    // The group with the root's exact name gets no item of its own; its members hang directly
    // under the root. Object 1 therefore stands for the root's side, and objects 2 and 3 for the
    // group whose name will differ from it only in case.
    AddMember(GetParam().root, 1);
    AddMember("Alpha", 2);
    AddMember("Alpha", 3);
    BuildTree();
    Show();
    Rename(QStringLiteral("Alpha"));
    Type(QString::fromLatin1(GetParam().rootInAnotherCase));
    KeyClick(LabelEditor(), Qt::Key_Return);
    EXPECT_TRUE(prompts.warnings.empty()) << "the group map tells the two names apart";
    ASSERT_TRUE(GroupExists(GetParam().rootInAnotherCase));
    ASSERT_TRUE(GroupExists(GetParam().root));

    // The close box writes the files; the program starts again on them.
    const auto check = [this](const char* when) {
        // The same checks run twice, and this tells in a failure message which run it was.
        SCOPED_TRACE(when);
        const QString renamed = QString::fromLatin1(GetParam().rootInAnotherCase);
        QTreeWidgetItem* group = Group(renamed);
        ASSERT_NE(group, nullptr) << "the renamed group has an item of its own";
        EXPECT_EQ(ItemsOf(group, 2), 1);
        EXPECT_EQ(ItemsOf(group, 3), 1);
        EXPECT_EQ(ItemsOf(Root(), 1), 1);
        EXPECT_EQ(ItemsOf(Root(), 2), 0) << "its members are not the root's";
        EXPECT_EQ(ItemsOf(Root(), 3), 0);
        // A list of exactly one label also shows that "Alpha" is gone and that the root's group is
        // not listed a second time.
        EXPECT_EQ(GroupItemLabels(), QStringList{renamed});
        // The list bar shows it as one of the groups, below the root.
        auto* bar = qobject_cast<ObjectListDialogBar*>(Satellites() ? frame_->SatelliteListBar()
                                                                    : frame_->ObserverListBar());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->Groups()->item(0)->text(), QString::fromLatin1(GetParam().root));
        // Groups below the root are indented by three blanks, so the name is found at row 1 or
        // later with them and not at all without them.
        EXPECT_GE(bar->Groups()->FindExact(QStringLiteral("   ") + renamed), 1);
        EXPECT_EQ(bar->Groups()->FindExact(renamed), -1);
    };
    check("after the rename");
    Editor()->close();
    apptest::DrainEvents();
    ASSERT_FALSE(Editor()->isVisible());
    // Checked before the restart, so the file must come from closing the editor and not from the
    // program's end.
    ASSERT_TRUE(fs::exists(folders_.Root() / "user" / GetParam().groupsFile));

    Restart();
    ASSERT_TRUE(GroupExists(GetParam().rootInAnotherCase));
    // No BuildTree this time: the tree has to be filled by the program itself from the files it
    // read.
    Show();
    check("after the restart");
}

TEST_P(GroupLabels, ANewGroupOfALongTreeIsNamedInSightAndTheScrollBarLeavesTheNameAlone)
{
    AnsweredPrompts prompts;
    // The new group's item comes last, below the root's own members, and
    // then sorts up among the groups.
    for (int i = 0; i < 40; ++i)
        AddEmptyGroup("Group " + std::to_string(10 + i));
    for (uint32_t number = 1; number <= 30; ++number)
        AddMember(GetParam().root, number);
    BuildTree();
    Show();
    // Small enough that the tree of 40 groups and 30 members does not fit, so there is something
    // to scroll.
    Editor()->resize(500, 500);
    apptest::DrainEvents();
    QTreeWidget* tree = Editor()->Tree();
    SelectInTree(*Editor(), Root());
    // The new row starts out of sight this way, and only the editor's own scrolling can bring it
    // into view.
    tree->scrollToTop();

    NewGroupFromTheMenu();
    QTreeWidgetItem* made = Group(QStringLiteral("New Group"));
    ASSERT_NE(made, nullptr);
    // The others are "Group 10" to "Group 49" at indexes 0 to 39. "New Group" sorts behind them,
    // and the 30 members follow it.
    ASSERT_EQ(Root()->indexOfChild(made), 40) << "it sorts after every other group";
    const QRect shown = tree->viewport()->rect();
    EXPECT_TRUE(shown.contains(tree->visualItemRect(made))) << "the new group's row is in sight";
    // The geometry is relative to the label editor's parent, which in Qt's item views is the
    // viewport, so both rectangles use the same coordinates.
    EXPECT_TRUE(shown.contains(LabelEditor()->geometry())) << "and so is its label editor";

    // Clicks on the scroll bar, up and down, as a user looks around.
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    for (const double at : {0.3, 0.3, 0.7, 0.7, 0.7}) {
        // The fraction picks the height of the click: on a bar 400 pixels high, 0.3 gives 120 and
        // 0.7 gives 280.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, static_cast<int>(bar->height() * at)));
        apptest::DrainEvents();
    }
    EXPECT_TRUE(prompts.warnings.empty()) << "the name was not committed";
    ASSERT_NE(LabelEditor(), nullptr) << "the label editor is still open";
    EXPECT_EQ(QApplication::focusWidget(), LabelEditor()) << "and still takes the keys";
    EXPECT_TRUE(Editor()->IsEditing());

    Type(QStringLiteral("Zenith"));
    KeyClick(LabelEditor(), Qt::Key_Return);
    EXPECT_TRUE(prompts.warnings.empty());
    EXPECT_TRUE(GroupExists("Zenith"));
    // Together with the line above, this shows that the commit renamed the one group and did not
    // leave a second one behind.
    EXPECT_FALSE(GroupExists("New Group"));
    EXPECT_FALSE(Editor()->IsEditing());
}

TEST_P(GroupLabels, DoneWithANameInUseWarnsInFrontOfTheEditorAndKeepsItOpen)
{
    RealMessageBoxes boxes;
    AddEmptyGroup("Alpha");
    BuildTree();
    Show();
    SelectInTree(*Editor(), Root());
    NewGroupFromTheMenu();
    Type(QStringLiteral("Alpha"));
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    apptest::DrainEvents();
    // Fatal, because the next lines read the first entry of each list.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("The group name 'Alpha' is already in use.\nPlease enter another name."));
    EXPECT_EQ(boxes.parents[0], Editor()) << "the warning belongs to the editor";
    EXPECT_TRUE(boxes.parentsVisible[0]) << "which shows behind it";
    EXPECT_TRUE(Editor()->isVisible()) << "Done did not hide the editor";
    ASSERT_NE(LabelEditor(), nullptr) << "the label editor opens again on the name";
    EXPECT_TRUE(Editor()->IsEditing());

    // A free name: Done ends the edit and then closes.
    Type(QStringLiteral("Beta"));
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    apptest::DrainEvents();
    // The list keeps growing over the whole test, so a count still at 1 means that no further
    // warning came.
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_TRUE(GroupExists("Beta"));
    EXPECT_FALSE(GroupExists("New Group"));
    EXPECT_FALSE(Editor()->IsEditing());
    EXPECT_EQ(GroupItemLabels(), (QStringList{"Alpha", "Beta"}));

    // A name in use, then the close box: the edit is cancelled, nothing is
    // shown without the editor, and it comes back idle.
    Show();
    SelectInTree(*Editor(), Root());
    NewGroupFromTheMenu();
    Type(QStringLiteral("Alpha"));
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    // Unlike in the first part, no events are drained between the click on Done and the close, so
    // a warning still waiting then would turn up in the drain below.
    Editor()->close();
    apptest::DrainEvents();
    EXPECT_EQ(boxes.texts.size(), 1u) << "no warning without its editor";
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_FALSE(Editor()->IsEditing());
    Show();
    EXPECT_EQ(LabelEditor(), nullptr);
    // The menu is not opened here, so the states are refreshed directly before the action is read.
    Editor()->UpdateCommandStates();
    EXPECT_TRUE(Editor()->MenuAction(GetParam().newGroup)->isEnabled()) << "New is not greyed";
}

TEST_P(GroupLabels, ARenamedGroupSortsByItsNewName)
{
    AnsweredPrompts prompts;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        AddEmptyGroup(name);
    BuildTree();
    Show();
    // Committed with Enter.
    Rename(QStringLiteral("Alpha"));
    Type(QStringLiteral("Zulu"));
    KeyClick(LabelEditor(), Qt::Key_Return);
    // The tree was not built again after the rename, so the move from first to last place comes
    // from the commit itself.
    EXPECT_EQ(GroupItemLabels(), (QStringList{"Beta", "Gamma", "Zulu"}));

    // Committed by a click on another item.
    Rename(QStringLiteral("Beta"));
    Type(QStringLiteral("Yankee"));
    QTreeWidget* tree = Editor()->Tree();
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the tree widget.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(Root()).center());
    apptest::DrainEvents();
    EXPECT_EQ(LabelEditor(), nullptr);
    EXPECT_EQ(GroupItemLabels(), (QStringList{"Gamma", "Yankee", "Zulu"}));

    // A new group named from the menu.
    SelectInTree(*Editor(), Root());
    NewGroupFromTheMenu();
    Type(QStringLiteral("Delta"));
    KeyClick(LabelEditor(), Qt::Key_Return);
    // "New Group" would stand between "Gamma" and "Yankee"; under its final name the group has
    // moved to the front.
    EXPECT_EQ(GroupItemLabels(), (QStringList{"Delta", "Gamma", "Yankee", "Zulu"}));
    EXPECT_TRUE(prompts.warnings.empty());
}

// The last argument names each instance after its editor, so a case appears as
// Editors/GroupLabels.<case>/satellites instead of with a bare index.
INSTANTIATE_TEST_SUITE_P(Editors, GroupLabels, ::testing::ValuesIn(kLabelEditorKinds),
                         [](const ::testing::TestParamInfo<LabelEditorKind>& info) { return info.param.name; });

} // namespace
