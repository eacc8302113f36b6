#pragma once
// What the print, save and record commands of a view show: the print
// dialog, the CSV file dialog, and the image and movie save dialogs. The
// view keeps the choices (ViewBase print, export and movie members) and
// starts its own thread with them (StartPrint, StartSave, StartRecord).
//
// The dialogs are reached through ViewExportDialogs so that the shell puts
// in its own file dialog, the export dialogs bring the image and movie
// dialogs, and tests answer them. Until something is installed, the print
// dialog is Qt's, the file dialog is Qt's, and there is no image or movie
// dialog (those commands then change nothing). User-interface thread.

#include "ui/SaveOptions.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;
class ViewBase;

class ViewExportDialogs {
public:
    virtual ~ViewExportDialogs() = default;

    // The full print dialog (no page numbers, no selection) on the view's
    // printer; true when the user printed.
    virtual bool ChoosePrinter(ViewBase& view, QPrinter& printer);
    // A save dialog without owner: the types (name, pattern), the default
    // type (its extension added to a name typed without one), overwrite
    // prompt and no read-only file. The chosen path, or "" for Cancel.
    virtual QString ChooseSaveFile(const std::vector<std::pair<QString, QString>>& types, int defaultType);
    // The image save dialog with the view's window as owner. On OK: the
    // path, the encoder (the chosen type), the options for the client
    // rectangle; the dialog has stored its settings. False for Cancel.
    virtual bool ChooseImage(ViewBase& view, const QRect& clientRect, QString& path, QString& encoder,
                             SaveImageOptions& options);
    // The movie save dialog likewise.
    virtual bool ChooseMovie(ViewBase& view, const QRect& clientRect, QString& path, SaveMovieOptions& options);
};

// Installs the dialogs (null: the defaults again). The object must outlive
// every view.
void SetViewExportDialogs(ViewExportDialogs* dialogs);
ViewExportDialogs& CurrentViewExportDialogs();
// The application's dialogs are installed (false: the defaults answer).
bool ViewExportDialogsInstalled();
