/*
 * Carries the print, save and record commands from the menu to the view's start operations.
 * UpdateCommand and OnCommand go through the same Can checks, so a command shown as disabled also
 * does nothing when run. An accepted dialog has its answers stored in the members before the start
 * operation is called, because the view finds them there through the accessors. Recording is also
 * held back by an event that stays unset while a movie is being made.
 */
#include "views/framework/output/ViewOutput.h"

#include "ui/AppText.h"
#include "ui/CommandState.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "views/framework/ViewBase.h"

#include <QPrinter>

// ---- The view's commands ------------------------------------------------------------

bool ViewOutput::CanPrint() const
{
    return view_.Capabilities().prints && view_.ReadyToOutput(ViewOutputKind::Print);
}

bool ViewOutput::CanSave(bool* savesAsText) const
{
    const ViewCapabilities& capabilities = view_.Capabilities();
    // Filled in even when the answer is false; null is allowed for callers that only want the
    // enabled state.
    if (savesAsText)
        *savesAsText = capabilities.savesAsText;
    return capabilities.saves && view_.ReadyToOutput(ViewOutputKind::Save);
}

bool ViewOutput::CanRecord() const
{
    return view_.Capabilities().records && recordIdleEvent_.IsSet();
}

void ViewOutput::PrintView()
{
    if (CanPrint())
        ShowPrintDialog();
}

void ViewOutput::SaveViewToFile()
{
    bool asText = false;
    if (!CanSave(&asText))
        return;
    if (asText)
        ShowSaveCsvDialog();
    else
        ShowSaveImageDialog();
}

void ViewOutput::RecordViewToAvi()
{
    if (CanRecord())
        ShowRecordDialog();
}

void ViewOutput::ShowPrintDialog()
{
    // A printer set up by the last dialog is offered again.
    auto printer = printer_ ? printer_ : std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!CurrentViewExportDialogs().ChoosePrinter(view_, *printer))
        return;
    // Kept only after acceptance, so a printer newly made for a cancelled dialog goes away with
    // the local pointer.
    printer_ = std::move(printer);
    printerName_ = printer_->printerName();
    // The resolution in dots per inch stands for the quality.
    printQuality_ = printer_->resolution();
    view_.StartPrint();
    // A view that prints one page at a time has its command off now.
    NotifyCommandStateChanged();
}

void ViewOutput::ShowSaveCsvDialog()
{
    // Index 0 is the CSV entry of GetExportFilter, so the order of that list matters.
    const QString path = CurrentViewExportDialogs().ChooseSaveFile(GetExportFilter(), 0);
    if (path.isEmpty())
        return;
    exportPath_ = path;
    view_.StartSave();
}

void ViewOutput::ShowSaveImageDialog()
{
    QString path;
    QString encoder;
    SaveImageOptions options;
    if (!CurrentViewExportDialogs().ChooseImage(view_, clientRect_, path, encoder, options))
        return;
    // The dialog wrote into locals, so a cancel leaves the previous path, encoder and options
    // untouched.
    imageEncoder_ = encoder;
    exportPath_ = path;
    imageOptions_ = options;
    view_.StartSave();
}

void ViewOutput::ShowRecordDialog()
{
    // One recording at a time per view.
    if (!recordIdleEvent_.IsSet())
        return;
    QString path;
    SaveMovieOptions options;
    if (!CurrentViewExportDialogs().ChooseMovie(view_, clientRect_, path, options))
        return;
    // A recording that started while the dialog was open wins.
    if (!recordIdleEvent_.IsSet())
        return;
    moviePath_ = path;
    movieOptions_ = options;
    view_.StartRecord();
    NotifyCommandStateChanged();
}

QString ViewOutput::GetExportExtension() const
{
    return QStringLiteral("csv");
}

std::vector<std::pair<QString, QString>> ViewOutput::GetExportFilter() const
{
    return {{Text(IDS_CSV_FILES_FILTER), QStringLiteral("*.csv")}, {Text(IDS_ALL_FILES_FILTER), QStringLiteral("*.*")}};
}

bool ViewOutput::OnCommand(int commandId)
{
    switch (commandId) {
    case command_id::kPrintView: PrintView(); return true;
    case command_id::kSaveView: SaveViewToFile(); return true;
    case command_id::kRecordView: RecordViewToAvi(); return true;
    default: return false;
    }
}

bool ViewOutput::UpdateCommand(int commandId, bool& enabled, bool& checked) const
{
    // Cleared for foreign commands too, while enabled is left as it was for them.
    checked = false;
    switch (commandId) {
    case command_id::kPrintView: enabled = CanPrint(); return true;
    case command_id::kSaveView: enabled = CanSave(nullptr); return true;
    case command_id::kRecordView: enabled = CanRecord(); return true;
    default: return false;
    }
}
