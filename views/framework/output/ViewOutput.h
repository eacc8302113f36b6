#pragma once
// A view's print, save and record commands: the dialogs of
// ViewOutputCommands.h when the view can (CanPrint, CanSave, CanRecord), the
// choices the last accepted dialog kept, and the view's start
// operation (StartPrint, StartSave, StartRecord) with them.
//
// Threads: user-interface thread; the view hands copies of the choices to
// its own thread. RecordIdleEvent is set and reset by the recording thread.

#include "views/framework/ViewPart.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/worker/ViewEvent.h"

#include <QRect>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QPrinter;
class ViewBase;

class ViewOutput : public ViewPart {
public:
    explicit ViewOutput(ViewBase& view) : ViewPart(view) {}

    // What the view's capabilities offer and it is ready for now; no record
    // while a recording of this view runs. savesAsText: a table's CSV file
    // rather than an image.
    bool CanPrint() const;
    bool CanSave(bool* savesAsText = nullptr) const;
    bool CanRecord() const;
    // The main menu's commands: the dialog when the view can, then the
    // view's start operation when the dialog was accepted.
    void PrintView();
    void SaveViewToFile();
    void RecordViewToAvi();
    // The dialogs. A cancelled dialog keeps the choices of the last accepted
    // one and starts nothing. No record dialog while a recording of this
    // view runs (RecordIdleEvent not set).
    void ShowPrintDialog();
    void ShowSaveCsvDialog();
    void ShowSaveImageDialog();
    void ShowRecordDialog();
    // "csv" and its filter pairs "Csv files (*.csv)", "All files (*.*)".
    QString GetExportExtension() const;
    std::vector<std::pair<QString, QString>> GetExportFilter() const;
    // Print, save and record (32802, 32804, 32813): run and enable; false
    // for any other command.
    bool OnCommand(int commandId);
    bool UpdateCommand(int commandId, bool& enabled, bool& checked) const;

    // The choices the dialogs kept.
    QPrinter* Printer() const { return printer_.get(); }
    const QString& PrinterName() const { return printerName_; }
    int PrintQuality() const { return printQuality_; }
    const QString& ExportPath() const { return exportPath_; }
    const QString& ImageEncoder() const { return imageEncoder_; }
    const SaveImageOptions& ImageOptions() const { return imageOptions_; }
    const QString& MoviePath() const { return moviePath_; }
    const SaveMovieOptions& MovieOptions() const { return movieOptions_; }
    // The drawing views keep their client rectangle here for the image and
    // movie dialogs' "same size" choices.
    const QRect& ClientRect() const { return clientRect_; }
    void SetClientRect(const QRect& rect) { clientRect_ = rect; }
    // Not set while a movie of this view is being recorded: the recording
    // thread resets it at its start and sets it at its end.
    ViewEvent& RecordIdleEvent() { return recordIdleEvent_; }

private:
    std::shared_ptr<QPrinter> printer_;
    QString printerName_;
    int printQuality_ = 0;
    QString exportPath_;
    QString imageEncoder_;
    SaveImageOptions imageOptions_;
    QString moviePath_;
    SaveMovieOptions movieOptions_;
    QRect clientRect_;
    ViewEvent recordIdleEvent_{ViewEvent::Reset::Manual, true};
};
