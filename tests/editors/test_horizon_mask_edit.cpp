// The horizon-mask editor's commands, keys, mouse and menus, with the real
// main window, mask collection and observer editor.

#include "horizon_mask_edit_support.h"

#include "editors/observers/ObserverEdit.h"
#include "editors/observers/ObserverEditEdit.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/EditorControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

using namespace maskedit;
using namespace satedit;
using namespace command_id;

// Drives the horizon-mask editor as a user would and checks what reaches the mask collection, the
// observers and the file. A typical test adds masks, picks one by the list or by Edit, hovers over
// a point to make its entry hot, then sends keys, mouse events or main-window commands. Entries()
// is the editor's working copy: steps, drags and typed names change it or the name field and set
// EditsPending(), Apply carries them to the collection and Cancel drops them. CollectionChanged()
// is a separate flag, which a successful write on closing clears. Prompts are recorded in
// prompts_, so their text and number can be checked.
TEST_F(MaskEditor, NewMasksTakeTheFirstFreeNameWithOnePointAndAreWritten)
{
    // No mask is selected yet, so there is nothing to name: the field stays empty and locked until
    // New has made one.
    EXPECT_TRUE(Editor()->NameField()->text().isEmpty());
    EXPECT_FALSE(Editor()->NameField()->isEnabled());
    // Removed first, so that a file found later can only come from a write made during this test.
    fs::remove(User() / "HrznMasks.xml");
    ASSERT_TRUE(frame_->ExecuteCommand(kHorizonMaskNew));
    apptest::DrainEvents();
    EXPECT_EQ(Editor()->CurrentName(), "Horizon (0)");
    ASSERT_EQ(Editor()->Entries().size(), 1u);
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 180.0f);
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].elevation, 1.0f);
    // The one entry stands at 1.0 and the scale must lie above the highest entry, so 1 is not
    // enough and the graph opens at 2.
    EXPECT_EQ(Editor()->Scale(), 2);
    EXPECT_TRUE(Editor()->NameField()->isEnabled());
    // "Horizon (0)" is taken, so these two calls yield "Horizon (1)" and "Horizon (2)".
    Editor()->OnNewMask();
    Editor()->OnNewMask();
    EXPECT_TRUE(Masks().Contains("Horizon (2)"));
    EXPECT_FALSE(fs::exists(User() / "HrznMasks.xml")) << "written on closing";
    QTest::keyClick(Editor(), Qt::Key_Escape);
    apptest::DrainEvents();
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_TRUE(fs::exists(User() / "HrznMasks.xml"));
    EXPECT_FALSE(Editor()->CollectionChanged());
}

// The hot entry is the one under the pointer, held as an index into Entries(). Keys act on that
// entry and change the working copy, not the stored mask, which is why Cancel can bring the old
// points back.
TEST_F(MaskEditor, KeysOverTheGraphStepTheHotEntry)
{
    AddMask("Hills", {{1.0f, 1.05f}, {180.0f, 79.5f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    // PointOf depends on the scale in force, so the scale is settled and checked before a point is
    // hovered. Here 79.5 calls for 80.
    ASSERT_EQ(Editor()->Scale(), 80);
    Editor()->Graph()->setFocus();
    Hover(PointOf(180.0f, 79.5f));
    ASSERT_EQ(Editor()->HotEntry(), 1);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(Editor()->Entries()[1].elevation, 80.0f);
    EXPECT_TRUE(Editor()->EditsPending());
    Hover(PointOf(1.0f, 1.05f));
    ASSERT_EQ(Editor()->HotEntry(), 0);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 0.0f);
    // No new hover is needed after the step to azimuth 0, because the pointer is moved along with
    // the entry.
    Key(Qt::Key_Up);
    // The result is 1.2 and not 1.1: 1.05 plus 0.1 gives 1.15, which then goes up to the next
    // tenth.
    EXPECT_NEAR(Editor()->Entries()[0].elevation, 1.2f, 1e-5);
    // Cancel restores the stored points.
    Editor()->OnCancelEdits();
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 1.0f);
    EXPECT_FALSE(Editor()->EditsPending());
}

// An entry dragged past its neighbour keeps its index. Entry 0 goes from 90 to 270 while entry 1
// stays at 180, so the working list is out of azimuth order afterwards, and the test pins that.
TEST_F(MaskEditor, DraggingStoresTheMappedValuesWithoutReordering)
{
    AddMask("Hills", {{90.0f, 5.0f}, {180.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    const QPoint from = PointOf(90.0f, 5.0f);
    // The entry has to be hot before the button goes down, so that the press has an entry to take
    // hold of.
    Hover(from);
    ASSERT_EQ(Editor()->HotEntry(), 0);
    QWidget* graph = Editor()->Graph();
    // The events are built by hand because the held button matters: a press names the left button
    // as cause and as held, a move has no cause but still holds it, and a release no longer holds
    // it. sendEvent delivers them at once, so no draining is needed between them.
    QMouseEvent press(QEvent::MouseButtonPress, from, graph->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(graph, &press);
    const QPoint to = PointOf(270.0f, 2.0f);
    QMouseEvent move(QEvent::MouseMove, to, graph->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, graph->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(graph, &release);
    ASSERT_EQ(Editor()->Entries().size(), 2u);
    // The tolerances allow for whole pixels: a pointer position maps back to the nearest value the
    // graph can show, not to exactly 270 and 2.
    EXPECT_NEAR(Editor()->Entries()[0].azimuth, 270.0f, 1.0f);
    EXPECT_NEAR(Editor()->Entries()[0].elevation, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(Editor()->Entries()[1].azimuth, 180.0f);
    EXPECT_TRUE(Editor()->EditsPending());
}

// With edits pending the list refuses to change masks and warns instead. A refused Apply must
// leave the edits pending as well, so the user can correct the name and apply again.
TEST_F(MaskEditor, PendingEditsLockTheListAndSurviveTheNameInUseWarning)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Trees", {{90.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    Editor()->NameField()->setFocus();
    // Typing at the end turns the name into "Hillsx", which is enough to make edits pending
    // without touching a point.
    QTest::keyClick(Editor()->NameField(), Qt::Key_End);
    QTest::keyClick(Editor()->NameField(), Qt::Key_X);
    ASSERT_TRUE(Editor()->EditsPending());
    MaskListCtrl* list = Editor()->MaskList();
    const QPoint trees = list->visualItemRect(list->topLevelItem(1)).center();
    // Two clicks on the other row in quick succession: both are refused, but the second falls
    // within the five seconds and adds no warning.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trees);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trees);
    EXPECT_EQ(prompts_.warnings.size(), 1u) << "once within 5 s";
    EXPECT_EQ(list->currentRow(), 0);
    Editor()->SelectMask("Trees");
    // A selection asked for by call is not held back by that interval: it warns at once, making
    // two.
    EXPECT_EQ(prompts_.warnings.size(), 2u);
    // A name in use leaves both masks and the pending edits as they were.
    Editor()->NameField()->setText("Trees");
    Editor()->OnApply();
    EXPECT_EQ(prompts_.warnings.size(), 3u);
    EXPECT_TRUE(Editor()->EditsPending());
    EXPECT_TRUE(Masks().Contains("Hills"));
    // Delete in the name field, the pointer off the graph, edits the text.
    QCursor::setPos(Editor()->mapToGlobal(QPoint(-50, -50)));
    Editor()->NameField()->setText("Ridge");
    Editor()->NameField()->setFocus();
    QTest::keyClick(Editor()->NameField(), Qt::Key_Home);
    QTest::keyClick(Editor()->NameField(), Qt::Key_Delete);
    EXPECT_EQ(Editor()->NameField()->text(), "idge");
    Editor()->OnApply();
    EXPECT_TRUE(Masks().Contains("idge"));
    EXPECT_FALSE(Masks().Contains("Hills"));
    // The renamed mask keeps its place in the list, so row 0 shows the new name.
    EXPECT_EQ(list->RowText(0), "idge");
    EXPECT_FALSE(Editor()->EditsPending());
}

// The menu is opened on the last entry, which already lies at 360. That leaves room before it but
// none after it, so the same menu shows enabled and grayed items.
TEST_F(MaskEditor, TheEntryMenuGraysWhatCannotBeDone)
{
    AddMask("Hills", {{0.0f, 5.0f}, {360.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    const QPoint at = PointOf(360.0f, 5.0f);
    Hover(at);
    ASSERT_EQ(Editor()->HotEntry(), 1);
    QTest::mouseClick(Editor()->Graph(), Qt::RightButton, {}, at);
    apptest::DrainEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isEnabled());  // Delete: two entries
    EXPECT_TRUE(actions[1]->isEnabled());  // Insert Before
    EXPECT_FALSE(actions[2]->isEnabled()); // Insert After the last at 360
    // Triggered directly rather than by a click on the item, which leaves the popup open. It is
    // closed by hand so that it does not stay the active popup.
    actions[1]->trigger();
    menu->close();
    apptest::DrainEvents();
    ASSERT_EQ(Editor()->Entries().size(), 3u);
    // The new entry goes halfway between its neighbours, (0 + 360) / 2 = 180, at index 1, and the
    // entry at 360 moves to index 2.
    EXPECT_FLOAT_EQ(Editor()->Entries()[1].azimuth, 180.0f);
    EXPECT_TRUE(Editor()->EditsPending());
}

// The choice box in the observer editor is a second view of the collection's names. The same box
// is read after each change, so it has to be kept up to date in place.
TEST_F(MaskEditor, TheObserverEditorsMaskChoiceFollowsAddRenameAndDelete)
{
    auto* observers = qobject_cast<ObserverEdit*>(frame_->ToolDialog(kObservers));
    ASSERT_NE(observers, nullptr);
    QComboBox* choice = observers->PropertiesPage()->MaskChoice();
    Editor()->OnNewMask();
    apptest::DrainEvents();
    // findText gives -1 for a text that is not there, so an index of 0 or more means present and a
    // negative one means absent.
    EXPECT_GE(choice->findText("Horizon (0)"), 0);
    Editor()->NameField()->setText("Ridge");
    Editor()->OnApply();
    apptest::DrainEvents();
    EXPECT_GE(choice->findText("Ridge"), 0);
    // After a rename the old name must be gone too; adding the new one alone would leave a choice
    // that names no mask.
    EXPECT_LT(choice->findText("Horizon (0)"), 0);
    Editor()->OnDeleteMask();
    apptest::DrainEvents();
    EXPECT_LT(choice->findText("Ridge"), 0);
}

// The question is asked for the sake of observers that use the mask. None does here, so the mask
// goes at once and the selection passes to the one that remains.
TEST_F(MaskEditor, DeletingAMaskWithoutUsersAsksNothing)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Trees", {{90.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    Editor()->OnDeleteMask();
    EXPECT_TRUE(prompts_.questions.empty());
    EXPECT_FALSE(Masks().Contains("Hills"));
    EXPECT_EQ(Editor()->CurrentName(), "Trees");
}

// The changed flag may be cleared only after a write that succeeded. Otherwise one failed close
// would lose the changes, since the next close would see nothing to write.
TEST_F(MaskEditor, AFailedWriteKeepsTheFlagForTheNextClose)
{
    Editor()->OnNewMask();
    fs::remove(User() / "HrznMasks.xml");
    // A directory of the same name makes the write fail, because it cannot be opened as a file for
    // writing.
    fs::create_directory(User() / "HrznMasks.xml");
    // Set up before the close, so that the report of the failure is caught.
    ReportRecorder reports;
    Editor()->reject();
    EXPECT_TRUE(reports.Holds("HrznMasks.xml"));
    EXPECT_TRUE(Editor()->CollectionChanged());
    fs::remove(User() / "HrznMasks.xml");
    // Nothing has changed in the collection since the failure, so this write happens on the
    // strength of the kept flag alone.
    Editor()->reject();
    EXPECT_FALSE(Editor()->CollectionChanged());
    // Checks for a regular file, since mere existence would also hold for the directory used
    // above.
    EXPECT_TRUE(fs::is_regular_file(User() / "HrznMasks.xml"));
}


TEST_F(MaskEditor, DeletingAMaskThreeObserversUseAsksWithTheCount)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Trees", {{90.0f, 5.0f}});
    const std::vector<Observer*> users = {AddObserverUsing(201, "Ridge", "Hills"),
                                          AddObserverUsing(202, "Valley", "Hills"),
                                          AddObserverUsing(203, "Summit", "Hills")};
    Edit("Hills");
    CSharedPtr<HorizonMask> hills;
    ASSERT_TRUE(Masks().Lookup("Hills", hills));
    // Users are the observers that name the mask. The handle held by this test is not counted, so
    // the number is 3 and not 4.
    ASSERT_EQ(hills->GetUserCount(), 3u);
    // Adding the masks already counts as a change. Writing it out now means that a later write can
    // be put down to the answer given to the question.
    ASSERT_TRUE(ClosingWrites());

    // No: nothing changes and nothing is written.
    prompts_.answer = false;
    ASSERT_TRUE(frame_->ExecuteCommand(kHorizonMaskDelete));
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0].toStdString(),
              "This horizon mask 'Hills' is in use 3 times. Do you want to delete it anyway?");
    EXPECT_TRUE(Masks().Contains("Hills"));
    EXPECT_EQ(Editor()->MaskList()->count(), 2);
    EXPECT_EQ(Editor()->CurrentName(), "Hills");
    EXPECT_FALSE(ClosingWrites());

    // Yes, through the Delete key with the pointer off the graph.
    prompts_.answer = true;
    QCursor::setPos(Editor()->mapToGlobal(QPoint(-50, -50)));
    Editor()->MaskList()->setFocus();
    // Off the graph and with the list focused, Delete means the whole mask; over the graph the
    // keys belong to the hot entry.
    Key(Qt::Key_Delete);
    EXPECT_EQ(prompts_.questions.size(), 2u);
    EXPECT_FALSE(Masks().Contains("Hills"));
    EXPECT_EQ(Editor()->MaskList()->count(), 1);
    EXPECT_EQ(Editor()->CurrentName(), "Trees");
    for (Observer* user : users)
        EXPECT_EQ(user->GetHorizonMaskName(), "Hills") << "observers keep the name they had";
    EXPECT_TRUE(ClosingWrites());
}

// A rename and an edited point are pending together. Apply takes both or neither: with the name in
// use nothing is stored, and with a free name the mask, its points and the observer's link change
// in one go.
TEST_F(MaskEditor, ARenameCarriesTheObserversAlongAndANameInUseChangesNeitherMask)
{
    AddMask("Hills", {{90.0f, 5.0f}, {200.0f, 7.0f}});
    AddMask("Trees", {{45.0f, 3.0f}});
    Observer* user = AddObserverUsing(211, "Ridge station", "Hills");
    ASSERT_NE(user, nullptr);
    Edit("Hills");
    Hover(PointOf(90.0f, 5.0f));
    Key(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(Editor()->EditsPending());

    Editor()->NameField()->setText("Trees");
    frame_->ExecuteCommand(kHorizonMaskApply);
    ASSERT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_EQ(prompts_.warnings[0], Text(IDS_MASK_NAME_IN_USE));
    CSharedPtr<HorizonMask> mask;
    ASSERT_TRUE(Masks().Lookup("Trees", mask));
    EXPECT_TRUE(EntryListsEqual(mask->GetEntries(), {{45.0f, 3.0f}}));
    ASSERT_TRUE(Masks().Lookup("Hills", mask));
    // The stored mask still has 5.0 although the editor already shows 6.0, so the refused Apply
    // stored no part of the edit.
    EXPECT_TRUE(EntryListsEqual(mask->GetEntries(), {{90.0f, 5.0f}, {200.0f, 7.0f}}));
    EXPECT_EQ(user->GetHorizonMaskName(), "Hills");
    EXPECT_TRUE(Editor()->EditsPending());
    // The refused name is left selected, so that typing replaces it.
    EXPECT_TRUE(Editor()->NameField()->hasSelectedText());

    Editor()->NameField()->setText("Ridge");
    frame_->ExecuteCommand(kHorizonMaskApply);
    EXPECT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_FALSE(Masks().Contains("Hills"));
    ASSERT_TRUE(Masks().Lookup("Ridge", mask));
    // The step from 5 to 6 made before the refusal was kept, and is stored now together with the
    // new name.
    EXPECT_TRUE(EntryListsEqual(mask->GetEntries(), {{90.0f, 6.0f}, {200.0f, 7.0f}}));
    EXPECT_EQ(mask->GetUserCount(), 1u);
    EXPECT_EQ(user->GetHorizonMaskName(), "Ridge");
    // The observer must point to the very mask in the collection and not to a copy, or later edits
    // would not reach it.
    EXPECT_EQ(user->GetHorizonMask().Get(), mask.Get());
    EXPECT_EQ(Editor()->CurrentName(), "Ridge");
    EXPECT_FALSE(Editor()->EditsPending());
}

TEST_F(MaskEditor, ANameOfBlanksOnlyIsRefusedAsEmpty)
{
    AddMask("Hills", {{90.0f, 5.0f}, {200.0f, 7.0f}});
    Edit("Hills");
    QLineEdit* field = Editor()->NameField();
    for (const QString& typed : {QString(), QStringLiteral("   "), QStringLiteral(" \t ")}) {
        SCOPED_TRACE("name \"" + typed.toStdString() + "\"");
        // Cleared in each round, so that one warning means one for this name.
        prompts_.warnings.clear();
        field->setFocus();
        // The field is emptied by selecting and deleting, as a user would, because the blanks of
        // the round before are still in it.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QTest::mouseClick(Editor()->ApplyButton(), Qt::LeftButton);
        apptest::DrainEvents();
        ASSERT_EQ(prompts_.warnings.size(), 1u);
        EXPECT_EQ(prompts_.warnings[0], QStringLiteral("The name of the horizon mask is empty. Please enter a name."));
        EXPECT_EQ(Masks().GetCount(), 1u);
        EXPECT_TRUE(Masks().Contains("Hills"));
        EXPECT_EQ(Editor()->MaskList()->RowText(0), QStringLiteral("Hills"));
        EXPECT_EQ(Editor()->CurrentName(), "Hills");
        EXPECT_TRUE(Editor()->EditsPending()) << "the name stays to be corrected";
    }
}

// The list has its own ways to move the selection by keyboard, apart from clicks. They too must be
// stopped while edits are pending, or the working copy would be replaced by another mask's points.
TEST_F(MaskEditor, TypingInTheListWhileEditsArePendingKeepsTheSelection)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Trees", {{90.0f, 5.0f}});
    Edit("Hills");
    Hover(PointOf(90.0f, 5.0f));
    Key(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(Editor()->EditsPending());
    // With the pointer off the graph the keys reach the focused list, which is the case under
    // test.
    QCursor::setPos(Editor()->mapToGlobal(QPoint(-50, -50)));
    Editor()->MaskList()->setFocus();
    // The list's search by the first letters, and its navigation keys.
    for (Qt::Key key : {Qt::Key_T, Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown}) {
        Key(key);
        EXPECT_EQ(Editor()->CurrentName(), "Hills") << key;
        EXPECT_EQ(Editor()->MaskList()->currentRow(), 0) << key;
    }
    EXPECT_EQ(prompts_.warnings.size(), 1u) << "once within 5 s";
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].elevation, 6.0f);
    // Without pending edits the list moves as usual.
    Editor()->OnCancelEdits();
    Key(Qt::Key_T);
    EXPECT_EQ(Editor()->CurrentName(), "Trees");
}

// The help topic must be the same wherever the focus or the pointer is, and over the graph F1 must
// not be taken for an editing key.
TEST_F(MaskEditor, F1OpensTheEditorsHelpTopicFromEveryControlAndOverTheGraph)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    Edit("Hills");
    QStringList topics;
    SetEditorHelpHandler([&topics](const QString& topic) { topics << topic; });
    QCursor::setPos(Editor()->mapToGlobal(QPoint(-50, -50)));
    for (QWidget* control : std::initializer_list<QWidget*>{Editor()->MaskList(), Editor()->NameField(),
                                                            Editor()->CoordinatesField(), Editor()->DoneButton()})
        QTest::keyClick(control, Qt::Key_F1);
    Hover(PointOf(90.0f, 5.0f));
    Key(Qt::Key_F1);
    // The handler refers to the local list of topics, so it has to be taken back before that list
    // goes out of scope.
    SetEditorHelpHandler({});
    // Five topics are expected: one from each of the four controls and one from the graph.
    EXPECT_EQ(topics, QStringList(5, QStringLiteral("HorizonMasks.htm")));
    EXPECT_FALSE(Editor()->EditsPending()) << "F1 edits nothing";
}

TEST_F(MaskEditor, TheDialogShowsItsIconAndTheHeaderAndKeepsItsMinimumSize)
{
    const QImage icon = Editor()->windowIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixelColor(8, 14), QColor(90, 140, 70)) << "the ground below the hill line";
    EXPECT_EQ(icon.pixelColor(2, 3), QColor(150, 200, 240)) << "the sky above it";

    // Six Done buttons wide and twelve high, whatever the user drags.
    const QSize button = Editor()->DoneButton()->sizeHint();
    EXPECT_EQ(Editor()->minimumSize(), QSize(6 * button.width(), 12 * button.height()));
    // Far below the minimum on purpose: the widget must hold its size, and the layout checked next
    // is the tightest one it can have.
    Editor()->resize(50, 50);
    apptest::DrainEvents();
    // The name field ends before the middle, where the coordinates begin.
    const int middle = Editor()->width() / 2;
    EXPECT_LE(Editor()->NameField()->geometry().right(), middle);
    EXPECT_GE(Editor()->CoordinatesField()->geometry().left(), middle);
    EXPECT_GE(Editor()->width(), 6 * button.width());
    EXPECT_GE(Editor()->height(), 12 * button.height());
    EXPECT_GT(Editor()->Graph()->Plot().Width(), 0);
    EXPECT_GT(Editor()->Graph()->Plot().Height(), 0);

    // The header comes from the painter the application lends.
    std::vector<const QWidget*> painted;
    EditorHooks hooks;
    hooks.paintHeader = [&painted](const QWidget* window, QPainter&) { painted.push_back(window); };
    // A second editor on the same collection, with its own hooks, so the lent painter can be
    // watched without touching the main window's editor. grab() renders it without showing it.
    HorizonMaskEdit own(Masks(), hooks);
    own.resize(600, 500);
    own.grab();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), &own);
}

// Runs one entry, one key and one set of modifiers per row, and compares the entry with the wanted
// one. The rows cover plain steps, both modifiers, the clamping of the elevation and the wrapping
// of the azimuth.
TEST_F(MaskEditor, EveryStepKeyOverTheGraphMovesTheHotEntryBySinglePrecisionSteps)
{
    struct Case {
        HorizonMaskEntry entry;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        HorizonMaskEntry want;
    };
    // The wanted values fit a step followed by rounding onward to a multiple of that step. With
    // Ctrl the azimuth steps by 5: 12 + 5 = 17 becomes 20, and 12 - 5 = 7 becomes 5. With Shift
    // the elevation steps by 0.5: 1.05 + 0.5 = 1.55 becomes 2.0, whereas a Ctrl step of 1 would
    // end at 3, which shows that Shift wins. An azimuth that leaves the range lands on the
    // opposite end, 360 or 0, and not on a remainder.
    const Case cases[] = {
        {{180.0f, 79.5f}, Qt::Key_Up, Qt::ControlModifier, {180.0f, 80.0f}},
        {{180.0f, 79.9f}, Qt::Key_Up, Qt::ShiftModifier, {180.0f, 80.0f}}, // clamped to the ceiling
        {{180.0f, 1.05f}, Qt::Key_Up, Qt::NoModifier, {180.0f, 1.2f}},
        {{180.0f, 1.05f}, Qt::Key_Down, Qt::NoModifier, {180.0f, 0.9f}},
        {{180.0f, 1.05f}, Qt::Key_Down, Qt::ShiftModifier, {180.0f, 0.5f}},
        {{180.0f, 1.05f}, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {180.0f, 2.0f}}, // Shift wins
        {{180.0f, 0.05f}, Qt::Key_Down, Qt::ControlModifier, {180.0f, 0.0f}},                    // clamped to 0
        {{1.0f, 1.0f}, Qt::Key_Left, Qt::ShiftModifier, {0.0f, 1.0f}},
        {{0.5f, 1.0f}, Qt::Key_Left, Qt::ShiftModifier, {360.0f, 1.0f}}, // below 0 wraps
        {{359.5f, 1.0f}, Qt::Key_Right, Qt::ShiftModifier, {0.0f, 1.0f}}, // above 360 wraps
        {{12.0f, 1.0f}, Qt::Key_Right, Qt::ControlModifier, {20.0f, 1.0f}},
        {{12.0f, 1.0f}, Qt::Key_Left, Qt::ControlModifier, {5.0f, 1.0f}},
        {{12.0f, 1.0f}, Qt::Key_Right, Qt::NoModifier, {12.1f, 1.0f}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh mask for each row, so that no result carries over into the next.
        const std::string name = "Case " + std::to_string(n++);
        AddMask(name, {c.entry});
        Edit(name);
        Hover(PointOf(c.entry.azimuth, c.entry.elevation));
        ASSERT_EQ(Editor()->HotEntry(), 0) << name;
        Key(c.key, c.modifiers);
        ASSERT_EQ(Editor()->Entries().size(), 1u) << name;
        EXPECT_NEAR(Editor()->Entries()[0].azimuth, c.want.azimuth, 1e-4) << name;
        EXPECT_NEAR(Editor()->Entries()[0].elevation, c.want.elevation, 1e-4) << name;
        EXPECT_TRUE(Editor()->EditsPending()) << name;
        // The pointer follows the entry, so the next key acts on it again.
        if (const auto p = MapToGraph(Editor()->Entries()[0].elevation, Editor()->Entries()[0].azimuth,
                                      Editor()->Graph()->Plot(), Editor()->Scale())) {
            // Compared in whole pixels, and skipped when the new position has no point on the
            // graph.
            EXPECT_EQ(Editor()->Graph()->mapFromGlobal(QCursor::pos()), QPoint(p->x, p->y)) << name;
        }
        // Drops the step, because edits still pending would keep the next Edit from changing
        // masks.
        Editor()->OnCancelEdits();
    }
}

TEST_F(MaskEditor, AMaskOpensAtTheFirstScaleAboveItsHighestEntry)
{
    struct Case {
        const char* name;
        float highest;
        int scale;
    };
    // The scale must be strictly greater than the highest entry: 10.0 opens at 15 and 40.0 at 80.
    // No scale lies above 85, so the largest one, 80, is used and that entry falls outside the
    // plot.
    const Case cases[] = {{"Flat", 0.0f, 1}, {"Low", 0.5f, 1}, {"Ten", 10.0f, 15}, {"Forty", 40.0f, 80},
                          {"Steep", 40.5f, 80}, {"Above", 85.0f, 80}};
    for (const Case& c : cases) {
        AddMask(c.name, {{90.0f, 0.0f}, {180.0f, c.highest}});
        Edit(c.name);
        EXPECT_EQ(Editor()->Scale(), c.scale) << c.name;
    }
    // Zooming walks the table and stops at its ends.
    Edit("Ten");
    // From 15 the steps go to 10, 5, 2 and 1; the fifth finds no smaller scale and stays at 1.
    const std::vector<int> in = {10, 5, 2, 1, 1};
    for (int want : in) {
        frame_->ExecuteCommand(kHorizonMaskZoomIn);
        EXPECT_EQ(Editor()->Scale(), want);
    }
    EXPECT_FALSE(Editor()->IsToolCommandEnabled(kHorizonMaskZoomIn));
    // More steps than the table needs from 1 to 80, so the last ones run against its upper end.
    for (int i = 0; i < 10; ++i)
        frame_->ExecuteCommand(kHorizonMaskZoomOut);
    EXPECT_EQ(Editor()->Scale(), 80);
    EXPECT_FALSE(Editor()->IsToolCommandEnabled(kHorizonMaskZoomOut));
    EXPECT_FALSE(Editor()->EditsPending()) << "zooming edits nothing";
}

TEST_F(MaskEditor, TabWalksTheListTheNameAndTheButtonsInTheirOrder)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    Edit("Hills");
    Editor()->activateWindow();
    Editor()->MaskList()->setFocus();
    QTest::keyClick(Editor()->NameField(), Qt::Key_X); // pending: Cancel and Apply take the focus too
    // Typing the letter needed the name field, so the focus goes back to the list, where the walk
    // begins and, after five tabs, ends again. The graph and the coordinates field are not stops
    // on it.
    Editor()->MaskList()->setFocus();
    ASSERT_TRUE(Editor()->EditsPending());
    const std::vector<QString> want = {"name", Text(IDS_MASK_CANCEL), Text(IDS_MASK_APPLY), Text(IDS_MASK_DONE),
                                       "list"};
    for (const QString& expected : want) {
        // Sent to whichever widget has the focus at that moment, since each Tab moves it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QString got = focus == Editor()->NameField() ? QStringLiteral("name")
                      : focus == Editor()->MaskList() ? QStringLiteral("list")
                                                      : QString();
        if (auto* button = qobject_cast<QPushButton*>(focus))
            got = button->text();
        EXPECT_EQ(got, expected);
    }
}

TEST_F(MaskEditor, ZoomKeysOverTheGraphDoNotSearchTheList)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Iris", {{90.0f, 5.0f}});
    AddMask("Ochre", {{90.0f, 5.0f}});
    ASSERT_EQ(Editor()->MaskList()->headerItem()->text(0), Text(IDS_LIST_COLUMN_NAME));
    Edit("Hills");
    Editor()->MaskList()->setFocus();
    Hover(PointOf(90.0f, 5.0f));
    // Run without and with pending edits, as a leaked key shows itself differently: first as a
    // changed selection, then as a warning, which the last check rules out.
    for (bool pending : {false, true}) {
        if (pending) {
            Key(Qt::Key_Up);
            ASSERT_TRUE(Editor()->EditsPending());
        }
        const int scale = Editor()->Scale();
        Key(Qt::Key_O);
        // A larger scale means more degrees on the same height, so zooming out raises the number
        // and zooming in lowers it.
        EXPECT_GT(Editor()->Scale(), scale);
        Key(Qt::Key_I);
        EXPECT_EQ(Editor()->Scale(), scale);
        // Plus and minus, of the main keys and the keypad.
        Key(Qt::Key_Minus, Qt::KeypadModifier);
        EXPECT_GT(Editor()->Scale(), scale);
        Key(Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_EQ(Editor()->Scale(), scale);
        Key(Qt::Key_Minus);
        Key(Qt::Key_Plus);
        EXPECT_EQ(Editor()->Scale(), scale);
        EXPECT_EQ(Editor()->CurrentName(), "Hills");
        EXPECT_EQ(Editor()->EditsPending(), pending);
    }
    EXPECT_TRUE(prompts_.warnings.empty());
}

// The button in the observer editor has to bring back a hidden mask editor and select the mask
// chosen there. It goes through the same lock as the list: pending edits win over the requested
// mask.
TEST_F(MaskEditor, TheObserverEditorsButtonShowsTheEditorOnTheChosenMask)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Trees", {{45.0f, 3.0f}});
    Edit("Hills");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    apptest::DrainEvents();
    ASSERT_FALSE(Editor()->isVisible());
    auto* observers = qobject_cast<ObserverEdit*>(frame_->ToolDialog(kObservers));
    ASSERT_NE(observers, nullptr);
    ObserverEditEdit* page = observers->PropertiesPage();
    observers->OnHorizonMaskAdded();
    const int trees = page->MaskChoice()->findText("Trees");
    ASSERT_GE(trees, 0);
    page->MaskChoice()->setCurrentIndex(trees);
    // Enabled by hand, because a click on a disabled button does nothing and this test picks no
    // observer to edit.
    page->SelectMaskButton()->setEnabled(true);
    QTest::mouseClick(page->SelectMaskButton(), Qt::LeftButton);
    apptest::DrainEvents();
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Editor()->CurrentName(), "Trees");
    EXPECT_EQ(Editor()->MaskList()->currentRow(), 1);

    // While edits are pending the editor shows itself but keeps its mask.
    Hover(PointOf(45.0f, 3.0f));
    Key(Qt::Key_Up);
    ASSERT_TRUE(Editor()->EditsPending());
    page->MaskChoice()->setCurrentIndex(page->MaskChoice()->findText("Hills"));
    page->SelectMaskButton()->setEnabled(true);
    QTest::mouseClick(page->SelectMaskButton(), Qt::LeftButton);
    apptest::DrainEvents();
    EXPECT_EQ(Editor()->CurrentName(), "Trees");
    ASSERT_EQ(prompts_.warnings.size(), 1u);
    EXPECT_EQ(prompts_.warnings[0], Text(IDS_ACCEPT_OR_CANCEL_EDITS));
}

} // namespace
