// The satellite editor as the program installs it: made hidden with the real
// main window over the engine's catalogue and groups read from the user's
// files, the real satellite list bar, questions answered by the test, drops
// built by the engine's writers.

#include "satellite_edit_support.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "editors/SatelliteListBar.h"
#include "editors/satellites/SatelliteEdit.h"
#include "editors/satellites/SatelliteEditSearchAdvanced.h"
#include "editors/satellites/SatelliteEditSearch.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "started_program.h"
#include "ui/ClipboardMime.h"
#include "ui/CommandIds.h"
#include "ui/EditorControls.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace satedit;
using namespace command_id;

// The numbers, names and group memberships are chosen so that orders differ: 5 comes before 12 by
// number, but "ALPHA SAT" comes before "VANGUARD 1" by label. ECHO (40) and SUN-SYNC (40004) start
// in no group, so tests can drop them as newcomers.
const TestSatellite kCatalog[] = {
    {5, "VANGUARD 1", "1958-002B"}, {12, "ALPHA SAT", "1959-001A"}, {40, "ECHO", "1960-009A"},
    {25544, "ISS (ZARYA)", "1998-067A"}, {40004, "SUN-SYNC", "2014-004A"},
};

// Runs the whole program afresh for each test over a folder of its own. The tests drive the editor
// through commands, keys and drops, then compare three things that have to agree: the tree's
// items, the application's map of groups and the files written on closing.
class SatelliteEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings, catalogue and groups are all written before the program starts, because it
        // reads them while starting.
        apptest::WriteQuietStartSettings();
        std::string catalog = "<Satellites>";
        for (const TestSatellite& satellite : kCatalog)
            catalog += CatalogEntry(satellite);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program reads it.
        std::ofstream(User() / "SatGPValues.xml") << catalog << "</Satellites>";
        // The group named "Satellites" is the root: its member 25544 appears directly under the
        // root item. ALPHA SAT (12) is in both Alpha and Beta, which the tests on deleting need,
        // and Empty has no members for the copy and paste cases.
        std::ofstream(User() / "SatGroups.xml")
            << "<SatelliteGroups>" << GroupEntry("Satellites", {25544}) << GroupEntry("Alpha", {5, 12})
            << GroupEntry("Beta", {12}) << GroupEntry("Empty", {}) << "</SatelliteGroups>";
        frame_ = apptest::StartProgram(app_);
        // A fatal failure in SetUp makes the test framework skip the test body, so the bodies can
        // use frame_ and Editor() without checking them. This check has to come before the one on
        // Editor(), which goes through frame_.
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
        ASSERT_NE(Editor(), nullptr);
    }
    // Also runs after the test that has already stopped the program itself, so StopProgram is then
    // called a second time on the same app_.
    void TearDown() override { apptest::StopProgram(app_); }

    fs::path User() const { return folders_.Root() / "user"; }
    // Asks the frame on each call and gives null when the tool dialog is not a SatelliteEdit. It
    // cannot be used once the program has been stopped.
    SatelliteEdit* Editor() const { return qobject_cast<SatelliteEdit*>(frame_->ToolDialog(kSatellites)); }
    QTreeWidgetItem* Root() const { return Editor()->RootItem(); }
    // Searches the root's children by label and gives null when none matches. Tests call it again
    // after a rename, a deletion or a rebuild instead of keeping the item, so they see the tree as
    // it then stands.
    QTreeWidgetItem* Group(const char* name) const { return Child(Root(), QString::fromUtf8(name)); }

    // Shows the editor with the item selected and the focus on the tree.
    void Select(QTreeWidgetItem* item)
    {
        // The command comes first because a widget in a hidden window cannot take the keyboard
        // focus.
        frame_->ExecuteCommand(kSatellites);
        SelectInTree(*Editor(), item);
    }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        KeyClick(target, key, modifiers);
    }
    // Null while no label is being edited; the tests use that to tell whether an edit is open.
    QWidget* LabelEditor() const { return Editor()->Tree()->LabelEditor(); }
    // Replaces the whole label and commits it with Return. The assertion leaves only this helper,
    // not the calling test. The line edit must not be used after the Return, as the commit may
    // close it; ask LabelEditor() again.
    void TypeLabel(const QString& text)
    {
        auto* line = qobject_cast<QLineEdit*>(LabelEditor());
        ASSERT_NE(line, nullptr);
        line->setText(text);
        Key(line, Qt::Key_Return);
    }
    // Asks the application's map, not the tree. It is false both when the group lacks the number
    // and when there is no such group, so a false result alone does not prove that the group
    // exists.
    bool Member(const char* group, uint32_t number) const
    {
        SatelliteGroup* found = nullptr;
        Satellite* satellite = nullptr;
        return app_->SatelliteGroups().Lookup(group, found) && found->Lookup(number, satellite);
    }
    // Gives the item's centre in the editor's own coordinates, because the drag events are sent to
    // the editor and not to the tree.
    QPoint ItemPoint(QTreeWidgetItem* item) const
    {
        QTreeWidget* tree = Editor()->Tree();
        // Scrolling has to come first: visualItemRect depends on the current scroll position, and
        // an item scrolled out of sight would give a point outside the viewport.
        tree->scrollToItem(item);
        return tree->viewport()->mapTo(Editor(), tree->visualItemRect(item).center());
    }

    // Declared before the application, so it is destroyed after it and the folder is still there
    // while the program object goes away.
    apptest::TestFolders folders_{"satedit"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    // Gives the answer to each question and records questions and warnings. The lists grow through
    // a test, so checks count from its start unless it clears them.
    AnsweredPrompts prompts_;
};

// Follows the command from the hidden dialog to the visible one and back through Done, and checks
// in between what the user sees: the tree's order, both sets of menu captions and the tabs.
TEST_F(SatelliteEditor, IsMadeHiddenAndShowsTheGroupsAsATree)
{
    SatelliteEdit* editor = Editor();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Satellites"));
    QAction* command = frame_->Action(kSatellites);
    ASSERT_NE(command, nullptr);
    // The command's state is brought up to date before it is read and triggered; a disabled action
    // would ignore trigger().
    frame_->UpdateCommands();
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    apptest::DrainEvents();
    EXPECT_TRUE(editor->isVisible());

    // Groups first in label order, then the root group's own members.
    EXPECT_EQ(Labels(Root()), (QStringList{"Alpha", "Beta", "Empty", "ISS (ZARYA)"}));
    EXPECT_EQ(Labels(Group("Alpha")), (QStringList{"ALPHA SAT", "VANGUARD 1"}));
    // The role carries the satellite's number. The first child by label is ALPHA SAT, hence 12 and
    // not 5. A group carries 0, which tells the two kinds of item apart.
    EXPECT_EQ(Group("Alpha")->child(0)->data(0, SatelliteEdit::kNumberRole).toUInt(), 12u);
    EXPECT_EQ(Group("Alpha")->data(0, SatelliteEdit::kNumberRole).toUInt(), 0u);
    EXPECT_TRUE(Root()->isExpanded());

    // The menus and tabs carry the captions.
    QStringList menus;
    for (QAction* action : editor->MenuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"&New", "&Edit"}));
    // One command has two actions with different captions: under the New menu "&Group" is enough,
    // while the popup has to say "New &Group".
    EXPECT_EQ(editor->MenuAction(kSatelliteNewGroup)->text(), QStringLiteral("&Group"));
    EXPECT_EQ(editor->PopupAction(kSatelliteNewGroup)->text(), QStringLiteral("New &Group"));
    QStringList popup;
    // Separators are written as "-" so that their places are compared along with the captions.
    for (QAction* action : editor->PopupMenu()->actions())
        popup << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(popup, (QStringList{"New &Group", "-", "&Rename", "-", "&Copy\tCtrl+C", "-", "&Delete"}));
    QStringList tabs;
    for (int i = 0; i < editor->Tabs()->count(); ++i)
        tabs << editor->Tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Properties", "Search", "Advanced Search"}));
    // The advanced search page is built: its tab works.
    EXPECT_TRUE(editor->AdvancedSearchPage()->isEnabled());
    EXPECT_EQ(editor->AdvancedSearchPage()->objectName(), QStringLiteral("194"));

    // Done hides it; the command shows it again as it was.
    QTest::mouseClick(editor->DoneButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
}

// Takes the label through its outcomes in turn: refused, cancelled, accepted after trimming, and
// not editable at all. The modified flag has to stay false until the accepted one.
TEST_F(SatelliteEditor, GroupLabelsAreCheckedTrimmedAndRenamedInTheMap)
{
    Select(Group("Alpha"));
    frame_->ExecuteCommand(kSatelliteRename);
    apptest::DrainEvents();
    ASSERT_NE(LabelEditor(), nullptr);
    EXPECT_TRUE(Editor()->IsEditing());

    // An unchanged name is in use: the warning, and the editor opens again.
    Key(LabelEditor(), Qt::Key_Return);
    // Must stop the test on failure, as the next check reads the first warning.
    ASSERT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_EQ(prompts_.warnings[0],
              QStringLiteral("The group name 'Alpha' is already in use.\nPlease enter another name."));
    ASSERT_NE(LabelEditor(), nullptr) << "reopened";
    EXPECT_TRUE(Editor()->IsEditing());
    // Esc keeps the label.
    Key(LabelEditor(), Qt::Key_Escape);
    EXPECT_EQ(LabelEditor(), nullptr);
    EXPECT_FALSE(Editor()->IsEditing());
    EXPECT_NE(Group("Alpha"), nullptr);
    EXPECT_FALSE(Editor()->IsModified());

    // Blanks around a new name are dropped.
    Select(Group("Alpha"));
    frame_->ExecuteCommand(kSatelliteRename);
    TypeLabel(QStringLiteral("  Gamma  "));
    EXPECT_NE(Group("Gamma"), nullptr);
    EXPECT_EQ(Group("Alpha"), nullptr);
    EXPECT_TRUE(Member("Gamma", 5));
    SatelliteGroup* old = nullptr;
    // The old key has to be gone: a rename moves the group with its members to the new key and
    // does not leave a second entry behind.
    EXPECT_FALSE(app_->SatelliteGroups().Lookup("Alpha", old));
    EXPECT_TRUE(Editor()->IsModified());
    // The list bar follows.
    auto* bar = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
    ASSERT_NE(bar, nullptr);
    // Matching by "contains" ignores blanks put before the name in the list, and a count of
    // exactly one also rules out a duplicate entry.
    EXPECT_TRUE(bar->GroupList()->findItems(QStringLiteral("Gamma"), Qt::MatchContains).size() == 1);

    // The root's label cannot be edited.
    Select(Root());
    frame_->ExecuteCommand(kSatelliteRename);
    EXPECT_EQ(LabelEditor(), nullptr);
}

// Adds groups out of order and expects the tree and the bar to sort them alike, since a user looks
// for the same group in both places.
TEST_F(SatelliteEditor, TheTreeAndTheListBarListGroupsInOneOrder)
{
    // Alphabetical without regard to case; names that differ only in case
    // in ordinal order ("Alpha" before "alpha").
    for (const char* name : {"beta", "alpha", "Zulu", "delta"}) {
        Select(Root());
        ASSERT_TRUE(frame_->ExecuteCommand(kSatelliteNewGroup));
        apptest::DrainEvents();
        TypeLabel(QString::fromUtf8(name));
    }
    // A plain ordinal sort would put "alpha", "beta" and "delta" after "Zulu". Ignoring case puts
    // "delta" before "Empty"; only the tie between "Alpha" and "alpha" falls to the ordinal rule,
    // where 'A' (65) comes before 'a' (97).
    const QStringList want = {"Alpha", "alpha", "Beta", "beta", "delta", "Empty", "Zulu"};
    QStringList tree;
    for (int i = 0; i < Root()->childCount(); ++i)
        tree.append(Root()->child(i)->text(0));
    // The root's own member comes after its groups.
    EXPECT_EQ(tree.takeLast(), QStringLiteral("ISS (ZARYA)"));
    EXPECT_EQ(tree, want);
    auto* bar = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
    ASSERT_NE(bar, nullptr);
    QStringList listed;
    for (int i = 0; i < bar->Groups()->count(); ++i) {
        const QString text = bar->Groups()->item(i)->text();
        // Group names are the entries indented by three blanks. The blanks are cut off for the
        // comparison and entries without them are passed over.
        if (text.startsWith(QStringLiteral("   ")))
            listed.append(text.mid(3));
    }
    EXPECT_EQ(listed, want);
}

// Uses real message boxes because their nested event loop is what this test is about; the recorded
// answers of prompts_ would return at once without running one.
TEST_F(SatelliteEditor, ANewGroupNamedLikeAnotherShowsTheRealWarningAndEditsOn)
{
    // The warning's own event loop once closed the label editor under the
    // tree's feet, inside the commit; several rounds, as it did not always.
    RealMessageBoxes boxes;
    frame_->ExecuteCommand(kSatellites);
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        frame_->ExecuteCommand(kSatelliteNewGroup);
        apptest::DrainEvents();
        ASSERT_NE(LabelEditor(), nullptr);
        TypeLabel(QStringLiteral("Alpha"));
        // The texts add up over the rounds, so in round 3 there must be exactly three. One more
        // would mean that a single commit warned twice.
        ASSERT_EQ(boxes.texts.size(), static_cast<size_t>(round));
        EXPECT_EQ(boxes.texts.back(),
                  QStringLiteral("The group name 'Alpha' is already in use.\nPlease enter another name."));
        ASSERT_NE(LabelEditor(), nullptr) << "the label editor opens again";
        EXPECT_TRUE(Editor()->IsEditing());
        const QString name = QStringLiteral("Round %1").arg(round);
        // The second name goes into the reopened editor, so this also shows that the editor is
        // connected to the new group and not merely visible.
        TypeLabel(name);
        EXPECT_NE(Group(name.toUtf8().constData()), nullptr);
        SatelliteGroup* made = nullptr;
        EXPECT_TRUE(app_->SatelliteGroups().Lookup(name.toStdString(), made));
    }
    EXPECT_TRUE(Editor()->IsModified()) << "nothing edited was lost";
    // A refused name must not replace the group that already has it, so Alpha still has both
    // members.
    EXPECT_EQ(Labels(Group("Alpha")), (QStringList{"ALPHA SAT", "VANGUARD 1"}));
}

// First checks how free names are found, then how the commands follow the selection: a satellite,
// a group and the root each allow a different set.
TEST_F(SatelliteEditor, NewGroupsAreNumberedAndASatelliteGreysNewAndRename)
{
    for (int i = 0; i < 3; ++i) {
        Select(Root());
        EXPECT_TRUE(frame_->ExecuteCommand(kSatelliteNewGroup));
        apptest::DrainEvents();
        ASSERT_NE(LabelEditor(), nullptr) << "the new group's label opens";
        // Esc ends the label edit but leaves the group with its proposed name. That name is then
        // taken, which makes the next one "New Group (2)" and so on.
        Key(LabelEditor(), Qt::Key_Escape);
    }
    // The dialog's own menu item does the same.
    Select(Root());
    QMenu* newMenu = Editor()->MenuBar()->actions().value(0)->menu();
    ASSERT_NE(newMenu, nullptr);
    emit newMenu->aboutToShow(); // the menu opens: its states are refreshed
    // trigger() does nothing on a disabled action, so the states have to be refreshed by the line
    // before.
    Editor()->MenuAction(kSatelliteNewGroup)->trigger();
    apptest::DrainEvents();
    ASSERT_NE(LabelEditor(), nullptr);
    Key(LabelEditor(), Qt::Key_Escape);
    for (const char* name : {"New Group", "New Group (2)", "New Group (3)", "New Group (4)"}) {
        EXPECT_NE(Group(name), nullptr) << name;
        SatelliteGroup* group = nullptr;
        EXPECT_TRUE(app_->SatelliteGroups().Lookup(name, group)) << name;
    }

    Select(Child(Group("Alpha"), QStringLiteral("VANGUARD 1")));
    EXPECT_TRUE(Editor()->IsEditing()) << "selecting a satellite edits it";
    // Calling the signal runs the handlers that refresh the states, without opening a popup that
    // would grab the input.
    Editor()->PopupMenu()->aboutToShow();
    EXPECT_FALSE(Editor()->PopupAction(kSatelliteNewGroup)->isEnabled());
    EXPECT_FALSE(Editor()->PopupAction(kSatelliteRename)->isEnabled());
    EXPECT_TRUE(Editor()->PopupAction(kSatelliteCopy)->isEnabled());
    EXPECT_TRUE(Editor()->PopupAction(kSatelliteDelete)->isEnabled());
    EXPECT_FALSE(frame_->ExecuteCommand(kSatelliteNewGroup)) << "a greyed command does nothing";
    // The properties page shows it.
    EXPECT_TRUE(Editor()->PropertiesPage()->List()->isEnabled());
    EXPECT_EQ(Editor()->PropertiesPage()->List()->ShownNumber(), 5u);

    Select(Group("Beta"));
    Key(Editor()->Tree(), Qt::Key_Down); // a key refreshes the states too
    // The Down key moved the selection off Beta, so it is selected again before the states are
    // read.
    Select(Group("Beta"));
    EXPECT_TRUE(Editor()->MenuAction(kSatelliteNewGroup)->isEnabled());
    EXPECT_TRUE(Editor()->MenuAction(kSatelliteRename)->isEnabled());
    EXPECT_FALSE(Editor()->PropertiesPage()->List()->isEnabled());
    Select(Root());
    // No key was pressed and no menu opened since the root was selected, so the states are
    // refreshed by a direct call.
    Editor()->UpdateCommandStates();
    EXPECT_FALSE(Editor()->MenuAction(kSatelliteRename)->isEnabled());
    EXPECT_FALSE(Editor()->MenuAction(kSatelliteDelete)->isEnabled());
}

// The question depends on two things together: someone holds the satellite, and no other group
// would keep it. The test goes through both, then deletes the root and a whole group.
TEST_F(SatelliteEditor, DeletingAsksForSatellitesInUseAndRemovesFromOneGroup)
{
    // Two views hold ECHO, which only Alpha holds after the drop.
    ClipboardData data;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(data, "40"));
    ASSERT_TRUE(Editor()->DropOnItem(data, Group("Alpha")));
    Satellite* echo = nullptr;
    ASSERT_TRUE(app_->Satellites().Lookup(40, echo));
    // Stands for one view's hold. The count of 1 that follows shows that being in the catalogue
    // and in a group does not add to it.
    echo->AddRef();
    ASSERT_EQ(echo->GetLockCount(), 1);
    std::vector<uint32_t> posted;
    // Records the messages instead of sending them to views, so the test can tell "none" from
    // "one".
    Editor()->Hooks().postToAllViews = [&posted](uint32_t message, WParam, LParam) { posted.push_back(message); };

    Select(Child(Group("Alpha"), QStringLiteral("ECHO")));
    prompts_.answer = false;
    Key(Editor()->Tree(), Qt::Key_Delete);
    ASSERT_EQ(prompts_.questions.size(), 1u);
    // With a count of 1 the text gives no number; from the second holder on it does, as the next
    // question shows.
    EXPECT_EQ(prompts_.questions[0],
              QStringLiteral("This satellite 'ECHO' is in use. Do you want to delete it anyway?"));
    echo->AddRef();
    Key(Editor()->Tree(), Qt::Key_Delete);
    ASSERT_EQ(prompts_.questions.size(), 2u);
    EXPECT_EQ(prompts_.questions[1],
              QStringLiteral("This satellite 'ECHO' is in use 2 times. Do you want to delete it anyway?"));
    EXPECT_TRUE(Member("Alpha", 40)) << "No keeps it";
    // A refused deletion must have no effect at all, which includes telling the views nothing.
    EXPECT_TRUE(posted.empty());
    prompts_.answer = true;
    Key(Editor()->Tree(), Qt::Key_Delete);
    EXPECT_FALSE(Member("Alpha", 40));
    EXPECT_EQ(Child(Group("Alpha"), QStringLiteral("ECHO")), nullptr);
    EXPECT_TRUE(app_->Satellites().Lookup(40, echo)) << "the catalogue keeps it";
    EXPECT_EQ(posted, (std::vector<uint32_t>{UWM_REFRESH_SATELLITES_PAGE})) << "every view hears of it";
    // Gives back the two references taken above, one for each AddRef.
    echo->Release();
    echo->Release();

    // In two groups: no question; it stays in the other one.
    prompts_.questions.clear();
    Satellite* alpha = nullptr;
    ASSERT_TRUE(app_->Satellites().Lookup(12, alpha));
    // Held on purpose: a hold alone must not raise the question as long as Beta still has the
    // satellite.
    alpha->AddRef();
    Select(Child(Group("Alpha"), QStringLiteral("ALPHA SAT")));
    Key(Editor()->Tree(), Qt::Key_Delete);
    EXPECT_TRUE(prompts_.questions.empty());
    EXPECT_FALSE(Member("Alpha", 12));
    EXPECT_TRUE(Member("Beta", 12));
    EXPECT_NE(Child(Group("Beta"), QStringLiteral("ALPHA SAT")), nullptr);
    alpha->Release();

    // The root cannot go; the log says so.
    {
        ReportRecorder reports;
        Select(Root());
        Key(Editor()->Tree(), Qt::Key_Delete);
        EXPECT_TRUE(reports.Holds("You are not allowed to delete the root Satellites group."));
    }
    EXPECT_NE(Root(), nullptr);

    // A group goes from the map; its satellites stay in the catalogue.
    Select(Group("Beta"));
    // ALPHA SAT has already left Alpha, so deleting Beta takes it out of its last group. The
    // lookup at the end shows that even then the catalogue keeps it.
    EXPECT_TRUE(frame_->ExecuteCommand(kSatelliteDelete));
    EXPECT_EQ(Group("Beta"), nullptr);
    SatelliteGroup* beta = nullptr;
    EXPECT_FALSE(app_->SatelliteGroups().Lookup("Beta", beta));
    EXPECT_TRUE(app_->Satellites().Lookup(12, alpha));
}

// Delete is both the editor's command and an ordinary editing key, and the focus decides. Alpha is
// selected in the tree, so a key that went the wrong way would cost the group.
TEST_F(SatelliteEditor, DeleteInASearchFieldDeletesACharacter)
{
    Select(Group("Alpha"));
    Editor()->Tabs()->setCurrentIndex(1);
    QLineEdit* field = Editor()->SearchPage()->PatternField();
    field->setFocus();
    field->setText(QStringLiteral("abc"));
    // With the cursor between "a" and "b", Delete takes the "b" and leaves "ac".
    field->setCursorPosition(1);
    Key(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QStringLiteral("ac"));
    EXPECT_NE(Group("Alpha"), nullptr);
}

// Checks the copied data twice, through the reader and byte by byte, because the text format
// itself has to stay as it is for whoever reads it from the clipboard.
TEST_F(SatelliteEditor, CopiesGroupsAndSatellitesAsSatelliteText)
{
    // A known text on the clipboard shows afterwards whether the copy of an empty group touched
    // it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Select(Group("Empty"));
    EXPECT_TRUE(frame_->ExecuteCommand(kSatelliteCopy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "an empty group copies nothing";

    Select(Group("Alpha"));
    Key(Editor()->Tree(), Qt::Key_C, Qt::ControlModifier);
    ClipboardData copied = FromMimeData(QGuiApplication::clipboard()->mimeData());
    // The numbers come in ascending order, not in the order of the tree, where ALPHA SAT (12)
    // stands first.
    EXPECT_EQ(GetSatellitesFromData(copied), (std::vector<uint32_t>{5, 12}));
    const auto bytes = copied.Get(ClipboardFormat::Satellite);
    ASSERT_TRUE(bytes);
    std::string text;
    // The text is stored in two-byte units with the low byte first, so the even positions hold the
    // characters: '5' is 0x35 0x00 and gives 0x35. The test on i + 1 keeps to whole units and is
    // also right for an empty buffer. The trailing comma belongs to the format.
    for (size_t i = 0; i + 1 < bytes->size(); i += 2)
        text += static_cast<char>((*bytes)[i]);
    EXPECT_EQ(text, "5,12,");

    Select(Child(Group("Alpha"), QStringLiteral("VANGUARD 1")));
    EXPECT_TRUE(frame_->ExecuteCommand(kSatelliteCopy));
    EXPECT_EQ(GetSatellitesFromData(FromMimeData(QGuiApplication::clipboard()->mimeData())),
              (std::vector<uint32_t>{5}));

    // Ctrl+V on a group adds what the clipboard names.
    Select(Group("Empty"));
    // Depends on the copy just above: the clipboard now holds satellite 5 alone, so that is the
    // one Empty gains.
    Key(Editor()->Tree(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Member("Empty", 5));
}

// Checks the answer while dragging first and the drop itself afterwards, since the user is guided
// by the first and the groups are changed by the second.
TEST_F(SatelliteEditor, DropsCopyOnlyWhatTheGroupLacks)
{
    frame_->ExecuteCommand(kSatellites);
    apptest::DrainEvents();
    // Plays one drag over an item and gives the action the editor chose, or IgnoreAction if it
    // refused. The mime object has to live until the end, because both events merely point to it.
    // Copy, move and link are all offered, so a result of copy is the editor's own choice.
    const auto move = [&](const ClipboardData& data, QTreeWidgetItem* item) {
        const std::unique_ptr<QMimeData> mime = ToMimeData(data);
        QDragEnterEvent enter(ItemPoint(item), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime.get(),
                              Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &enter);
        QDragMoveEvent event(ItemPoint(item), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime.get(),
                             Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    ClipboardData members;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(members, "5,12"));
    // Alpha holds both 5 and 12, so there is nothing to add and the drag is refused. In the next
    // payload 40 is new, and one new number is enough to accept it.
    EXPECT_EQ(move(members, Group("Alpha")), Qt::IgnoreAction);
    ClipboardData oneNew;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(oneNew, "5,12,40"));
    EXPECT_EQ(move(oneNew, Group("Alpha")), Qt::CopyAction);
    EXPECT_EQ(move(oneNew, Child(Group("Alpha"), QStringLiteral("VANGUARD 1"))), Qt::IgnoreAction)
        << "satellite items take nothing";

    const std::unique_ptr<QMimeData> mime = ToMimeData(oneNew);
    // The drop is preceded by its own enter event, in the order in which a real drag delivers
    // them.
    QDragEnterEvent enter(ItemPoint(Group("Alpha")), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Editor(), &enter);
    QDropEvent drop(ItemPoint(Group("Alpha")), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Editor(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(Member("Alpha", 40));
    // The known members 5 and 12 are not added twice, and ECHO appears in its place by label, not
    // at the end.
    EXPECT_EQ(Labels(Group("Alpha")), (QStringList{"ALPHA SAT", "ECHO", "VANGUARD 1"}));
    EXPECT_TRUE(Editor()->IsModified());

    // View instances carry the numbers too.
    SatelliteInstanceGroup instances;
    Satellite* iss = nullptr;
    ASSERT_TRUE(app_->Satellites().Lookup(25544, iss));
    ASSERT_TRUE(instances.AddSatellite(25544, iss));
    ClipboardData fromView;
    // This payload is in the instance format and not in the text format, so it goes through
    // another reader to the same check against the group.
    ASSERT_TRUE(instances.PutOnDataSource(fromView));
    EXPECT_EQ(move(fromView, Group("Beta")), Qt::CopyAction);
    EXPECT_EQ(move(fromView, Root()), Qt::IgnoreAction) << "the root holds it";
}

// A payload that is partly unreadable still counts for its readable part. The drops therefore
// succeed, and the checks look at exactly which satellites arrived.
TEST_F(SatelliteEditor, BadPayloadsAddOnlyWhatReadsCleanly)
{
    SatelliteInstanceGroup instances;
    for (uint32_t number : {40u, 40004u}) {
        Satellite* satellite = nullptr;
        ASSERT_TRUE(app_->Satellites().Lookup(number, satellite));
        ASSERT_TRUE(instances.AddSatellite(number, satellite));
    }
    std::vector<uint8_t> records;
    ASSERT_TRUE(instances.BuildDragData(records));
    // Cut inside the second record: only the first reads.
    records.resize(records.size() - 3);
    ClipboardData truncated;
    ASSERT_TRUE(truncated.Put(ClipboardFormat::SatelliteInstance, records));
    EXPECT_TRUE(Editor()->DropOnItem(truncated, Group("Empty")));
    EXPECT_TRUE(Member("Empty", 40));
    EXPECT_FALSE(Member("Empty", 40004));

    // Numbers beyond what an id holds, and ones the catalogue lacks.
    ClipboardData huge;
    // 99999999999 does not fit in 32 bits, 4194304 is 2 to the power of 22, 77777 is not in the
    // catalogue and -5 must not be read as 5, which would add VANGUARD 1. Only 40004 remains, so
    // Beta gains just SUN-SYNC.
    ASSERT_TRUE(PutSatelliteTextOnDataSource(huge, "99999999999,4194304,77777,-5,40004"));
    EXPECT_TRUE(Editor()->DropOnItem(huge, Group("Beta")));
    EXPECT_EQ(Labels(Group("Beta")), (QStringList{"ALPHA SAT", "SUN-SYNC"}));

    // Long names and control characters are stored and shown.
    const QString longName(10000, QLatin1Char('x'));
    // The tab stands inside the name and the character 0x01 is not white space, so trimming leaves
    // this name unchanged.
    const QString control = QStringLiteral("tab\there\x01");
    for (const QString& name : {longName, control}) {
        Select(Group("Empty"));
        Editor()->BeginEditSelected();
        ASSERT_NE(LabelEditor(), nullptr);
        auto* line = qobject_cast<QLineEdit*>(LabelEditor());
        // A line edit cuts text at its maximum length; 20000 leaves ample room for the 10000
        // characters.
        line->setMaxLength(20000);
        TypeLabel(name);
        const QString stored = name.trimmed();
        EXPECT_NE(Child(Root(), stored), nullptr);
        SatelliteGroup* group = nullptr;
        EXPECT_TRUE(app_->SatelliteGroups().Lookup(stored.toStdString(), group));
        // Back to "Empty" for the next name.
        Select(Child(Root(), stored));
        Editor()->BeginEditSelected();
        // The loop selects the group as "Empty" each time, so the old name has to be restored
        // before the next round.
        TypeLabel(QStringLiteral("Empty"));
        ASSERT_NE(Group("Empty"), nullptr);
    }
}

// The files are removed beforehand, so their presence after closing proves a write and their
// absence proves that none took place.
TEST_F(SatelliteEditor, ClosingAfterChangesWritesBothFilesOnce)
{
    fs::remove(User() / "SatGroups.xml");
    fs::remove(User() / "SatGPValues.xml");
    Select(Group("Beta"));
    Key(Editor()->Tree(), Qt::Key_Delete);
    ASSERT_EQ(Group("Beta"), nullptr);
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    EXPECT_FALSE(Editor()->isVisible());
    // Both files are written although only the groups changed.
    EXPECT_TRUE(fs::exists(User() / "SatGroups.xml"));
    EXPECT_TRUE(fs::exists(User() / "SatGPValues.xml"));
    EXPECT_FALSE(Editor()->IsModified());
    std::ifstream groups(User() / "SatGroups.xml");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function.
    const std::string written((std::istreambuf_iterator<char>(groups)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.find("Beta"), std::string::npos);
    EXPECT_NE(written.find("Alpha"), std::string::npos);

    // Nothing changed: nothing written.
    fs::remove(User() / "SatGroups.xml");
    fs::remove(User() / "SatGPValues.xml");
    frame_->ExecuteCommand(kSatellites);
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(User() / "SatGroups.xml"));
    EXPECT_FALSE(fs::exists(User() / "SatGPValues.xml"));
}

// The modified flag may be cleared only by a save that succeeded. It stays set after the failure,
// and that makes the next close try again.
TEST_F(SatelliteEditor, AFailedWriteIsReportedAndTheNextCloseWritesAgain)
{
    // A folder where the file should go cannot be written over (also as root).
    fs::remove(User() / "SatGroups.xml");
    fs::create_directory(User() / "SatGroups.xml");
    Select(Root());
    frame_->ExecuteCommand(kSatelliteNewGroup);
    apptest::DrainEvents();
    // Esc leaves "New Group" in place, which is the change to be saved.
    Key(LabelEditor(), Qt::Key_Escape);
    {
        ReportRecorder reports;
        // Closing by reject() saves just as accept() does; here the save fails on the folder.
        Editor()->reject();
        EXPECT_TRUE(reports.Holds("SatGroups.xml")) << "the error names the file";
    }
    EXPECT_TRUE(Editor()->IsModified());
    // Removes the empty folder, so that the path is free for the file again.
    fs::remove(User() / "SatGroups.xml");
    frame_->ExecuteCommand(kSatellites);
    Editor()->accept();
    EXPECT_FALSE(Editor()->IsModified());
    std::ifstream groups(User() / "SatGroups.xml");
    const std::string written((std::istreambuf_iterator<char>(groups)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("New Group"), std::string::npos);
}

// The editor is never closed by the user here, so stopping the program is what has to save its
// changes.
TEST_F(SatelliteEditor, ExitingWithTheEditorOpenKeepsItsChanges)
{
    fs::remove(User() / "SatGroups.xml");
    Select(Group("Beta"));
    Key(Editor()->Tree(), Qt::Key_Delete);
    ASSERT_TRUE(Editor()->IsModified());
    // From here on the test looks at the files alone, as the editor goes with the program.
    apptest::StopProgram(app_);
    ASSERT_TRUE(fs::exists(User() / "SatGroups.xml"));
    std::ifstream groups(User() / "SatGroups.xml");
    const std::string written((std::istreambuf_iterator<char>(groups)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.find("Beta"), std::string::npos);
    EXPECT_NE(written.find("Alpha"), std::string::npos);
}

// Two saves of the same files are close together, and the later one has to win. If the editor did
// not wait, the worker's older content could land last and bring Beta back.
TEST_F(SatelliteEditor, ItsSaveLandsAfterTheSaveOfNewElementSetsUnderWay)
{
    // The reaction to new element sets writes the files on a worker from
    // the groups of that moment (Beta among them).
    app_->OnGPDataUpdated(0, 0);
    int waits = 0;
    // A reference to the editor's own hook, so that the assignment below replaces it there and not
    // in a copy.
    std::function<void()>& wait = Editor()->Hooks().waitForSatelliteFiles;
    ASSERT_TRUE(wait);
    // The original is copied into the lambda before the assignment takes effect. Calling through
    // the reference instead would make the hook call itself without end.
    wait = [&waits, real = wait] {
        ++waits;
        real();
    };
    Select(Group("Beta"));
    Key(Editor()->Tree(), Qt::Key_Delete);
    ASSERT_TRUE(Editor()->IsModified());
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    EXPECT_EQ(waits, 1) << "the editor's save waited for the one under way";
    // Makes sure that no save is still running before the file is read.
    app_->WaitForSatelliteFilesSaved();
    std::ifstream groups(User() / "SatGroups.xml");
    const std::string written((std::istreambuf_iterator<char>(groups)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.find("Beta"), std::string::npos) << "the older save replaced the editor's";
    EXPECT_NE(written.find("Alpha"), std::string::npos);
}

// Removes a satellite from the catalogue alone and expects the update to clear it from the group,
// the tree and the search list.
TEST_F(SatelliteEditor, NewElementSetsRefreshTheTreeAndTheSearch)
{
    frame_->ExecuteCommand(kSatellites);
    // Brings the search page to the front, because the check below expects the visible page to be
    // refreshed at once.
    Editor()->Tabs()->setCurrentIndex(1);
    apptest::DrainEvents();
    SatelliteSearchList* list = Editor()->SearchPage()->List();
    ASSERT_NE(list->RowOf(MakeSatelliteId(40)), -1);
    ClipboardData data;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(data, "40"));
    // The drop has to come before the deletion: a number the catalogue lacks would not be added.
    Editor()->DropOnItem(data, Group("Beta"));
    ASSERT_TRUE(app_->Satellites().Delete(40));
    app_->OnGPDataUpdated(0, 0);
    apptest::DrainEvents();
    EXPECT_EQ(list->RowOf(MakeSatelliteId(40)), -1) << "the visible page at once";
    EXPECT_EQ(Child(Group("Beta"), QStringLiteral("ECHO")), nullptr);
    EXPECT_FALSE(Member("Beta", 40));
}

TEST_F(SatelliteEditor, DoubleClicksOpenTheCatalogPages)
{
    std::vector<ObjectId> opened;
    // Records the id instead of opening a page.
    Editor()->Hooks().launchers.showNssdcPage = [&opened](ObjectId id) { opened.push_back(id); };
    // The search list takes its launchers through a call of its own, so the recording one is
    // handed to it as well.
    Editor()->SearchPage()->List()->SetLaunchers(Editor()->Hooks().launchers);
    Select(Child(Group("Alpha"), QStringLiteral("VANGUARD 1")));
    QTreeWidget* tree = Editor()->Tree();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->currentItem()).center());
    EXPECT_EQ(opened, (std::vector<ObjectId>{MakeSatelliteId(5)}));

    // In the search list: the clicked row, not the tree's satellite.
    Editor()->Tabs()->setCurrentIndex(1);
    apptest::DrainEvents();
    SatelliteSearchList* list = Editor()->SearchPage()->List();
    const int row = list->RowOf(MakeSatelliteId(40004));
    // RowOf gives -1 for an id that is not listed, and such a row has no rectangle to click.
    ASSERT_GE(row, 0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(row).center());
    EXPECT_EQ(opened, (std::vector<ObjectId>{MakeSatelliteId(5), MakeSatelliteId(40004)}));
}

// Enter and Esc act on the edit while IsEditing() is true and on the dialog otherwise. Selecting a
// satellite starts an edit, selecting a group does not, so the same Esc key gives two results
// here.
TEST_F(SatelliteEditor, EnterCommitsASatelliteAndEscClosesOnlyWhenNotEditing)
{
    Select(Child(Group("Alpha"), QStringLiteral("VANGUARD 1")));
    ASSERT_TRUE(Editor()->IsEditing());
    Key(Editor()->Tree(), Qt::Key_Return);
    EXPECT_TRUE(Editor()->IsModified()) << "a commit on a satellite counts as a change";
    EXPECT_TRUE(Editor()->IsEditing()) << "and its edit mode begins again";
    EXPECT_TRUE(Editor()->isVisible()) << "Enter did not press Done";
    Key(Editor()->Tree(), Qt::Key_Escape);
    EXPECT_TRUE(Editor()->isVisible()) << "Esc cancelled the edit instead";

    // A group selected: Esc closes, writing the change.
    fs::remove(User() / "SatGroups.xml");
    Select(Group("Beta"));
    EXPECT_FALSE(Editor()->IsEditing());
    Key(Editor()->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_TRUE(fs::exists(User() / "SatGroups.xml"));
}

// Checks that the popup belongs to the tree's items alone: it opens over an item, but not over the
// empty space below them nor over the search list.
TEST_F(SatelliteEditor, ARightClickSelectsTheItemAndOpensThePopup)
{
    Select(Root());
    QTreeWidget* tree = Editor()->Tree();
    QTreeWidgetItem* beta = Group("Beta");
    // Press and release are sent separately because the popup already opens on the press.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(beta).center());
    apptest::DrainEvents();
    EXPECT_EQ(tree->currentItem(), beta);
    EXPECT_TRUE(Editor()->PopupMenu()->isVisible());
    // The root was selected before and greys Rename, so an enabled Rename shows that the states
    // were refreshed for Beta.
    EXPECT_TRUE(Editor()->PopupAction(kSatelliteRename)->isEnabled());
    Editor()->PopupMenu()->hide();
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(beta).center());

    // Below the last item: no menu.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, QPoint(5, tree->viewport()->height() - 2));
    apptest::DrainEvents();
    EXPECT_FALSE(Editor()->PopupMenu()->isVisible());
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, QPoint(5, tree->viewport()->height() - 2));

    // In the search list below the tree, though a row of a long tree lies that far down.
    ClipboardData everything;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(everything, "5,12,40,25544,40004"));
    for (const char* name : {"G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8"}) {
        // Put straight into the map, behind the editor's back; BuildTree() has to run before the
        // items can be found for the drops.
        app_->SatelliteGroups().GetOrCreate(name);
    }
    Editor()->BuildTree();
    for (const char* name : {"G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8"})
        Editor()->DropOnItem(everything, Group(name));
    Editor()->Tabs()->setCurrentIndex(1);
    Select(Root());
    QWidget* list = Editor()->SearchPage()->List()->viewport();
    QTest::mousePress(list, Qt::RightButton, {}, QPoint(10, 10));
    apptest::DrainEvents();
    // The point (10, 10) belongs to the list. Had it been taken as a position in the tree, another
    // item would now be current.
    EXPECT_EQ(tree->currentItem(), Root());
    EXPECT_FALSE(Editor()->PopupMenu()->isVisible());
    QTest::mouseRelease(list, Qt::RightButton, {}, QPoint(10, 10));
    // Hides whatever menu is still open, so that none is left when the program stops.
    for (QWidget* popup : QApplication::topLevelWidgets())
        if (popup->inherits("QMenu"))
            popup->hide();
}

// The topic follows the current tab, not the widget with the focus: the tree gets F1 on the first
// and third tabs and gives two different topics.
TEST_F(SatelliteEditor, F1OpensTheCurrentTabsTopic)
{
    std::vector<QString> topics;
    SetEditorHelpHandler([&topics](const QString& topic) { topics.push_back(topic); });
    Select(Group("Alpha"));
    Key(Editor()->Tree(), Qt::Key_F1);
    Editor()->Tabs()->setCurrentIndex(1);
    Key(Editor()->SearchPage()->PatternField(), Qt::Key_F1);
    Editor()->Tabs()->setCurrentIndex(2);
    Key(Editor()->Tree(), Qt::Key_F1);
    // The handler refers to the local list of topics, so it is taken out before the list goes out
    // of scope.
    SetEditorHelpHandler({});
    EXPECT_EQ(topics, (std::vector<QString>{"SatellitesProperties.htm", "SatellitesSearch.htm",
                                            "SatellitesSearchAdvanced.htm"}));
}

// Compares positions with each other and not with fixed pixels, so the test holds for different
// fonts and button sizes.
TEST_F(SatelliteEditor, TheLayoutFollowsTheDialogsSize)
{
    frame_->ExecuteCommand(kSatellites);
    for (const QSize size : {QSize(500, 500), QSize(900, 700)}) {
        Editor()->resize(size);
        apptest::DrainEvents();
        const QRect done = Editor()->DoneButton()->geometry();
        const QRect tree = Editor()->Tree()->geometry();
        const QRect tabs = Editor()->Tabs()->geometry();
        // The margin is read from the tree's left edge and then expected at all the other gaps.
        const int m = tree.left();
        // QRect::right() is the last column inside the rectangle, hence the extra 1: with a width
        // of 500 and a margin of 10, Done ends at column 489.
        EXPECT_EQ(Editor()->width() - done.right() - 1, m) << "Done m inside the right edge";
        EXPECT_EQ(Editor()->height() - done.bottom() - 1, m) << "and the bottom";
        EXPECT_EQ(tabs.bottom() + 1, done.top() - m);
        EXPECT_EQ(tree.bottom() + 1, tabs.top() - m);
        EXPECT_EQ(tree.right(), tabs.right());
        // The tabs take two thirds of the height above Done.
        const int a = done.top();
        // With the tree at 10 and Done at 460, the height above Done is 450, two thirds of it are
        // 300, and the tabs start at 160. The order of the integer operations matters, as
        // multiplying first rounds just once.
        EXPECT_EQ(tabs.top(), a - (2 * (a - tree.top())) / 3);
    }
    // The smallest size is measured in Done buttons: one of 75 by 23 would give 450 by 276.
    EXPECT_EQ(Editor()->minimumWidth(), 6 * Editor()->DoneButton()->width());
    EXPECT_EQ(Editor()->minimumHeight(), 12 * Editor()->DoneButton()->height());
}

} // namespace
