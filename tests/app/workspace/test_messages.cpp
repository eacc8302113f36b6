// The Messages window: at most 1000 rows, no scrolling while a row is
// selected, the saved settings and their checks, the saved text with its
// seven-character labels, the print layout, and activation reported seen.

#include "ui/AppMessages.h"
#include "app/workspace/MessagesDlg.h"
#include "model/core/ProfileStore.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Drives the message log dialog and its print layout without the main frame. Each dialog test
// builds its own dialog on an in-memory profile store, adds lines with a text, a time and a type
// number, and reads the result back from the model, the list widget, the profile or a saved file.
// Recorder stands in for the frame and collects the private messages posted to it, which arrive
// once Drain has run the event loop. The layout test calls the layout function with a fixed
// character width, so its positions can be worked out by hand.
class Recorder final : public QObject {
public:
    std::vector<uint32_t> messages;

protected:
    void customEvent(QEvent* event) override
    {
        // Other custom events give null here and are ignored.
        if (PrivateMessageEvent* message = AsPrivateMessage(event))
            messages.push_back(message->Message());
    }
};

// Handling one event can post another, such as a delayed scroll or layout, so several rounds are
// run instead of one.
void Drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST(MessagesWindow, KeepsAtMostAThousandLines)
{
    MemoryProfileStore profile;
    MessagesDlg dialog(profile, nullptr);
    for (int i = 1; i <= 1001; ++i)
        dialog.AddLine(QString("line %1").arg(i), "t", 1);
    ASSERT_EQ(dialog.Model().rowCount(), 1000);
    EXPECT_EQ(dialog.Model().Rows().front().text, "line 2");
    EXPECT_EQ(dialog.Model().Rows().back().text, "line 1001");
    dialog.OnClear();
    EXPECT_EQ(dialog.Model().rowCount(), 0);
}

TEST(MessagesWindow, NewLinesScrollOnlyWhileNoRowIsSelected)
{
    MemoryProfileStore profile;
    MessagesDlg dialog(profile, nullptr);
    // At this height 200 rows do not fit, so the scroll bar has a range to move in.
    dialog.resize(500, 300);
    dialog.show();
    for (int i = 0; i < 200; ++i)
        dialog.AddLine(QString("line %1").arg(i), "t", 2);
    Drain();
    QScrollBar* bar = dialog.List()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line is visible";

    // The list is moved away from its end before a row is selected; at the end, a held position
    // could not be told from following the new lines.
    dialog.List()->scrollToTop();
    dialog.List()->selectionModel()->select(dialog.Model().index(3, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Drain();
    const int held = bar->value();
    for (int i = 0; i < 50; ++i)
        dialog.AddLine("more", "t", 1);
    Drain();
    EXPECT_EQ(bar->value(), held);
    // The 50 new rows lie below the visible part, so the bar must stop short of its maximum.
    EXPECT_LT(bar->value(), bar->maximum());
}

TEST(MessagesWindow, SavedRectangleWithAZeroIsIgnoredWithTheColumnWidths)
{
    struct Case {
        int x1, x2, y1, y2;
        bool applied;
    } cases[] = {
        {100, 700, 120, 520, true},
        {0, 700, 120, 520, false},
        {100, 700, 0, 520, false},
        {700, 100, 120, 520, false}, // reversed
    };
    for (const Case& c : cases) {
        MemoryProfileStore profile;
        profile.WriteInt("MESSAGES", "X1", c.x1);
        profile.WriteInt("MESSAGES", "X2", c.x2);
        profile.WriteInt("MESSAGES", "Y1", c.y1);
        profile.WriteInt("MESSAGES", "Y2", c.y2);
        profile.WriteInt("MESSAGES", "COL_WIDTH_0", 30);
        profile.WriteInt("MESSAGES", "COL_WIDTH_1", 211);
        MessagesDlg dialog(profile, nullptr);
        // 211 serves as a marker width: column 1 has it exactly when the saved settings were
        // taken, so the comparison checks accepted and rejected cases alike.
        EXPECT_EQ(dialog.List()->columnWidth(1) == 211, c.applied) << c.x1 << "," << c.y1;
        if (c.applied) {
            // The profile holds edges while QRect takes a size: 100 to 700 and 120 to 520 give 600
            // x 400.
            EXPECT_EQ(dialog.geometry(), QRect(c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1));
        }
    }
}

TEST(MessagesWindow, SettingsAreWrittenOnDestruction)
{
    MemoryProfileStore profile;
    {
        // The inner block ends the dialog's life while the profile still exists, because the
        // settings are written by the destructor.
        MessagesDlg dialog(profile, nullptr);
        dialog.setGeometry(50, 60, 600, 300);
        dialog.List()->setColumnWidth(1, 150);
    }
    EXPECT_EQ(profile.GetInt("MESSAGES", "X1", 0), 50);
    // X2 is the left edge plus the width, 50 + 600 = 650, whereas QRect::right() would give 649.
    // Y2 likewise is 60 + 300 = 360.
    EXPECT_EQ(profile.GetInt("MESSAGES", "X2", 0), 650);
    EXPECT_EQ(profile.GetInt("MESSAGES", "Y1", 0), 60);
    EXPECT_EQ(profile.GetInt("MESSAGES", "Y2", 0), 360);
    EXPECT_EQ(profile.GetInt("MESSAGES", "COL_WIDTH_1", -1), 150);
    // The default of -1 comes back only if the key is absent, so this shows that the width of an
    // untouched column is written too.
    EXPECT_NE(profile.GetInt("MESSAGES", "COL_WIDTH_2", -1), -1);
}

TEST(MessagesWindow, SavedLinesStartWithTheSevenCharacterLabels)
{
    MemoryProfileStore profile;
    MessagesDlg dialog(profile, nullptr);
    // The last argument selects the label: 1 is Info, 2 Warning, 3 Error and 4 Weather. The two
    // escaped bytes are one accented letter in UTF-8 and must reach the file unchanged.
    dialog.AddLine("Something odd \xC3\xA9", "01/02/2024 10:11:12", 2);
    dialog.AddLine("All fine", "01/02/2024 10:11:13", 1);
    dialog.AddLine("Broken", "01/02/2024 10:11:14", 3);
    dialog.AddLine("Storm", "01/02/2024 10:11:15", 4);
    QTemporaryDir dir;
    const QString path = dir.path() + "/log.txt";
    QString reason;
    ASSERT_TRUE(dialog.SaveToFile(path, reason)) << reason.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    // Shorter labels are padded to seven characters and a blank follows, so the times line up;
    // each line also ends in a blank.
    EXPECT_EQ(lines[0].toStdString(), "Warning 01/02/2024 10:11:12 Something odd \xC3\xA9 ");
    EXPECT_EQ(lines[1].toStdString(), "Info    01/02/2024 10:11:13 All fine ");
    EXPECT_EQ(lines[2].toStdString(), "Error   01/02/2024 10:11:14 Broken ");
    EXPECT_EQ(lines[3].toStdString(), "Weather 01/02/2024 10:11:15 Storm ");

    // Saving does not create missing folders; it returns false and gives a reason.
    EXPECT_FALSE(dialog.SaveToFile(dir.path() + "/no/such/folder/log.txt", reason));
    EXPECT_FALSE(reason.isEmpty());
}

// Every character is 10 wide; lines are 10 high.
int Width(const QString& text)
{
    return static_cast<int>(text.size()) * 10;
}

TEST(MessagesPrintLayout, ColumnsFromWidestTextsAndMessagesWrappedAtBlanksOverPages)
{
    const std::vector<std::array<QString, 3>> rows = {
        {"Info   ", "t1", "short"},
        {"Warning", "time22", "alpha beta gamma delta"},
        {"Error  ", "t3", "x"},
    };
    // Message column starts at 70+20 + 60+20 = 170; page width 300 leaves 13 characters.
    const std::vector<PrintedPage> pages = LayoutPrintedLog(rows, 300, 30, 10, Width);
    ASSERT_EQ(pages.size(), 2u);
    // The message column is 13 characters wide. "alpha beta gamma" has 16, so the line breaks
    // after "beta", and "gamma delta" with 11 fits. Lines at 10, 20 and 30 fill the page of height
    // 30, so the third row starts the next page at 10 again.
    const std::vector<PrintedText> want1 = {
        {0, 10, "Info   "}, {90, 10, "t1"}, {170, 10, "short"},
        {0, 20, "Warning"}, {90, 20, "time22"}, {170, 20, "alpha beta"}, {170, 30, "gamma delta"},
    };
    const std::vector<PrintedText> want2 = {{0, 10, "Error  "}, {90, 10, "t3"}, {170, 10, "x"}};
    const auto same = [](const std::vector<PrintedText>& got, const std::vector<PrintedText>& want) {
        if (got.size() != want.size())
            return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i].x != want[i].x || got[i].y != want[i].y || got[i].text != want[i].text)
                return false;
        return true;
    };
    EXPECT_TRUE(same(pages[0], want1));
    EXPECT_TRUE(same(pages[1], want2));

    // A message continues onto the next page; a word without blanks is cut.
    const std::vector<PrintedPage> long_ =
        LayoutPrintedLog({{"Info   ", "t", "aaaaaaaaaaaaaaaaaaaa bb cc"}}, 290, 15, 10, Width);
    // Message column at 90+30 = 120: 17 characters per line.
    ASSERT_EQ(long_.size(), 2u);
    // A page of height 15 holds one line. The 20 letters have no blank within the 17 that fit, so
    // 17 are printed and the other three start the next page together with the words after them.
    EXPECT_EQ(long_[0].back().text, "aaaaaaaaaaaaaaaaa");
    EXPECT_EQ(long_[0].back().y, 10);
    EXPECT_EQ(long_[1].front().text, "aaa bb cc");
    EXPECT_EQ(long_[1].front().y, 10);
}

TEST(MessagesWindow, ActivationTellsTheFrameAndEscapeHides)
{
    Recorder frame;
    OwnedMessageTarget target(&frame);
    MemoryProfileStore profile;
    MessagesDlg dialog(profile, target.Get());
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    Drain();
    QEvent activate(QEvent::WindowActivate);
    // The event is sent by hand so that the check does not depend on the window system granting
    // activation.
    QCoreApplication::sendEvent(&dialog, &activate);
    Drain();
    // Looks for the message without counting it, since real activation and the event sent by hand
    // may each report it.
    EXPECT_NE(std::find(frame.messages.begin(), frame.messages.end(), UWM_MESSAGES_SEEN), frame.messages.end());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    dialog.AddLine("kept", "t", 1);
    EXPECT_EQ(dialog.Model().rowCount(), 1) << "hiding never clears the log";
}

TEST(MessagesWindow, TimeStampIsTheUtcInstantInShortDateAnd24HourTime)
{
    // An afternoon hour tells 24-hour time from 12-hour time, and a conversion to local time would
    // change it wherever the zone is not UTC.
    const QDateTime utc(QDate(2024, 3, 9), QTime(17, 5, 6), Qt::UTC);
    const QString text = FormatLogTimeStamp(utc);
    // Just the time and the year are compared, because the order and separators of a short date
    // can vary with the locale.
    EXPECT_TRUE(text.endsWith(" 17:05:06")) << text.toStdString();
    EXPECT_TRUE(text.contains("2024")) << text.toStdString();
}

} // namespace
