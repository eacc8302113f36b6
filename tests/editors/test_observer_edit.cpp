// The observer editor as the program installs it: made hidden with the real
// main window over the engine's observers, groups and masks, the real
// observer list bar, questions answered by the test and the editor's posts
// recorded on their way to the frame and the views.

#include "observer_edit_support.h"
#include "editors/observers/ObserverEditSearch.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QMenu>

#include <clocale>

namespace {

using namespace obsedit;
namespace fs = std::filesystem;
using namespace satedit;
using namespace command_id;

TEST_F(ObserverEditor, IsMadeHiddenAndShowsGroupsAndObserversByDescription)
{
    ObserverEdit* editor = Editor();
    // The editor exists before the command is run, so the command has to show this window rather
    // than make one.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Observers"));
    frame_->ExecuteCommand(kObservers);
    EXPECT_TRUE(editor->isVisible());
    // The two groups come first, then observer 1, which lies directly under the root and in no
    // group.
    EXPECT_EQ(Labels(Root()), (QStringList{"Home", "Travel", QString::fromStdString(Find(1)->GetDescription())}));
    // Observer 4 stands before observer 2, so the order is not by number: Kyiv sorts before Oslo.
    EXPECT_EQ(Labels(Group("Home")), (QStringList{QString::fromStdString(Find(4)->GetDescription()),
                                                  QString::fromStdString(Find(2)->GetDescription())}));
    QStringList menus;
    for (QAction* action : editor->MenuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"&New", "&Edit"}));
    QStringList popup;
    for (QAction* action : editor->PopupMenu()->actions())
        popup << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The copy command's text is read from the action itself, so this checks its place in the menu
    // and not its wording.
    EXPECT_EQ(popup, (QStringList{"New &Group", "New &Observer", "-", "&Rename", "&Cancel", "&Apply", "-",
                                  editor->PopupAction(kObserverCopy)->text(), "-", "&Delete"}));
    EXPECT_EQ(editor->Tabs()->tabText(0), QStringLiteral("Properties"));
    EXPECT_EQ(editor->Tabs()->tabText(1), QStringLiteral("Search"));
    EXPECT_EQ(editor->SearchPage()->objectName(), QStringLiteral("144"));
    // Five characters are just enough for an elevation such as 150.0.
    EXPECT_EQ(Page()->ElevationField()->maxLength(), 5);
    EXPECT_EQ(Page()->MaskChoice()->itemText(0), QStringLiteral("<None>"));
    // The entry for no mask plus the two masks of the test data.
    EXPECT_EQ(Page()->MaskChoice()->count(), 3);

    // Esc when not editing hides.
    Select(Group("Home"));
    Key(Editor()->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
}

// A new profile (no observer or group files): Tools > Observers... opens the
// editor with its one folder, the root, selected as well as shown, so the
// first steps "New > Observer, then its position" work without a click in
// the tree first.
TEST(ObserverEditorFirstStart, NewObserverWorksOnAnEmptyProfile)
{
    // This test starts the program itself instead of using the fixture, whose observers and groups
    // would defeat the point of an empty profile. The folders and the settings are set up before
    // the start.
    apptest::TestFolders folders("obsedit-first");
    apptest::WriteQuietStartSettings();
    std::unique_ptr<CSkyvaneApp> app;
    CMainFrame* frame = apptest::StartProgram(app);
    ASSERT_NE(frame, nullptr);
    apptest::DrainEvents();
    // The count of 1 further down proves something only if it starts from 0.
    ASSERT_EQ(app->Observers().Database().GetCount(), 0u);
    frame->ExecuteCommand(kObservers);
    auto* editor = qobject_cast<ObserverEdit*>(frame->ToolDialog(kObservers));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    // Qt keeps the current item and the selection apart: an item can be current without being
    // selected. Both are checked, as one can be right while the other is not.
    EXPECT_EQ(editor->Tree()->currentItem(), editor->RootItem());
    EXPECT_EQ(editor->Tree()->selectedItems(), QList<QTreeWidgetItem*>{editor->RootItem()});

    // New > Observer, by the menu's keys.
    QMenu* newMenu = editor->MenuBar()->actions().at(0)->menu();
    ASSERT_NE(newMenu, nullptr);
    // popup() returns at once, where exec() would hold the test inside the menu's own loop. The
    // events are drained so that the menu is up before its action's state is read.
    newMenu->popup(editor->mapToGlobal(QPoint(10, 10)));
    apptest::DrainEvents();
    EXPECT_TRUE(editor->MenuAction(kObserverNew)->isEnabled()) << "New > Observer is not greyed";
    // The letter goes to the open menu as a user's key would, so a disabled action or a lost
    // mnemonic fails here, which calling ExecuteCommand would not show.
    QTest::keyClick(newMenu, Qt::Key_O);
    apptest::DrainEvents();
    // The database and the tree are separate stores, and the new observer has to be in both.
    EXPECT_EQ(app->Observers().Database().GetCount(), 1u);
    EXPECT_EQ(editor->RootItem()->childCount(), 1);
    EXPECT_TRUE(editor->IsEditing()) << "the new observer's fields are open for its position";
    EXPECT_TRUE(editor->PropertiesPage()->NameField()->isEnabled());
    // No fixture does this here, so the program is stopped by hand while its folders still exist;
    // they were declared first and go last.
    apptest::StopProgram(app);
}

TEST_F(ObserverEditor, TheStateMachineFollowsSelectionChangesAndTheButtons)
{
    // Menu enabling with a group and with an observer selected.
    struct Row {
        const char* what;
        int command;
        // The three flags are the expected enabled state of the command in turn with a group
        // selected, with an unchanged observer and with an observer whose page holds a pending
        // change.
        bool group;
        bool observer;
        bool observerChanged;
    };
    // The last two columns mirror each other: a pending change leaves just Apply and Cancel
    // enabled, so nothing can be made, copied or deleted until the change is settled.
    const Row rows[] = {
        {"new group", kObserverNewGroup, true, false, false}, {"new observer", kObserverNew, true, false, false},
        {"rename", kObserverRename, true, false, false},      {"delete", kObserverDelete, true, true, false},
        {"copy", kObserverCopy, true, true, false},           {"apply", kObserverApply, false, false, true},
        {"cancel", kObserverCancel, false, false, true},
    };
    // A group comes first, with no observer open, so the same rows can be checked in three states
    // one after another.
    Select(Group("Home"));
    for (const Row& row : rows)
        EXPECT_EQ(Enabled(row.command), row.group) << row.what << " with a group";
    Select(ItemOf(Group("Home"), 2));
    EXPECT_TRUE(Editor()->IsEditing()) << "selecting an observer edits it";
    EXPECT_TRUE(Page()->NameField()->isEnabled());
    EXPECT_FALSE(Page()->ApplyButton()->isEnabled());
    EXPECT_EQ(Page()->NameField()->text(), QStringLiteral("Oslo"));
    for (const Row& row : rows)
        EXPECT_EQ(Enabled(row.command), row.observer) << row.what << " with an observer";
    Type(Page()->NameField(), QStringLiteral("Bergen"));
    EXPECT_TRUE(Page()->ApplyButton()->isEnabled()) << "the first change enables Apply and Cancel";
    EXPECT_TRUE(Page()->CancelButton()->isEnabled());
    for (const Row& row : rows)
        EXPECT_EQ(Enabled(row.command), row.observerChanged) << row.what << " with a change";

    // Another selection is refused while the change is pending.
    QTreeWidgetItem* oslo = ItemOf(Group("Home"), 2);
    // The current item is set directly, as a click would do, and events are drained before the
    // checks so that a selection put back by a queued event is seen too.
    Editor()->Tree()->setCurrentItem(Group("Travel"));
    apptest::DrainEvents();
    ASSERT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_EQ(prompts_.warnings[0], QStringLiteral("Please accept or cancel your edits first."));
    EXPECT_EQ(Editor()->Tree()->currentItem(), oslo);
    EXPECT_EQ(Page()->NameField()->text(), QStringLiteral("Bergen")) << "the typed text stays";

    // Cancel restores the stored values and keeps editing.
    QTest::mouseClick(Page()->CancelButton(), Qt::LeftButton);
    apptest::DrainEvents();
    EXPECT_EQ(Page()->NameField()->text(), QStringLiteral("Oslo"));
    // Editing and modified are two states: the fields stay open for input while the pending change
    // is gone.
    EXPECT_TRUE(Editor()->IsEditing());
    EXPECT_FALSE(Editor()->IsPageModified());

    // Done applies and hides.
    Type(Page()->NameField(), QStringLiteral("Bergen"));
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    apptest::DrainEvents();
    EXPECT_FALSE(Editor()->isVisible());
    // Cancel had dropped the first Bergen, so this value can come only from the text typed again
    // and stored by Done.
    EXPECT_EQ(Find(2)->GetName(), "Bergen");
}

TEST_F(ObserverEditor, ANewGroupNamedLikeAnotherShowsTheRealWarningAndEditsOn)
{
    // The warning's own event loop once closed the label editor under the
    // tree's feet, inside the commit; several rounds, as it did not always.
    RealMessageBoxes boxes;
    frame_->ExecuteCommand(kObservers);
    // Every round runs the whole cycle again: a new group, a refused name, then a good one.
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        frame_->ExecuteCommand(kObserverNewGroup);
        apptest::DrainEvents();
        // Making a group opens its label for editing at once; the line edit inside the tree is
        // fetched to type into it.
        auto* line = qobject_cast<QLineEdit*>(Editor()->Tree()->LabelEditor());
        ASSERT_NE(line, nullptr);
        line->setText(QStringLiteral("Travel"));
        Key(line, Qt::Key_Return);
        // The texts pile up over the rounds, so the size equals the round: one box for each
        // refusal, neither none nor two.
        ASSERT_EQ(boxes.texts.size(), static_cast<size_t>(round));
        EXPECT_EQ(boxes.texts.back(),
                  QStringLiteral("The group name 'Travel' is already in use.\nPlease enter another name."));
        // Fetched again, as the reopened label editor may be another widget and the old pointer
        // may no longer be valid.
        line = qobject_cast<QLineEdit*>(Editor()->Tree()->LabelEditor());
        ASSERT_NE(line, nullptr) << "the label editor opens again";
        EXPECT_TRUE(Editor()->IsEditing());
        // A different name each time, because one accepted in an earlier round would itself be
        // refused as in use.
        const QString name = QStringLiteral("Round %1").arg(round);
        line->setText(name);
        Key(line, Qt::Key_Return);
        EXPECT_NE(Group(name.toUtf8().constData()), nullptr);
        CSharedPtr<ObserverGroup> made;
        // The tree item and the registry entry are checked separately: a label could change
        // without the group being stored under it.
        EXPECT_TRUE(Registry().Groups().Lookup(name.toStdString(), made));
    }
    // The existing group has to come through the refused attempts unharmed.
    EXPECT_NE(Group("Travel"), nullptr);
}

TEST_F(ObserverEditor, GroupAndObserverNames)
{
    // An unchanged label is refused and the editor opens again.
    Select(Group("Travel"));
    // Return on the unchanged text commits the name Travel, which this very group holds. The check
    // makes no exception for the group being renamed, so it refuses.
    Editor()->BeginEditSelected();
    auto* line = qobject_cast<QLineEdit*>(Editor()->Tree()->LabelEditor());
    ASSERT_NE(line, nullptr);
    Key(line, Qt::Key_Return);
    ASSERT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_EQ(prompts_.warnings[0],
              QStringLiteral("The group name 'Travel' is already in use.\nPlease enter another name."));
    ASSERT_NE(Editor()->Tree()->LabelEditor(), nullptr) << "the label editor is open again";
    line = qobject_cast<QLineEdit*>(Editor()->Tree()->LabelEditor());
    // The blanks must be cut before the name is stored, not just for display: the lookup below
    // uses the trimmed name.
    line->setText(QStringLiteral("  Trips  "));
    Key(line, Qt::Key_Return);
    EXPECT_NE(Group("Trips"), nullptr) << "trimmed";
    CSharedPtr<ObserverGroup> group;
    EXPECT_TRUE(Registry().Groups().Lookup("Trips", group));
    // A rename moves the group to its new name; the old one must not find it any more.
    EXPECT_FALSE(Registry().Groups().Lookup("Travel", group));

    // Three new groups in a row.
    for (const char* expected : {"New Group", "New Group (2)", "New Group (3)"}) {
        // Starting from the same selection each time leaves the names already taken as the
        // difference between the rounds.
        Select(Root());
        frame_->ExecuteCommand(kObserverNewGroup);
        apptest::DrainEvents();
        // The group exists before its name is edited, so Esc closes the label editor and leaves
        // the generated name in place instead of undoing the group.
        if (QWidget* editor = Editor()->Tree()->LabelEditor())
            Key(editor, Qt::Key_Escape);
        // The plain name counts as the first, so numbering starts at (2).
        EXPECT_NE(Group(expected), nullptr) << expected;
        EXPECT_TRUE(Registry().Groups().Lookup(expected, group)) << expected;
    }

    // Observers 1, 2 and 4: the new one is 3.
    Select(Group("Home"));
    frame_->ExecuteCommand(kObserverNew);
    apptest::DrainEvents();
    // The lowest free number is taken, 3, and not the one after the highest, which would be 5.
    Observer* made = Find(3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), "New Observer (3)");
    EXPECT_EQ(made->GetPosition().GetLongitude(), 0.0);
    QTreeWidgetItem* item = ItemOf(Group("Home"), 3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), QStringLiteral("New Observer (3)")) << "the bare name until the first apply";
    EXPECT_TRUE(Editor()->IsEditing());
    EXPECT_TRUE(Page()->NameField()->hasFocus());
    // The whole name is selected, so the first key typed replaces it.
    EXPECT_EQ(Page()->NameField()->selectedText(), QStringLiteral("New Observer (3)"));
}

TEST_F(ObserverEditor, ApplyPostsWhatChanged)
{
    UseInView(4);
    struct Row {
        const char* what;
        uint32_t id;
        // A null pointer in this and the next two members means the field is left alone.
        const char* name;
        const char* longitude;
        const char* mask;
        // Compared in order. A changed name or mask posts UWM_DATA_CHANGED, a changed position or
        // mask posts UWM_OBSERVER_SETTINGS_CHANGED before it, and the page refresh comes last in
        // each row.
        std::vector<uint32_t> posts;
    };
    // The rows build on one another and must keep their order. Hills is set and then taken away,
    // so the later choice of no mask changes nothing, and of the two messages a mask change brings
    // just the one owed to longitude 12 is left.
    const Row rows[] = {
        {"name only", 2, "Bergen", nullptr, nullptr, {UWM_DATA_CHANGED, UWM_REFRESH_OBSERVERS_PAGE}},
        {"position only", 2, nullptr, "11", nullptr, {UWM_OBSERVER_SETTINGS_CHANGED, UWM_REFRESH_OBSERVERS_PAGE}},
        {"a mask", 2, nullptr, nullptr, "Hills",
         {UWM_OBSERVER_SETTINGS_CHANGED, UWM_DATA_CHANGED, UWM_REFRESH_OBSERVERS_PAGE}},
        {"back to no mask", 2, nullptr, nullptr, "<None>",
         {UWM_OBSERVER_SETTINGS_CHANGED, UWM_DATA_CHANGED, UWM_REFRESH_OBSERVERS_PAGE}},
        {"no mask again", 2, nullptr, "12", "<None>", {UWM_OBSERVER_SETTINGS_CHANGED, UWM_REFRESH_OBSERVERS_PAGE}},
        {"in two groups", 4, "Kiev", nullptr, nullptr, {UWM_DATA_CHANGED, UWM_REFRESH_OBSERVERS_PAGE}},
    };
    for (const Row& row : rows) {
        Select(ItemOf(Group("Home"), row.id));
        // Cleared after the selection, so that anything posted while selecting does not count as a
        // result of applying.
        posts_.clear();
        if (row.name)
            Type(Page()->NameField(), QString::fromUtf8(row.name));
        if (row.longitude)
            Type(Page()->LongitudeField(), QString::fromUtf8(row.longitude));
        if (row.mask) {
            Page()->MaskChoice()->setCurrentText(QString::fromUtf8(row.mask));
            // Qt sends activated for a user's choice and not for setCurrentText, so the test sends
            // it itself; otherwise the page would not learn of the choice this way.
            emit Page()->MaskChoice()->activated(Page()->MaskChoice()->currentIndex());
        }
        // Return in the name field applies the whole page, whichever field was changed.
        Key(Page()->NameField(), Qt::Key_Return);
        EXPECT_EQ(Messages(), row.posts) << row.what;
        EXPECT_FALSE(Editor()->IsPageModified()) << row.what;
    }
    // What observer 2 is left with after its last row: no mask and longitude 12.
    EXPECT_EQ(Find(2)->GetHorizonMaskName(), "");
    EXPECT_NEAR(Find(2)->GetPosition().GetLongitudeDeg(), 12.0, 1e-9);
    const Post refresh{UWM_REFRESH_OBSERVERS_PAGE, 4, 5, false};
    // The posts are cleared in each row, so the first and the last one here belong to the final
    // row, observer 4.
    EXPECT_EQ(posts_.back(), refresh);
    EXPECT_EQ(posts_.front(), (Post{UWM_DATA_CHANGED, MakeObserverId(4), 0, true}));
    // Relabelled under both groups.
    const QString label = QString::fromStdString(Find(4)->GetDescription());
    EXPECT_TRUE(label.startsWith(QStringLiteral("Kiev")));
    // An observer in two groups has two tree items, and both labels must follow the new name.
    EXPECT_EQ(ItemOf(Group("Home"), 4)->text(0), label);
    EXPECT_EQ(ItemOf(Group("Travel"), 4)->text(0), label);
}

TEST_F(ObserverEditor, AnglesAreParsedAndCheckedBeforeTheyAreStored)
{
    // ParseAngle alone.
    const struct {
        // The parts add up as 51 + 30 / 60 + 26.12 / 3600 = 51.5072556. The degree sign stands in
        // a literal of its own because a hex escape swallows every hex digit after it, and the 30
        // would become part of it.
        const char* text;
        // A magnitude without sign: -20 gives 20 and -10 degrees 30 minutes gives 10.5, since the
        // hemisphere buttons decide the side. Full turns are taken off, so 370 gives 10.
        double degrees;
    } parsed[] = {
        {"51\xC2\xB0" "30'26.12\"", 51.5072556}, {"51\xC2\xB0" "30'26.12", 51.5072556}, {"51:30:26.12", 51.5072556},
        {"51.5", 51.5}, {"370", 10}, {"-20", 20}, {"-10\xC2\xB0" "30'", 10.5}, {"51 30 26.12", 51.5072556},
        {"51.5\xC2\xB0", 51.5}, {" 51 30 ", 51.5}, {"-0 30", 0.5},
    };
    for (const auto& row : parsed) {
        const std::optional<double> value = ObserverEditEdit::ParseAngle(QString::fromUtf8(row.text));
        // Asserted, as the next line reads the optional's value.
        ASSERT_TRUE(value.has_value()) << row.text;
        EXPECT_NEAR(*value, row.degrees, 1e-6) << row.text;
    }
    // Number readers in the standard library accept nan and inf, so those need a refusal of their
    // own. A fourth part, a sign inside the angle and trailing letters are refused too.
    for (const char* bad : {"abc", "nan", "inf", "", "139d42m", "139,7", "51\xC2\xB0" "30'x", "51 30 26 1", "51:-30"})
        EXPECT_FALSE(ObserverEditEdit::ParseAngle(QString::fromUtf8(bad)).has_value()) << bad;
    // The user's locale does not change the decimal point.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null if the locale is not installed, and the check is then skipped. With a
    // decimal comma in force, a locale-dependent reader would stop at 51.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_NEAR(*ObserverEditEdit::ParseAngle(QStringLiteral("51.5")), 51.5, 1e-12);
        // Put back for the tests that follow in this process. The name was copied into a string
        // beforehand because a later setlocale call may overwrite the one returned.
        std::setlocale(LC_NUMERIC, previous.c_str());
    }

    // Through the page: stored, shown, refused.
    struct Row {
        const char* what;
        const char* longitude;
        bool east;
        const char* latitude;
        bool north;
        const char* elevation;
        // When false, the two degree values after it are not looked at; the test then expects one
        // warning and the typed text still in place.
        bool stored;
        double longitudeDeg;
        double latitudeDeg;
    };
    // The sign of -20 is dropped and West makes it negative again. 190 East is stored as 190 - 360
    // = -170. A latitude has no such wrap, so 95 is refused.
    const Row rows[] = {
        {"west keeps the typed magnitude", "-20", false, "10", true, "5", true, -20, 10},
        {"190 east is 170 west", "190", true, "10", true, "5", true, -170, 10},
        {"95 south", "10", true, "95", false, "5", false, 0, 0},
        {"abc", "abc", true, "10", true, "5", false, 0, 0},
        {"nan latitude", "10", true, "nan", true, "5", false, 0, 0},
        {"inf elevation", "10", true, "10", true, "inf", false, 0, 0},
        {"zero", "0", true, "0", true, "0", true, 0, 0},
    };
    for (const Row& row : rows) {
        // Going by way of the root makes the next selection a real change, which loads the stored
        // values into the page; choosing the item that is already current would not.
        Select(Root());
        Select(ItemOf(Group("Home"), 2));
        prompts_.warnings.clear();
        Type(Page()->LongitudeField(), QString::fromUtf8(row.longitude));
        (row.east ? Page()->EastButton() : Page()->WestButton())->click();
        Type(Page()->LatitudeField(), QString::fromUtf8(row.latitude));
        (row.north ? Page()->NorthButton() : Page()->SouthButton())->click();
        Type(Page()->ElevationField(), QString::fromUtf8(row.elevation));
        Key(Page()->NameField(), Qt::Key_Return);
        const GeodeticPosition position = Find(2)->GetPosition();
        if (row.stored) {
            EXPECT_TRUE(prompts_.warnings.empty()) << row.what;
            EXPECT_NEAR(position.GetLongitudeDeg(), row.longitudeDeg, 1e-9) << row.what;
            EXPECT_NEAR(position.GetLatitudeDeg(), row.latitudeDeg, 1e-9) << row.what;
        } else {
            // Exactly one: a refused page must not raise a second message for the same fault.
            ASSERT_EQ(prompts_.warnings.size(), 1u) << row.what;
            EXPECT_TRUE(Editor()->IsPageModified()) << row.what << ": the typed values stay";
            EXPECT_EQ(Page()->LongitudeField()->text(), QString::fromUtf8(row.longitude)) << row.what;
            // The focus may be moved by a queued event, so pending events run before it is read.
            QCoreApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus == Page()->LongitudeField() || focus == Page()->LatitudeField() ||
                        focus == Page()->ElevationField())
                << row.what << ": the faulty field is focused";
            // Without Cancel the change would still be pending, and the next row's selection of
            // the root would be refused with a warning of its own.
            QTest::mouseClick(Page()->CancelButton(), Qt::LeftButton);
        }
    }
    // 190 East showed as 170 West; 0 shows East and North, as the label
    // in the tree writes it.
    Select(Root());
    Select(ItemOf(Group("Home"), 2));
    // The last row stored 0, whose sign tells nothing about the side.
    EXPECT_TRUE(Page()->EastButton()->isChecked());
    EXPECT_FALSE(Page()->WestButton()->isChecked());
    EXPECT_TRUE(Page()->NorthButton()->isChecked());
    EXPECT_TRUE(QString::fromStdString(Find(2)->GetDescription()).contains(QStringLiteral("\" E ")))
        << Find(2)->GetDescription();
}

TEST_F(ObserverEditor, TypedAngleFormsAreReadWhollyOrRefused)
{
    // Degrees, minutes and seconds separated by blanks are read as such;
    // text left after a number is refused with the field's message rather
    // than read as the whole degrees before it.
    const struct {
        const char* longitude;
        bool east;
        bool stored;
        // 42 minutes are 42 / 60 = 0.7 degrees. For "-0 30" the sign says nothing by itself: the
        // magnitude is 0.5, and West or East makes it -0.5 or 0.5. A typed E is refused, since the
        // side comes from the buttons.
        double longitudeDeg;
    } rows[] = {
        {"139 42 00", true, true, 139.7},
        {"139 42", true, true, 139.7},
        {"139\xC2\xB0" "42'", true, true, 139.7},
        {"139:42", true, true, 139.7},
        {"139.7", true, true, 139.7},
        {"-0 30", false, true, -0.5},
        {"-0 30", true, true, 0.5},
        {"139d42m", true, false, 0},
        {"139,7", true, false, 0},
        {"139 42 00 E", true, false, 0},
    };
    // Built from the program's own string table and looked for inside the warning, so text around
    // it does not matter.
    const QString wantMessage = QString::fromStdString(FormatStringId(IDS_OBSEDIT_FIELD_NOT_NUMBER, "Longitude"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.longitude);
        Select(Root());
        Select(ItemOf(Group("Home"), 2));
        prompts_.warnings.clear();
        // Kept because earlier rows have already stored values; a refusal must leave whatever was
        // there.
        const GeodeticPosition before = Find(2)->GetPosition();
        Type(Page()->LongitudeField(), QString::fromUtf8(row.longitude));
        (row.east ? Page()->EastButton() : Page()->WestButton())->click();
        // A good latitude in every row leaves the longitude as the one possible reason for a
        // refusal.
        Type(Page()->LatitudeField(), QStringLiteral("10"));
        Page()->NorthButton()->click();
        Key(Page()->NameField(), Qt::Key_Return);
        const GeodeticPosition position = Find(2)->GetPosition();
        if (row.stored) {
            EXPECT_TRUE(prompts_.warnings.empty());
            EXPECT_NEAR(position.GetLongitudeDeg(), row.longitudeDeg, 1e-9);
            EXPECT_NEAR(position.GetLatitudeDeg(), 10.0, 1e-9);
        } else {
            ASSERT_EQ(prompts_.warnings.size(), 1u);
            EXPECT_TRUE(prompts_.warnings[0].contains(wantMessage)) << prompts_.warnings[0].toStdString();
            // Compared exactly and not with a tolerance, since an untouched value must not change
            // at all.
            EXPECT_EQ(position.GetLongitudeDeg(), before.GetLongitudeDeg()) << "nothing stored";
            EXPECT_EQ(Page()->LongitudeField()->text(), QString::fromUtf8(row.longitude)) << "the typed text stays";
            QTest::mouseClick(Page()->CancelButton(), Qt::LeftButton);
        }
    }
}

// Regression: "139 75" was taken as 140 degrees 15 minutes and "89 60" as
// 90 degrees; minutes and seconds of 60 or more are refused in every form
// that has them, with a message that names the field and says why, and the
// largest below 60 are taken.
TEST_F(ObserverEditor, MinutesOrSecondsOfSixtyOrMoreAreRefused)
{
    const struct {
        // Each refused row has one faulty field beside a good 10, so there is a single field for
        // the message to name and for the focus to go to.
        const char* longitude;
        const char* latitude;
        // Exactly 60 is already refused, also when written 60.00, while 59.99 seconds are taken.
        bool stored;
        const char* field; // the refused field's label
        double longitudeDeg;
        double latitudeDeg;
    } rows[] = {
        {"139 75", "10", false, "Longitude", 0, 0},
        {"10", "89 60", false, "Latitude", 0, 0},
        {"139 42 60", "10", false, "Longitude", 0, 0},
        {"139 42 75.5", "10", false, "Longitude", 0, 0},
        {"139:60", "10", false, "Longitude", 0, 0},
        {"139:42:60.00", "10", false, "Longitude", 0, 0},
        {"139\xC2\xB0" "60'", "10", false, "Longitude", 0, 0},
        {"139\xC2\xB0" "42'60\"", "10", false, "Longitude", 0, 0},
        {"10", "45 30 99", false, "Latitude", 0, 0},
        {"139 59 59.99", "89 59", true, nullptr, 139.0 + 59.0 / 60 + 59.99 / 3600, 89.0 + 59.0 / 60},
        {"139:59", "0 0 0", true, nullptr, 139.0 + 59.0 / 60, 0},
        {"139\xC2\xB0" "42'59.5\"", "10", true, nullptr, 139.7 + 59.5 / 3600, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.longitude) + " / " + row.latitude);
        Select(Root());
        Select(ItemOf(Group("Home"), 2));
        prompts_.warnings.clear();
        const GeodeticPosition before = Find(2)->GetPosition();
        Type(Page()->LongitudeField(), QString::fromUtf8(row.longitude));
        Page()->EastButton()->click();
        Type(Page()->LatitudeField(), QString::fromUtf8(row.latitude));
        Page()->NorthButton()->click();
        Key(Page()->NameField(), Qt::Key_Return);
        const GeodeticPosition position = Find(2)->GetPosition();
        if (row.stored) {
            EXPECT_TRUE(prompts_.warnings.empty());
            EXPECT_NEAR(position.GetLongitudeDeg(), row.longitudeDeg, 1e-6);
            EXPECT_NEAR(position.GetLatitudeDeg(), row.latitudeDeg, 1e-6);
            // The stored rows have no field name, and building a std::string from a null pointer
            // below would be undefined, so they must leave here.
            continue;
        }
        ASSERT_EQ(prompts_.warnings.size(), 1u);
        const QString want = QStringLiteral("The %1 field holds minutes or seconds of 60 or more: minutes and seconds "
                                            "run from 0 to 59. Please correct it.")
                                 .arg(QString::fromUtf8(row.field));
        // The full text is compared, so the reason given has to be the range of minutes and
        // seconds and not the general message for something that is no number.
        EXPECT_EQ(prompts_.warnings[0], want);
        bool sixtyOrMore = false;
        const char* refusedText = std::string(row.field) == "Longitude" ? row.longitude : row.latitude;
        // The second argument tells this refusal from text that cannot be read. It starts as
        // false, so a true afterwards was set by ParseAngle.
        EXPECT_FALSE(ObserverEditEdit::ParseAngle(QString::fromUtf8(refusedText), &sixtyOrMore).has_value());
        EXPECT_TRUE(sixtyOrMore);
        // Both coordinates are checked because the good one must not be stored by itself: the
        // position changes as a whole or not at all.
        EXPECT_EQ(position.GetLongitudeDeg(), before.GetLongitudeDeg()) << "nothing stored";
        EXPECT_EQ(position.GetLatitudeDeg(), before.GetLatitudeDeg()) << "nothing stored";
        QLineEdit* refusedField =
            std::string(row.field) == "Longitude" ? Page()->LongitudeField() : Page()->LatitudeField();
        QCoreApplication::processEvents();
        // The expected widget is the one at fault, so a focus that always went to the longitude
        // would fail in the latitude rows.
        EXPECT_EQ(QApplication::focusWidget(), refusedField) << "the faulty field is focused";
        EXPECT_EQ(Page()->LongitudeField()->text(), QString::fromUtf8(row.longitude)) << "the typed text stays";
        QTest::mouseClick(Page()->CancelButton(), Qt::LeftButton);
    }
}

TEST_F(ObserverEditor, ShowingUsesTheMagnitudeFormsAndTheHemispheres)
{
    // Observer 1 lies west and south, so both of its stored degrees are negative and a sign left
    // in the fields would show.
    Select(ItemOf(Root(), 1));
    EXPECT_EQ(Page()->LongitudeField()->text().toStdString(), Find(1)->FormatLongitudeMagnitude());
    EXPECT_TRUE(Page()->LongitudeField()->text().endsWith(QLatin1Char('"')));
    // The side is shown by the buttons alone; the text holds just the magnitude.
    EXPECT_TRUE(Page()->WestButton()->isChecked());
    EXPECT_TRUE(Page()->SouthButton()->isChecked());
    // Shown with one decimal, also for a whole number of metres or whatever unit is typed.
    EXPECT_EQ(Page()->ElevationField()->text(), QStringLiteral("150.0"));
    EXPECT_EQ(Page()->MaskChoice()->currentText(), QStringLiteral("<None>"));
    // With no mask chosen there is none to select in the mask editor.
    EXPECT_FALSE(Page()->SelectMaskButton()->isEnabled());
    // Reading the shown text back gives the stored degrees.
    EXPECT_NEAR(*ObserverEditEdit::ParseAngle(Page()->LatitudeField()->text()), 12.05, 1e-5);
}

TEST_F(ObserverEditor, EmptyNamesAreRefusedKeepingTheTypedValues)
{
    Select(ItemOf(Group("Home"), 2));
    // A good change beside the empty name, to show that the refusal neither stores it nor throws
    // it away.
    Type(Page()->LatitudeField(), QStringLiteral("45"));
    Type(Page()->NameField(), QString());
    Key(Page()->NameField(), Qt::Key_Return);
    ASSERT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_EQ(prompts_.warnings[0], QStringLiteral("Please enter a name for the observer."));
    // The stored name is untouched while the page still counts as modified, so the user can
    // correct it and apply again.
    EXPECT_EQ(Find(2)->GetName(), "Oslo");
    EXPECT_EQ(Page()->LatitudeField()->text(), QStringLiteral("45"));
    EXPECT_TRUE(Editor()->IsPageModified());
}

TEST_F(ObserverEditor, DeletingAsksForObserversInUseAndActsOnTheTreeOnly)
{
    // Called twice on purpose: the question has to give the number of views, 2, and not merely say
    // that the observer is in use.
    UseInView(2);
    UseInView(2);
    // Two views use Oslo, which is in one group.
    prompts_.answer = false;
    Select(ItemOf(Group("Home"), 2));
    Key(Editor()->Tree(), Qt::Key_Delete);
    // Taking the observer out of its last group would lose it, which is why this case asks.
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0],
              QStringLiteral("This observer 'Oslo' is in use 2 times. Do you want to delete it anyway?"));
    EXPECT_NE(ItemOf(Group("Home"), 2), nullptr) << "No keeps it";

    // Kyiv is in two groups: no question, it stays in the other.
    prompts_.questions.clear();
    prompts_.answer = true;
    UseInView(4);
    Select(ItemOf(Group("Home"), 4));
    // Cleared after the selection, so the comparison below sees the posts of the deletion alone.
    posts_.clear();
    Key(Editor()->Tree(), Qt::Key_Delete);
    EXPECT_TRUE(prompts_.questions.empty());
    EXPECT_EQ(ItemOf(Group("Home"), 4), nullptr);
    EXPECT_NE(ItemOf(Group("Travel"), 4), nullptr);
    EXPECT_NE(Find(4), nullptr) << "the database keeps it";
    // The entire list is compared: the page is refreshed, but no change of observer data is
    // announced, because the observer itself lives on.
    EXPECT_EQ(posts_, (std::vector<Post>{{UWM_REFRESH_OBSERVERS_PAGE, 4, 0, false}}));

    // The root is not deleted; the log says so.
    {
        // The recorder lives in a block of its own, so it covers just this one deletion.
        ReportRecorder reports;
        Select(Root());
        Key(Editor()->Tree(), Qt::Key_Delete);
        EXPECT_TRUE(reports.Holds("You are not allowed to delete the root Observers group."));
    }
    EXPECT_NE(Root(), nullptr);

    // In the name field Delete edits text.
    Select(ItemOf(Group("Home"), 2));
    Page()->NameField()->setFocus();
    // Put at the start, so that Delete takes away the O and leaves slo; at the end of the text it
    // would remove nothing.
    Page()->NameField()->setCursorPosition(0);
    Key(Page()->NameField(), Qt::Key_Delete);
    EXPECT_EQ(Page()->NameField()->text(), QStringLiteral("slo"));
    EXPECT_NE(ItemOf(Group("Home"), 2), nullptr);

    // On the tree with the pending edit: refused.
    prompts_.warnings.clear();
    // The focus leaves the field, so the same key now means the observer and not a letter. The
    // edit just made is still pending, and that is what blocks the deletion.
    Editor()->Tree()->setFocus();
    Key(Editor()->Tree(), Qt::Key_Delete);
    ASSERT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_EQ(prompts_.warnings[0], QStringLiteral("Please accept or cancel your edits first."));
    EXPECT_NE(ItemOf(Group("Home"), 2), nullptr);
}

TEST_F(ObserverEditor, FilesAreWrittenOnCloseNotOnDone)
{
    // With both files gone, finding one later proves that it was written in between.
    fs::remove(User() / "ObsGroups.xml");
    fs::remove(User() / "ObsValues.xml");
    // Deleting a group gives the editor something unsaved, without which a missing file after Done
    // would prove little.
    Select(Group("Travel"));
    Key(Editor()->Tree(), Qt::Key_Delete);
    ASSERT_EQ(Group("Travel"), nullptr);
    QTest::mouseClick(Editor()->DoneButton(), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(User() / "ObsGroups.xml")) << "Done writes nothing";
    EXPECT_FALSE(fs::exists(User() / "ObsValues.xml"));

    // An unwritable place for the groups: the error names it and the next close writes.
    fs::create_directory(User() / "ObsGroups.xml");
    {
        ReportRecorder reports;
        frame_->ExecuteCommand(kObservers);
        // The dialog's own way out, the one Esc takes in Qt, here called directly.
        Editor()->reject();
        EXPECT_TRUE(reports.Holds("ObsGroups.xml"));
    }
    // The failed write leaves the editor modified, and that is what makes the next close try
    // again.
    EXPECT_TRUE(Editor()->IsModified());
    // fs::remove also takes an empty directory, so the name is free for the file.
    fs::remove(User() / "ObsGroups.xml");
    // Whether or not the failed close wrote the observers, their file must now come from the next
    // one.
    fs::remove(User() / "ObsValues.xml");

    // Esc writes the groups, then the observers.
    Select(Group("Home"));
    Key(Editor()->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(Editor()->isVisible());
    // Asserted because last_write_time throws for a missing file.
    ASSERT_TRUE(fs::exists(User() / "ObsGroups.xml"));
    ASSERT_TRUE(fs::exists(User() / "ObsValues.xml"));
    // Less or equal, since two quick writes can carry the same time on a coarse file clock.
    EXPECT_LE(fs::last_write_time(User() / "ObsGroups.xml"), fs::last_write_time(User() / "ObsValues.xml"));
    std::ifstream groups(User() / "ObsGroups.xml");
    const std::string written((std::istreambuf_iterator<char>(groups)), std::istreambuf_iterator<char>());
    // The text is searched as well, as a file written from old data would pass the existence
    // checks.
    EXPECT_EQ(written.find("Travel"), std::string::npos);
    EXPECT_NE(written.find("Home"), std::string::npos);
    // A successful write clears the state that the failed one kept.
    EXPECT_FALSE(Editor()->IsModified());

    // Exit with changes writes.
    fs::remove(User() / "ObsGroups.xml");
    Select(Group("Home"));
    // A new change, since after the last close there was nothing left to write.
    Key(Editor()->Tree(), Qt::Key_Delete);
    // The editor is not closed first, so the file has to be written by the program's way out.
    apptest::StopProgram(app_);
    EXPECT_TRUE(fs::exists(User() / "ObsGroups.xml"));
}

TEST_F(ObserverEditor, TheMaskChoiceFollowsTheMaskEditorsMessages)
{
    Select(ItemOf(Group("Home"), 2));
    QComboBox* choice = Page()->MaskChoice();
    choice->setCurrentText(QStringLiteral("Trees"));
    AddMask("Coast");
    // The message is queued, so the choice is not refilled until the events are drained.
    frame_->Target()->Post(UWM_HORIZON_MASK_ADDED);
    apptest::DrainEvents();
    // The entry for no mask, the two earlier masks and Coast.
    EXPECT_EQ(choice->count(), 4);
    EXPECT_EQ(choice->currentText(), QStringLiteral("Trees")) << "the selection is kept";

    // The mask editor renames in the collection, then tells the frame.
    Registry().Masks().Remove("Trees");
    // In the collection a rename looks like one mask lost and another added. The pair of old and
    // new name in the message is what lets the choice follow it instead of falling back to no
    // mask.
    AddMask("Forest");
    frame_->Target()->Post(UWM_HORIZON_MASK_RENAMED, 0, 0,
                           MessagePayload::Of(std::pair<std::string, std::string>("Trees", "Forest")));
    apptest::DrainEvents();
    EXPECT_EQ(choice->currentText(), QStringLiteral("Forest"));
    EXPECT_EQ(choice->findText(QStringLiteral("Trees")), -1);

    // "..." posts the chosen name.
    Page()->SelectMaskButton()->setEnabled(true);
    // A disabled button ignores clicks, so it is enabled by hand: the choice was set in code,
    // without the signal that a user's choice sends.
    QTest::mouseClick(Page()->SelectMaskButton(), Qt::LeftButton);
    EXPECT_EQ(postedNames_, std::vector<std::string>{"Forest"});
    // Asserted before the last post is read, as back() on an empty vector is undefined.
    ASSERT_FALSE(posts_.empty());
    EXPECT_EQ(posts_.back().message, UWM_SELECT_HORIZON_MASK);

    // A deleted selected mask falls back to "<None>".
    Registry().Masks().Remove("Forest");
    // The message is posted without a name, so the missing selection has to show when the list is
    // compared with the collection.
    frame_->Target()->Post(UWM_HORIZON_MASK_DELETED);
    apptest::DrainEvents();
    EXPECT_EQ(choice->currentText(), QStringLiteral("<None>"));
    EXPECT_EQ(choice->count(), 3);
}

TEST_F(ObserverEditor, F1OpensTheCurrentTabsTopic)
{
    // Nothing has chosen a tab yet, so this is the first one, Properties. The topic is asked for
    // directly, which avoids opening a help window.
    EXPECT_EQ(Editor()->CurrentHelpTopic(), QStringLiteral("ObserversProperties.htm"));
    // The topic must follow the tab at the time of asking and not one remembered from before.
    Editor()->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(Editor()->CurrentHelpTopic(), QStringLiteral("ObserversSearch.htm"));
}

} // namespace
