// Print, save and record: enabled exactly when the view can, the dialogs
// only for a view that can, the choices kept only from an accepted dialog,
// and one recording at a time per view.

#include "sheet_test_support.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "views/framework/output/ViewOutputCommands.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrinter>
#include <QTimer>

namespace sheettest {
namespace {

// Stands in for a real view and only counts the starts that reach it, so a count that stays at
// zero shows the request was stopped before any output began. What it offers is set per test
// through Restate, and whether it has something to output through the ready flag.
class OutputView final : public RestatableView<ViewBase> {
public:
    QString GetViewClassName() const override { return QStringLiteral("ViewOutputTest"); }
    void SaveToXml(pugi::xml_node& parent) override { parent.append_child("ViewOutputTest"); }
    void StartWorkerThread() override {}
    // The kind is ignored, so one flag answers for every kind of output at once.
    bool ReadyToOutput(ViewOutputKind) const override { return ready; }
    void StartPrint() override { ++prints; }
    void StartSave() override { ++saves; }
    void StartRecord() override { ++records; }

    bool ready = true;
    int prints = 0;
    int saves = 0;
    int records = 0;
};

// Answers at once in place of the real dialogs and records what it was asked. Each method counts
// the call before it looks at accept, so a cancelled dialog still counts as opened.
class FakeDialogs final : public ViewExportDialogs {
public:
    bool ChoosePrinter(ViewBase&, QPrinter& printer) override
    {
        ++printerDialogs;
        // Only the address is kept, for comparing identity later; the fake does not own the
        // printer.
        offeredPrinter = &printer;
        return accept;
    }
    QString ChooseSaveFile(const std::vector<std::pair<QString, QString>>& t, int defaultType) override
    {
        ++fileDialogs;
        types = t;
        defaultIndex = defaultType;
        // An empty path is how this dialog reports a cancel, where the other three return false.
        return accept ? path : QString();
    }
    bool ChooseImage(ViewBase&, const QRect& clientRect, QString& p, QString& encoder,
                     SaveImageOptions& options) override
    {
        ++imageDialogs;
        rect = clientRect;
        if (!accept)
            return false;
        p = path;
        encoder = QStringLiteral("png");
        options.width = clientRect.width();
        options.height = clientRect.height();
        options.timestamp = 1;
        return true;
    }
    bool ChooseMovie(ViewBase&, const QRect& clientRect, QString& p, SaveMovieOptions& options) override
    {
        ++movieDialogs;
        rect = clientRect;
        // Runs while the dialog counts as open, before the answer is given, so a test can change
        // the view's state between the opening and the acceptance.
        if (duringDialog)
            duringDialog();
        if (!accept)
            return false;
        p = path;
        options.width = clientRect.width();
        // A recognisable value: finding 5 in the view's movie options later proves they came from
        // this dialog.
        options.durationMinutes = 5;
        return true;
    }

    bool accept = true;
    QString path = QStringLiteral("/tmp/out.file");
    int printerDialogs = 0;
    int fileDialogs = 0;
    int imageDialogs = 0;
    int movieDialogs = 0;
    QPrinter* offeredPrinter = nullptr;
    std::vector<std::pair<QString, QString>> types;
    // Starts outside the valid indexes, so a 0 seen later was really passed in.
    int defaultIndex = -1;
    QRect rect;
    std::function<void()> duringDialog;
};

class OutputCommands : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        SetViewExportDialogs(&dialogs_);
    }
    void TearDown() override
    {
        // The fixture owns dialogs_, so the pointer handed out in SetUp has to be withdrawn before
        // the fixture is destroyed.
        SetViewExportDialogs(nullptr);
        SheetFixture::TearDown();
    }
    FakeDialogs dialogs_;
};

// Print and save need the capability and something to output now; record
// the capability and no recording of the view running.
TEST_F(OutputCommands, EnabledExactlyWhenTheViewCan)
{
    OutputView view;
    // Five independent bits give 32 combinations. Mask 21 is 16 + 4 + 1: the view prints and
    // records, is ready, and has a recording running, so print is enabled while save and record
    // are not.
    for (int mask = 0; mask < 32; ++mask) {
        view.Restate([mask](ViewCapabilities& c) {
            c.prints = mask & 1;
            c.saves = mask & 2;
            c.records = mask & 4;
        });
        view.ready = !(mask & 8);
        // A reset event means a recording is running, a set one that none is. Both branches are
        // needed because the same view carries its state from one mask to the next.
        if (mask & 16)
            view.Output().RecordIdleEvent().ResetEvent();
        else
            view.Output().RecordIdleEvent().Set();
        // Readiness (bit 8) counts for print and save but not for record; a running recording (bit
        // 16) blocks record alone.
        const std::pair<int, bool> expected[] = {{command_id::kPrintView, (mask & 1) && !(mask & 8)},
                                                 {command_id::kSaveView, (mask & 2) && !(mask & 8)},
                                                 {command_id::kRecordView, (mask & 4) && !(mask & 16)}};
        for (const auto& [command, enabled] : expected) {
            // Both flags start opposite to what is expected, so an UpdateCommand that leaves them
            // untouched fails the test.
            bool isEnabled = !enabled;
            bool checked = true;
            ASSERT_TRUE(view.UpdateCommand(command, isEnabled, checked)) << command;
            EXPECT_EQ(isEnabled, enabled) << command << " mask " << mask;
            EXPECT_FALSE(checked);
        }
    }
}

// Neither a view that does not offer the output nor one that offers it but
// has nothing to output (or records already) opens a dialog.
TEST_F(OutputCommands, AViewThatCannotGetsNoDialog)
{
    OutputView offersNothing;
    OutputView notReady;
    notReady.Restate([](ViewCapabilities& c) { c.prints = c.saves = c.records = true; });
    notReady.ready = false;
    notReady.Output().RecordIdleEvent().ResetEvent();
    for (OutputView* view : {&offersNothing, &notReady}) {
        // The command counts as handled even though nothing opens or starts.
        for (int command : {command_id::kPrintView, command_id::kSaveView, command_id::kRecordView})
            EXPECT_TRUE(view->OnCommand(command));
        // Calling the output directly skips the command route, so the refusal must also hold
        // inside these methods.
        view->Output().PrintView();
        view->Output().SaveViewToFile();
        view->Output().RecordViewToAvi();
        EXPECT_EQ(dialogs_.printerDialogs + dialogs_.fileDialogs + dialogs_.imageDialogs + dialogs_.movieDialogs, 0);
        EXPECT_EQ(view->prints + view->saves + view->records, 0);
    }
}

TEST_F(OutputCommands, PrintKeepsThePrinterOfTheAcceptedDialog)
{
    OutputView view;
    view.Restate([](ViewCapabilities& c) { c.prints = true; });
    dialogs_.accept = false;
    view.OnCommand(command_id::kPrintView);
    EXPECT_EQ(dialogs_.printerDialogs, 1);
    // The dialog was handed a printer, but a cancel must not leave it with the view.
    EXPECT_EQ(view.Output().Printer(), nullptr);
    EXPECT_EQ(view.prints, 0);
    dialogs_.accept = true;
    view.OnCommand(command_id::kPrintView);
    ASSERT_NE(view.Output().Printer(), nullptr);
    EXPECT_EQ(view.prints, 1);
    QPrinter* kept = view.Output().Printer();
    // The next dialog offers the same printer; a cancel keeps it.
    dialogs_.accept = false;
    view.OnCommand(command_id::kPrintView);
    // Comparing addresses shows that the kept printer itself is offered again, not a new one with
    // equal settings.
    EXPECT_EQ(dialogs_.offeredPrinter, kept);
    EXPECT_EQ(view.Output().Printer(), kept);
    EXPECT_EQ(view.prints, 1);
}

// With savesAsText on, the save command asks for a file name through ChooseSaveFile instead of
// opening the image dialog.
TEST_F(OutputCommands, SaveAsTextAsksForACsvFile)
{
    OutputView view;
    view.Restate([](ViewCapabilities& c) { c.saves = c.savesAsText = true; });
    dialogs_.path = QStringLiteral("/tmp/table.csv");
    view.OnCommand(command_id::kSaveView);
    EXPECT_EQ(dialogs_.fileDialogs, 1);
    EXPECT_EQ(dialogs_.imageDialogs, 0);
    ASSERT_EQ(dialogs_.types.size(), 2u);
    EXPECT_EQ(dialogs_.types[0],
              std::make_pair(QStringLiteral("Csv files (*.csv)"), QStringLiteral("*.csv")));
    EXPECT_EQ(dialogs_.types[1], std::make_pair(QStringLiteral("All files (*.*)"), QStringLiteral("*.*")));
    EXPECT_EQ(dialogs_.defaultIndex, 0);
    EXPECT_EQ(view.Output().ExportPath(), QStringLiteral("/tmp/table.csv"));
    EXPECT_EQ(view.saves, 1);
    EXPECT_EQ(view.Output().GetExportExtension(), QStringLiteral("csv"));

    dialogs_.accept = false;
    view.OnCommand(command_id::kSaveView);
    // The cancelled dialog returned an empty path, so storing the result unconditionally would
    // have wiped the earlier one.
    EXPECT_EQ(view.Output().ExportPath(), QStringLiteral("/tmp/table.csv"));
    EXPECT_EQ(view.saves, 1);
}

TEST_F(OutputCommands, SaveAsImageKeepsTheDialogsChoices)
{
    OutputView view;
    view.Restate([](ViewCapabilities& c) { c.saves = true; });
    // The rectangle is set by hand and must arrive unchanged in the dialog; the fake copies its
    // width into the options, which is where the 640 below comes from.
    view.Output().SetClientRect(QRect(0, 0, 640, 480));
    dialogs_.path = QStringLiteral("/tmp/view.png");
    view.OnCommand(command_id::kSaveView);
    EXPECT_EQ(dialogs_.imageDialogs, 1);
    EXPECT_EQ(dialogs_.fileDialogs, 0);
    EXPECT_EQ(dialogs_.rect, QRect(0, 0, 640, 480));
    EXPECT_EQ(view.Output().ExportPath(), QStringLiteral("/tmp/view.png"));
    EXPECT_EQ(view.Output().ImageEncoder(), QStringLiteral("png"));
    EXPECT_EQ(view.Output().ImageOptions().width, 640);
    EXPECT_EQ(view.Output().ImageOptions().timestamp, 1);
    EXPECT_EQ(view.saves, 1);
    dialogs_.accept = false;
    dialogs_.path = QStringLiteral("/tmp/other.png");
    view.OnCommand(command_id::kSaveView);
    EXPECT_EQ(view.Output().ExportPath(), QStringLiteral("/tmp/view.png"));
    EXPECT_EQ(view.saves, 1);
}

TEST_F(OutputCommands, ASecondRecordingIsRefusedWhileOneRunsPerView)
{
    OutputView first;
    OutputView second;
    for (OutputView* view : {&first, &second})
        view->Restate([](ViewCapabilities& c) { c.records = true; });
    dialogs_.path = QStringLiteral("/tmp/movie.avi");
    // StartRecord only counts here and does not touch the idle event, so the test plays the start
    // and end of each recording by hand.
    first.OnCommand(command_id::kRecordView);
    EXPECT_EQ(first.records, 1);
    EXPECT_EQ(first.Output().MoviePath(), QStringLiteral("/tmp/movie.avi"));
    EXPECT_EQ(first.Output().MovieOptions().durationMinutes, 5);
    // The first view's recording runs: its dialog does not open again...
    first.Output().RecordIdleEvent().ResetEvent();
    first.OnCommand(command_id::kRecordView);
    EXPECT_EQ(dialogs_.movieDialogs, 1);
    EXPECT_EQ(first.records, 1);
    // ...while the other view's does.
    second.OnCommand(command_id::kRecordView);
    EXPECT_EQ(dialogs_.movieDialogs, 2);
    EXPECT_EQ(second.records, 1);
    // A recording that started while the dialog was open wins.
    dialogs_.duringDialog = [&second] { second.Output().RecordIdleEvent().ResetEvent(); };
    second.OnCommand(command_id::kRecordView);
    EXPECT_EQ(dialogs_.movieDialogs, 3);
    // The dialog opened and was accepted, yet the count stays at 1: the idle event has to be
    // checked again after the dialog closes, not just before it opens.
    EXPECT_EQ(second.records, 1);
    // With the first view idle again, its unchanged count below comes from the cancelled dialog,
    // not from a running recording.
    first.Output().RecordIdleEvent().Set();
    dialogs_.duringDialog = nullptr;
    dialogs_.accept = false;
    first.OnCommand(command_id::kRecordView);
    EXPECT_EQ(first.records, 1);
}

TEST_F(OutputCommands, TheDefaultFileDialogOffersTheTypesAndAsksBeforeOverwriting)
{
    // Removing the fixture's fake makes the save command open the default Qt file dialog.
    SetViewExportDialogs(nullptr);
    OutputView view;
    view.Restate([](ViewCapabilities& c) { c.saves = c.savesAsText = true; });
    QStringList filters;
    bool confirms = false;
    QString suffix;
    // Queued before the command because the modal dialog blocks inside OnCommand; the timer fires
    // in the dialog's own event loop, reads its settings and rejects it, which lets OnCommand
    // return. The captured locals outlive that call.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        suffix = dialog->defaultSuffix();
        dialog->reject();
    });
    view.OnCommand(command_id::kSaveView);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Csv files (*.csv)"), QStringLiteral("All files (*.*)")}));
    EXPECT_TRUE(confirms);
    EXPECT_EQ(suffix, QStringLiteral("csv"));
    EXPECT_EQ(view.saves, 0);
    EXPECT_TRUE(view.Output().ExportPath().isEmpty());
}

} // namespace
} // namespace sheettest
