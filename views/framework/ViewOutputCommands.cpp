/*
 * Turns a view's print, save, record and edit commands into dialogs and then into started jobs.
 * OnOutputCommand dispatches the command, a Can check decides whether it applies, and a Show
 * method asks the installed ViewExportDialogs for the choices. Only an accepted dialog stores them
 * in the view's members, and this happens before StartPrint, StartSave or StartRecord is called.
 * UpdateOutputCommand uses the same Can checks for the enabled state, so menus and commands agree.
 */
#include "views/framework/ViewOutputCommands.h"

#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewProperties.h"
#include "views/framework/ViewPropertyPage.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <atomic>

namespace {

ViewExportDialogs& DefaultDialogs()
{
    static ViewExportDialogs dialogs;
    return dialogs;
}

// Not owned. Null means the defaults answer. The release store pairs with the acquire load, so a
// thread that sees the pointer also sees the object set up before it was installed.
std::atomic<ViewExportDialogs*> installed{nullptr};

} // namespace

// ---- Default dialogs -------------------------------------------------------------

bool ViewExportDialogs::ChoosePrinter(ViewBase& view, QPrinter& printer)
{
    QPrintDialog dialog(&printer, view.window());
    // Selection, page range and current page are switched off, so the dialog does not offer to
    // print a part.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

QString ViewExportDialogs::ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int defaultType)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With this option off, the dialog asks before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    QStringList filters;
    for (const auto& [name, pattern] : types) {
        QString patterns = pattern;
        // Qt separates the patterns of a filter by spaces: "*.csv;*.txt" becomes "*.csv *.txt".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A name ending in a bracket is taken to carry its patterns already. Otherwise they are
        // appended, so "Tables" with "*.csv" gives "Tables (*.csv)".
        filters << (name.endsWith(QLatin1Char(')')) ? name : QStringLiteral("%1 (%2)").arg(name, patterns));
    }
    dialog.setNameFilters(filters);
    if (defaultType >= 0 && defaultType < static_cast<int>(types.size())) {
        dialog.selectNameFilter(filters[defaultType]);
        const QString& pattern = types[static_cast<size_t>(defaultType)].second;
        // The text after the last dot becomes the suffix for names typed without one: "*.csv"
        // gives "csv", while "*.*" gives "*", which is no suffix and is left out.
        const int dot = pattern.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && pattern.mid(dot + 1) != QLatin1String("*"))
            dialog.setDefaultSuffix(pattern.mid(dot + 1));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The default has no image dialog and answers as if cancelled, so ShowSaveImageDialog saves
// nothing until dialogs that override this are installed.
bool ViewExportDialogs::ChooseImage(ViewBase&, const QRect&, QString&, QString&, SaveImageOptions&)
{
    return false;
}

// Answers as if cancelled, in the same way, so no recording starts with the defaults.
bool ViewExportDialogs::ChooseMovie(ViewBase&, const QRect&, QString&, SaveMovieOptions&)
{
    return false;
}

// Null brings the defaults back. The object must live for as long as it is installed.
void SetViewExportDialogs(ViewExportDialogs* dialogs)
{
    installed.store(dialogs, std::memory_order_release);
}

ViewExportDialogs& CurrentViewExportDialogs()
{
    if (ViewExportDialogs* dialogs = installed.load(std::memory_order_acquire))
        return *dialogs;
    return DefaultDialogs();
}

// ---- The view's commands ------------------------------------------------------------

void ViewBase::PrintView()
{
    if (CanPrint())
        ShowPrintDialog();
}

void ViewBase::SaveViewToFile()
{
    // CanSave also reports the kind of output: text goes to the CSV dialog, anything else to the
    // image dialog.
    bool asText = false;
    if (!CanSave(&asText))
        return;
    if (asText)
        ShowSaveCsvDialog();
    else
        ShowSaveImageDialog();
}

void ViewBase::RecordViewToAvi()
{
    if (CanRecord())
        ShowRecordDialog();
}

void ViewBase::ShowPrintDialog()
{
    // A printer set up by the last dialog is offered again.
    auto printer = printer_ ? printer_ : std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!CurrentViewExportDialogs().ChoosePrinter(*this, *printer))
        return;
    // A newly made printer is kept only once accepted. After the move the local pointer is empty,
    // so the name and resolution are read through the member.
    printer_ = std::move(printer);
    printerName_ = printer_->printerName();
    printQuality_ = printer_->resolution();
    StartPrint();
}

void ViewBase::ShowSaveCsvDialog()
{
    // Index 0 preselects the first entry of GetExportFilter, so an override should put its
    // preferred type first.
    const QString path = CurrentViewExportDialogs().ChooseSaveFile(GetExportFilter(), 0);
    if (path.isEmpty())
        return;
    exportPath_ = path;
    StartSave();
}

void ViewBase::ShowSaveImageDialog()
{
    // Collected in locals, so a cancelled dialog leaves the path, encoder and options of the
    // previous save unchanged.
    QString path;
    QString encoder;
    SaveImageOptions options;
    if (!CurrentViewExportDialogs().ChooseImage(*this, clientRect_, path, encoder, options))
        return;
    imageEncoder_ = encoder;
    exportPath_ = path;
    imageOptions_ = options;
    StartSave();
}

void ViewBase::ShowRecordDialog()
{
    // One recording at a time per view.
    if (!recordIdleEvent_.IsSet())
        return;
    QString path;
    SaveMovieOptions options;
    if (!CurrentViewExportDialogs().ChooseMovie(*this, clientRect_, path, options))
        return;
    // A recording that started while the dialog was open wins.
    if (!recordIdleEvent_.IsSet())
        return;
    // Stored only after the second idle check, so the path and options are not overwritten while a
    // recording is running.
    moviePath_ = path;
    movieOptions_ = options;
    StartRecord();
}

QString ViewBase::GetExportExtension() const
{
    return QStringLiteral("csv");
}

std::vector<std::pair<QString, QString>> ViewBase::GetExportFilter() const
{
    return {{Text(IDS_CSV_FILES_FILTER), QStringLiteral("*.csv")}, {Text(IDS_ALL_FILES_FILTER), QStringLiteral("*.*")}};
}

// True means that the command is one of these, even if its Can check refused it or the view has no
// such page; false leaves it to the caller.
bool ViewBase::OnOutputCommand(int commandId)
{
    switch (commandId) {
    case command_id::kPrintView: PrintView(); return true;
    case command_id::kSaveView: SaveViewToFile(); return true;
    case command_id::kRecordView: RecordViewToAvi(); return true;
    case command_id::kEditView: ShowProperties(true, 0, true); return true;
    case command_id::kEditViewSatellites:
    case command_id::kEditViewObservers: {
        ViewPropertyPage* page =
            commandId == command_id::kEditViewSatellites ? GetSatellitesPage() : GetObserversPage();
        if (!page)
            return true;
        CViewProperties* sheet = PropertySheet();
        int index = -1;
        // The sheet is searched for the page because its position is not known here.
        for (int i = 0; i < sheet->PageCount(); ++i)
            if (sheet->Page(i) == page)
                index = i;
        ShowProperties(true, index, true);
        // Comes after showing the sheet, because a page such as ViewObserversPP ignores SelectAll
        // until it is initialised.
        page->SelectAll();
        return true;
    }
    default: return false;
    }
}

// For an unknown command it returns false and leaves enabled as the caller set it, though checked
// is cleared in either case.
bool ViewBase::UpdateOutputCommand(int commandId, bool& enabled, bool& checked) const
{
    checked = false;
    switch (commandId) {
    case command_id::kPrintView: enabled = CanPrint(); return true;
    // Null, because only the answer matters here and not whether the output would be text.
    case command_id::kSaveView: enabled = CanSave(nullptr); return true;
    case command_id::kRecordView: enabled = CanRecord(); return true;
    case command_id::kEditView: enabled = true; return true;
    case command_id::kEditViewSatellites: enabled = HasSatellitesPage(); return true;
    case command_id::kEditViewObservers: enabled = HasObserversPage(); return true;
    default: return false;
    }
}
