#pragma once
// How the map and the globe start their print and save jobs, on the
// user-interface thread, from what the output dialogs left in the view's
// output record.

#include "views/framework/output/PictureOutput.h"
#include "views/framework/output/ViewOutput.h"

#include <QPrinter>

#include <atomic>
#include <optional>
#include <utility>

// A print: nothing without a printer or while the view prints. The printer
// takes the document name, makeJob() is called here (to take what the job
// needs on this thread) and the job it returns, job(printer, window size),
// runs on a thread of the jobs; the view prints no more when it ends.
template <class MakeJob>
void StartPrintJob(ViewOutput& output, OutputJobs& jobs, std::atomic<bool>& printing, const QString& documentName,
                   MakeJob&& makeJob)
{
    QPrinter* printer = output.Printer();
    if (!printer || printing.exchange(true))
        return;
    const QSize client = output.ClientRect().size();
    printer->setDocName(documentName);
    jobs.Start([printer, client, &printing, job = makeJob()]() mutable {
        job(*printer, client);
        printing = false;
    });
}

// What a save writes: the file, the writer's format and the picture's
// options; none without a file.
struct ImageSaveRequest {
    QString path;
    QByteArray format;
    SaveImageOptions options;
};
inline std::optional<ImageSaveRequest> ImageSaveRequestOf(ViewOutput& output)
{
    ImageSaveRequest request{output.ExportPath(), output.ImageEncoder().toLatin1(), output.ImageOptions()};
    if (request.path.isEmpty())
        return std::nullopt;
    return request;
}
