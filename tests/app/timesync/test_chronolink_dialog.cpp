// The time-synchronisation tool and its server editor against a stand-in for
// the main frame's connection: settings, the server list, the schedule, the
// messages, the results and the keyboard.

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "app/timesync/Chronolink.h"
#include "app/timesync/ChronolinkEdit.h"
#include "app/timesync/TimeServerList.h"
#include "app_test_support.h"
#include "model/core/ProfileStore.h"
#include "model/core/StringTable.h"
#include "timesync_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using apptest::TestFolders;
using tstest_app::Drain;
using tstest_app::FakeService;
using tstest_app::LogCapture;
namespace fs = std::filesystem;

const char kSection[] = "TIME_UPDATE";

// Puts a server list into the user folder, replacing the one already there. It has to run before a
// dialog is built, since the tests expect the combo to be filled by construction.
void WriteServers(const TestFolders& folders, const std::string& content)
{
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the content is on disk before the function returns.
    std::ofstream(folders.User() / kTimeServersFile) << content;
}

// Finds a control through its Qt object name, which is the control's id written as a decimal
// number. The result is null when no child has both that name and the type T, and callers use it
// unchecked, so T must match the real widget class.
template <class T>
T* Control(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

std::vector<std::string> ComboItems(QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// Types a text into the label editor that is open in the list and ends the
// edit with Enter.
void TypeIntoOpenEditor(QListWidget* list, const QString& text)
{
    // The search is recursive, so it finds the line edit that Qt opens inside the list's viewport.
    // A failed assertion leaves only this helper, and the calling test goes on.
    auto* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no label is being edited";
    // With everything selected, the first typed character replaces the old label instead of
    // extending it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegate commits the text on Enter through a queued call, so the label changes
    // only after the event loop has run.
    Drain();
}

// Gives each test fresh folders, an in-memory profile, a recording service and a captured log. The
// false passed to folders_ leaves the shipped server list out, so a test sees only servers it
// wrote itself. Dialogs are locals of the test body, so they are destroyed before the service and
// profile they refer to.
class ChronolinkDialog : public ::testing::Test {
protected:
    TestFolders folders_{"chronolink-dialog", false};
    MemoryProfileStore profile_;
    FakeService service_;
    LogCapture log_;
};

TEST_F(ChronolinkDialog, NoListAndNoServerLogs61674OnceThenCheckLogs61684)
{
    CChronolink dialog(service_, profile_);
    Drain();
    const std::string none = LoadStringText(IDS_NO_TIME_SERVER_DEFINED);
    EXPECT_EQ(log_.Count(none), 1);
    EXPECT_EQ(Control<QComboBox>(&dialog, CChronolink::kServerCombo)->count(), 0);

    // With nothing in the combo there is no server to ask, so the click must end in a log message
    // and never reach the service.
    QTest::mouseClick(Control<QPushButton>(&dialog, CChronolink::kCheckButton), Qt::LeftButton);
    EXPECT_EQ(log_.Count(LoadStringText(IDS_NO_TIME_SERVER_SELECTED)), 1);
    EXPECT_TRUE(service_.requests.empty());
    EXPECT_EQ(log_.Count(none), 1) << "logged once only";
}

// A file of zero bytes is not treated as a parse error: it gives the same single message as having
// no file.
TEST_F(ChronolinkDialog, EmptyFileBehavesLikeAMissingOne)
{
    WriteServers(folders_, "");
    CChronolink dialog(service_, profile_);
    EXPECT_EQ(log_.Count(LoadStringText(IDS_NO_TIME_SERVER_DEFINED)), 1);
}

// A stored server that is missing from the list is replaced by the first entry, in the combo and
// in the settings alike, and the log tells the user about the switch.
TEST_F(ChronolinkDialog, ServerNoLongerListedSelectsTheFirstAndLogs61673)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/><Server Address=\"b.example.org\"/>"
                           "</TimeServers>");
    profile_.WriteString(kSection, "SERVER", "gone.example.org");
    CChronolink dialog(service_, profile_);
    auto* combo = Control<QComboBox>(&dialog, CChronolink::kServerCombo);
    EXPECT_EQ(ComboItems(combo), (std::vector<std::string>{"a.example.org", "b.example.org"}));
    EXPECT_EQ(combo->currentText(), "a.example.org");
    EXPECT_EQ(dialog.Settings().server, "a.example.org");
    // Comparing the whole log also proves that the message about a missing list does not appear
    // here.
    EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"The time synchronization server has been set to 'a.example.org'."}));
}

// The stored spelling differs from the list only in case, so it counts as a match: the combo shows
// the list's spelling and nothing is logged, unlike the fallback to the first entry.
TEST_F(ChronolinkDialog, StoredServerIsFoundWithoutRegardToCase)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/><Server Address=\"b.example.org\"/>"
                           "</TimeServers>");
    profile_.WriteString(kSection, "SERVER", "B.Example.ORG");
    CChronolink dialog(service_, profile_);
    EXPECT_EQ(Control<QComboBox>(&dialog, CChronolink::kServerCombo)->currentText(), "b.example.org");
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ChronolinkDialog, CheckAndSynchronizeAskTheServiceForTheChosenServer)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/><Server Address=\"b.example.org\"/>"
                           "</TimeServers>");
    profile_.WriteString(kSection, "SERVER", "a.example.org");
    CChronolink dialog(service_, profile_);
    auto* combo = Control<QComboBox>(&dialog, CChronolink::kServerCombo);
    combo->setCurrentIndex(1);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test has to send
    // the signal itself after moving the index.
    emit combo->activated(1);  // the combo closes on the second server
    QTest::mouseClick(Control<QPushButton>(&dialog, CChronolink::kCheckButton), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(&dialog, CChronolink::kSynchronizeButton), Qt::LeftButton);
    ASSERT_EQ(service_.requests.size(), 2u);
    EXPECT_EQ(service_.requests[0].server, "b.example.org");
    // Both buttons lead to the same kind of request; setClock alone separates a check (false) from
    // a synchronisation (true).
    EXPECT_FALSE(service_.requests[0].setClock);
    EXPECT_TRUE(service_.requests[1].setClock);

    // The frame's "Synchronize time" command, and nothing while closing.
    PostPrivateMessage(&dialog, UWM_SYNCHRONIZE_TIME, 1, 0);
    // The first message parameter becomes setClock: the 1 posted above yields the third request
    // with true, this 0 the fourth with false. Posted messages arrive only when the queue is
    // drained.
    PostPrivateMessage(&dialog, UWM_SYNCHRONIZE_TIME, 0, 0);
    Drain();
    ASSERT_EQ(service_.requests.size(), 4u);
    EXPECT_TRUE(service_.requests[2].setClock);
    EXPECT_FALSE(service_.requests[3].setClock);
    // During shutdown RequestSync must return false and hand nothing to the service, so the count
    // stays at the four requests made so far.
    service_.shuttingDown = true;
    EXPECT_FALSE(dialog.RequestSync(true));
    EXPECT_EQ(service_.requests.size(), 4u);
}

TEST_F(ChronolinkDialog, AtIntervalWithoutAtLaunchChecksAtStartAndSchedulesSynchronizations)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/></TimeServers>");
    profile_.WriteString(kSection, "SERVER", "a.example.org");
    profile_.WriteInt(kSection, "AT_INTERVAL", 1);
    // INTERVAL holds the key of a unit, not a length, and NUM_INTERVALS is the count. Key 1 stands
    // for hours, so a count of 3 gives 3 * 3600 * 1000 = 10,800,000 ms.
    profile_.WriteInt(kSection, "INTERVAL", 1);
    profile_.WriteInt(kSection, "NUM_INTERVALS", 3);
    CChronolink dialog(service_, profile_);
    // Construction only queues the first request. It reaches the service once the event loop runs,
    // which is why the count is checked before and after Drain.
    EXPECT_TRUE(service_.requests.empty()) << "the at-launch request is posted";
    Drain();
    ASSERT_EQ(service_.requests.size(), 1u);
    EXPECT_FALSE(service_.requests[0].setClock) << "a check, not a synchronisation";
    EXPECT_TRUE(dialog.Schedule().IsActive());
    EXPECT_EQ(dialog.Schedule().PeriodMs(), 3 * 3600 * 1000);

    // Ends the current timer wait without real time passing. Three hours fit into one wait, so a
    // single call makes the schedule fire, and a scheduled request sets the clock although the one
    // at start was only a check.
    dialog.Schedule().ElapseWaitForTest();
    ASSERT_EQ(service_.requests.size(), 2u);
    EXPECT_TRUE(service_.requests[1].setClock);
    // A tick without the helper asks for nothing.
    service_.connected = false;
    dialog.Schedule().ElapseWaitForTest();
    EXPECT_EQ(service_.requests.size(), 2u);
}

// With both options on, there is one request at start and it sets the clock. Unlike a scheduled
// tick, which is dropped silently without a connection, this request is still made, and its
// failure is logged as an error.
TEST_F(ChronolinkDialog, AtLaunchSynchronizesAndWithoutTheHelperLogs61685)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/></TimeServers>");
    profile_.WriteString(kSection, "SERVER", "a.example.org");
    profile_.WriteInt(kSection, "AT_LAUNCH", 1);
    profile_.WriteInt(kSection, "AT_INTERVAL", 1);
    service_.connected = false;
    CChronolink dialog(service_, profile_);
    Drain();
    ASSERT_EQ(service_.requests.size(), 1u) << "at launch wins over the interval";
    EXPECT_TRUE(service_.requests[0].setClock);
    const std::vector<tstest_app::LogLine> lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, MessageSeverity::Error);
    EXPECT_EQ(lines[0].text, LoadStringText(IDS_TIME_SERVER_NOT_RUNNING));
}

TEST_F(ChronolinkDialog, NoScheduleWithoutAtIntervalOrWithAnUnknownUnit)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/></TimeServers>");
    {
        // The inner scope matters: a dialog writes its settings to the profile when it is
        // destroyed, so the first one has to be gone before the values for the second are stored.
        CChronolink dialog(service_, profile_);
        Drain();
        EXPECT_FALSE(dialog.Schedule().IsActive());
        EXPECT_TRUE(service_.requests.empty());
    }
    profile_.WriteInt(kSection, "AT_INTERVAL", 1);
    // Unit keys run from 0 to 4, so 9 has no period. The schedule then stays off even though
    // AT_INTERVAL is on.
    profile_.WriteInt(kSection, "INTERVAL", 9);
    CChronolink dialog(service_, profile_);
    EXPECT_FALSE(dialog.Schedule().IsActive());
}

TEST_F(ChronolinkDialog, DoneAppliesTheControlsAndRestartsTheSchedule)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/></TimeServers>");
    {
        CChronolink dialog(service_, profile_);
        dialog.show();
        Control<QCheckBox>(&dialog, CChronolink::kEveryCheck)->setChecked(true);
        Control<QSpinBox>(&dialog, CChronolink::kIntervalSpin)->setValue(100);
        auto* units = Control<QComboBox>(&dialog, CChronolink::kIntervalUnitCombo);
        ASSERT_EQ(units->count(), 5);
        EXPECT_EQ(units->itemText(4), "Months");
        EXPECT_EQ(units->currentText(), "Days") << "the default unit";
        units->setCurrentIndex(4);
        // Changed controls have no effect on the running schedule until they are applied with
        // Done.
        EXPECT_FALSE(dialog.Schedule().IsActive());
        QTest::keyClick(&dialog, Qt::Key_Return);  // Enter is "&Done"
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(dialog.Schedule().IsActive());
        // 100 months of 30 days are 100 * 2,592,000 s * 1000 = 259,200,000,000 ms. That does not
        // fit into 32 bits, hence the LL suffix and the need for a 64-bit period.
        EXPECT_EQ(dialog.Schedule().PeriodMs(), 259200000000LL);
    }
    // Written when the dialog goes.
    EXPECT_EQ(profile_.GetString(kSection, "SERVER", "?"), "a.example.org");
    // The stored 4 is the key of Months, the row chosen above. The default of -1 tells a key that
    // was never written from a stored 0, which matters for AT_LAUNCH below.
    EXPECT_EQ(profile_.GetInt(kSection, "INTERVAL", -1), 4);
    EXPECT_EQ(profile_.GetInt(kSection, "NUM_INTERVALS", -1), 100);
    EXPECT_EQ(profile_.GetInt(kSection, "AT_INTERVAL", -1), 1);
    EXPECT_EQ(profile_.GetInt(kSection, "AT_LAUNCH", -1), 0);
}

// Escape drops the pending change in two places: the settings never receive it, and the check box
// itself goes back to the stored state, so reopening the dialog does not show a choice that was
// not applied.
TEST_F(ChronolinkDialog, EscapeHidesWithoutApplying)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/></TimeServers>");
    CChronolink dialog(service_, profile_);
    dialog.show();
    auto* launch = Control<QCheckBox>(&dialog, CChronolink::kAtLaunchCheck);
    launch->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Settings().atLaunch);
    EXPECT_FALSE(launch->isChecked());
}

TEST_F(ChronolinkDialog, ResultsFillTheFieldsAndTheLog)
{
    WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/></TimeServers>");
    CChronolink dialog(service_, profile_);
    // No server is stored here, so construction may already have logged its choice of one.
    // Clearing leaves only what the results add.
    log_.Clear();
    ChronolinkTimes times;
    // The order is fixed: sent by the client, received by the server, replied by the server,
    // received by the client. The four fields below are filled by position.
    times.times = {"01.05.2024 12:00:00.250", "01.05.2024 12:00:00.300", "01.05.2024 12:00:00.301",
                   "01.05.2024 12:00:00.360"};
    times.roundTripDelay = 0.10912;
    times.localClockOffset = -1.5;
    // A check fills the times, the delay and the offset, but it leaves the last update empty and
    // logs nothing, because the clock was not set.
    dialog.OnSyncChecked(times);
    EXPECT_EQ(dialog.FieldText(CChronolink::kSentLocal), "01.05.2024 12:00:00.250");
    EXPECT_EQ(dialog.FieldText(CChronolink::kReceivedServer), "01.05.2024 12:00:00.300");
    EXPECT_EQ(dialog.FieldText(CChronolink::kRepliedServer), "01.05.2024 12:00:00.301");
    EXPECT_EQ(dialog.FieldText(CChronolink::kReceivedLocal), "01.05.2024 12:00:00.360");
    EXPECT_EQ(dialog.FieldText(CChronolink::kRoundTrip), "0.109");
    EXPECT_EQ(dialog.FieldText(CChronolink::kOffset), "-1.500");
    EXPECT_EQ(dialog.FieldText(CChronolink::kLastUpdate), "");
    EXPECT_TRUE(log_.Lines().empty());

    // Seconds are shown rounded to three decimals, not cut off: 12.3456 becomes 12.346, and
    // 0.10912 above became 0.109.
    times.localClockOffset = 12.3456;
    dialog.OnSyncPassed(times);
    EXPECT_EQ(dialog.FieldText(CChronolink::kOffset), "12.346");
    EXPECT_FALSE(dialog.FieldText(CChronolink::kLastUpdate).isEmpty());
    EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Synchronized time. Offset of 12.346 seconds was applied."}));

    log_.Clear();
    // The error code is logged as eight hexadecimal digits: 10061 is 0x0000274D. The failure also
    // empties the last-update field that the successful run had filled.
    dialog.OnSyncFailed(10061, "Could not connect to a.example.org: connection refused (socket error 10061)");
    EXPECT_EQ(dialog.FieldText(CChronolink::kLastUpdate), "");
    // An empty description drops its whole bracket pair from the message. The negative code
    // appears as its 32-bit two's complement, so -2 becomes 0xFFFFFFFE.
    dialog.OnSyncFailed(-2, "");
    const std::vector<tstest_app::LogLine> lines = log_.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].severity, MessageSeverity::Warning);
    EXPECT_EQ(lines[0].text, "Failed to synchronize the client time. [Could not connect to a.example.org: "
                             "connection refused (socket error 10061)] [0x0000274D]");
    EXPECT_EQ(lines[1].text, "Failed to synchronize the client time. [0xFFFFFFFE]");
    // Leap indicator and stratum are not shown; the times stay.
    EXPECT_EQ(dialog.FieldText(CChronolink::kSentLocal), "01.05.2024 12:00:00.250");
}

// Starts each editor test with two listed servers, the first of them stored. SetUp runs before the
// test body, so the list and the setting exist when the dialog is built.
class ChronolinkEditor : public ChronolinkDialog {
protected:
    void SetUp() override
    {
        WriteServers(folders_, "<TimeServers><Server Address=\"a.example.org\"/><Server Address=\"b.example.org\"/>"
                               "</TimeServers>");
        profile_.WriteString(kSection, "SERVER", "a.example.org");
    }
};

TEST_F(ChronolinkEditor, TheDotsButtonShowsTheListAndClearsTheComboSelection)
{
    CChronolink dialog(service_, profile_);
    dialog.show();
    QTest::mouseClick(Control<QPushButton>(&dialog, CChronolink::kEditServersButton), Qt::LeftButton);
    EXPECT_TRUE(dialog.Editor()->isVisible());
    // Opening the editor leaves the combo without a selected entry, which Qt reports as index -1.
    EXPECT_EQ(Control<QComboBox>(&dialog, CChronolink::kServerCombo)->currentIndex(), -1);
    EXPECT_EQ(dialog.Editor()->Texts(), (std::vector<std::string>{"a.example.org", "b.example.org"}));
}

TEST_F(ChronolinkEditor, InsertEditsANewEntryAtTheTopAndRefusesALabelWithoutADot)
{
    CChronolink dialog(service_, profile_);
    CChronolinkEdit* editor = dialog.Editor();
    editor->show();
    QListWidget* list = editor->List();
    list->setFocus();
    // Insert adds the placeholder entry in row 0 and opens its label for editing at once, so the
    // text can be typed without pressing F2.
    QTest::keyClick(list, Qt::Key_Insert);
    EXPECT_EQ(list->item(0)->text(), "<time-server>");
    // Refusing a label restores the previous text and keeps the row, so the placeholder is still
    // there to be edited again.
    TypeIntoOpenEditor(list, "nodot");
    EXPECT_EQ(list->item(0)->text(), "<time-server>") << "a label without a dot is refused";

    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_F2);
    TypeIntoOpenEditor(list, "10.20.30.40");
    EXPECT_EQ(list->item(0)->text(), "10.20.30.40") << "a dotted IPv4 address is accepted";

    // The insertion moved the entries down by one, so row 1 now holds the first server of the
    // file.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_F2);
    TypeIntoOpenEditor(list, "");
    EXPECT_EQ(list->item(1)->text(), "a.example.org") << "an empty text is refused";
}

TEST_F(ChronolinkEditor, DeleteRemovesTheSelectedEntry)
{
    CChronolink dialog(service_, profile_);
    QListWidget* list = dialog.Editor()->List();
    dialog.Editor()->show();
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(dialog.Editor()->Texts(), (std::vector<std::string>{"b.example.org"}));
    // In Qt, clearing the selection does not change the current item. The second Delete therefore
    // shows that removal goes by what is selected and not by the current row.
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(dialog.Editor()->Texts(), (std::vector<std::string>{"b.example.org"})) << "nothing selected";
}

TEST_F(ChronolinkEditor, DoubleClickEditsTheEntryUnderTheCursor)
{
    CChronolink dialog(service_, profile_);
    dialog.Editor()->show();
    QListWidget* list = dialog.Editor()->List();
    // Item rectangles and mouse positions are only dependable once the window has been laid out
    // and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.Editor()));
    // visualItemRect gives viewport coordinates, so the mouse events below go to the viewport and
    // not to the list itself.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(list->currentRow(), 1);
    TypeIntoOpenEditor(list, "c.example.org");
    EXPECT_EQ(dialog.Editor()->Texts(), (std::vector<std::string>{"a.example.org", "c.example.org"}));
}

// Follows duplicates from the editor to the file. The list grows to the placeholder, b, a, b; Done
// drops the placeholder and the second b, so the combo and later the file hold b, a.
TEST_F(ChronolinkEditor, EqualAddressesReachTheComboAndTheFileOnce)
{
    {
        CChronolink dialog(service_, profile_);
        CChronolinkEdit* editor = dialog.Editor();
        editor->show();
        QListWidget* list = editor->List();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Insert);
        TypeIntoOpenEditor(list, "b.example.org");
        QTest::keyClick(list, Qt::Key_Insert);  // a new entry left as it is
        // Escape goes to the label's line edit, so it ends that edit only. Sent to the editor
        // window it would cancel the whole dialog.
        QTest::keyClick(list->findChild<QLineEdit*>(), Qt::Key_Escape);
        Drain();
        QTest::keyClick(editor, Qt::Key_Return);  // "&Done"
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(ComboItems(Control<QComboBox>(&dialog, CChronolink::kServerCombo)),
                  (std::vector<std::string>{"b.example.org", "a.example.org"}));
        EXPECT_TRUE(dialog.ListEdited());
    }
    // Read after the inner scope has closed, because the list is saved when the dialog is
    // destroyed and not when Done is pressed.
    EXPECT_EQ(ReadTimeServers(), (std::vector<std::string>{"b.example.org", "a.example.org"}));
    EXPECT_EQ(tstest_app::ReadText(folders_.User() / kTimeServersFile),
              "<TimeServers><Server Address=\"b.example.org\"/><Server Address=\"a.example.org\"/></TimeServers>");
}

// Cancel hides the editor without handing its list over: the deleted row stays deleted in the
// editor, while the combo keeps both servers and the list does not count as edited.
TEST_F(ChronolinkEditor, CancelKeepsTheEditsInTheListOnly)
{
    {
        CChronolink dialog(service_, profile_);
        CChronolinkEdit* editor = dialog.Editor();
        editor->show();
        editor->List()->setCurrentRow(0);
        editor->DeleteSelectedServer();
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(dialog.ListEdited());
        EXPECT_EQ(editor->Texts(), (std::vector<std::string>{"b.example.org"})) << "kept for the next time";
        EXPECT_EQ(Control<QComboBox>(&dialog, CChronolink::kServerCombo)->count(), 2);
    }
    EXPECT_EQ(tstest_app::ReadText(folders_.User() / kTimeServersFile).find("b.example.org\"/></TimeServers>") !=
                  std::string::npos,
              true)
        << "the file is written at exit only after an edit";
}

TEST_F(ChronolinkDialog, TheShippedListIsNotCopiedWithoutAnEdit)
{
    // Created after the fixture's folders, this set is the one the dialog uses, and its true flag
    // makes the shipped server list available.
    TestFolders shipped("chronolink-shipped", true);
    {
        CChronolink dialog(service_, profile_);
        EXPECT_EQ(dialog.Servers().front(), "time.nist.gov");
        // Nothing is stored, so the first shipped server becomes the setting. That automatic
        // choice is not an edit of the list, so no user copy may appear.
        EXPECT_EQ(dialog.Settings().server, "time.nist.gov");
    }
    EXPECT_FALSE(fs::exists(shipped.User() / kTimeServersFile));
}

TEST_F(ChronolinkDialog, LabelsAreBuddiesOfTheirControls)
{
    CChronolink dialog(service_, profile_);
    int buddies = 0;
    // findChildren is recursive and the editor is a child of the dialog, so the editor's own label
    // is counted too. Each comparison adds 1 or 0.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        buddies += label->buddy() != nullptr;
    // The server combo, the seven result fields, the editor's list, and the
    // interval's unit (its label is a screen reader's alone).
    EXPECT_EQ(buddies, 10);
    auto* editorLabel = dialog.Editor()->findChild<QLabel*>();
    ASSERT_NE(editorLabel, nullptr);
    EXPECT_EQ(editorLabel->buddy(), dialog.Editor()->List());
}

// With SKYVANE_SCREENSHOT_DIR set, both dialogs are saved there as pictures.
TEST_F(ChronolinkDialog, Screenshots)
{
    const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "SKYVANE_SCREENSHOT_DIR not set";
    TestFolders shipped("chronolink-screens", true);
    profile_.WriteInt(kSection, "AT_INTERVAL", 1);
    CChronolink dialog(service_, profile_);
    ChronolinkTimes times;
    times.times = {"01.05.2024 12:00:00.250", "01.05.2024 12:00:00.300", "01.05.2024 12:00:00.301",
                   "01.05.2024 12:00:00.360"};
    times.roundTripDelay = 0.11;
    times.localClockOffset = 0.0254;
    // A passed synchronisation is used instead of a check so that the last-update field is filled
    // in the picture as well.
    dialog.OnSyncPassed(times);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.grab().save(QString(folder) + "/chronolink.png");
    dialog.Editor()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.Editor()));
    dialog.Editor()->grab().save(QString(folder) + "/chronolink_edit.png");
}

}  // namespace
