#pragma once
// Printing, saving and recording a view that draws itself into images: one
// implementation for every such view (the plots now; the world maps can call
// the same functions). The view hands in how it draws; these functions own
// the page fitting, the image file, the movie writer and the recording loops.
//
// Threads: each function runs on the output thread the view started; the
// drawing callbacks run there too and take the locks the view needs.

#include "ui/SaveOptions.h"
#include "views/framework/worker/ViewEvent.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPainter;
class QPrinter;

// The few calls a recording makes of its writer (AviWriter's), so that tests
// can count the frames without a codec.
class MovieFrameWriter {
public:
    virtual ~MovieFrameWriter() = default;
    virtual bool Open(int framePeriodMs, int acceleration) = 0;
    virtual bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) = 0;
    virtual bool WriteFrame(const void* bytes, int64_t byteCount) = 0;
    virtual void Close() = 0;
};

using MovieWriterFactory = std::function<std::unique_ptr<MovieFrameWriter>(const std::string& path)>;
// Installs the writers' maker (null: AviWriter with the application's
// compression options again). Tests only; set before a recording starts.
void SetMovieWriterFactory(MovieWriterFactory factory);
std::unique_ptr<MovieFrameWriter> MakeMovieWriter(const std::string& path);

// Draws a picture into the painter over the rectangle (background, layers).
using DrawPicture = std::function<void(QPainter& painter, const QRect& rect)>;

// One page on the printer: the document named, the window's aspect fitted
// into the printable area, the drawing clipped to it. At 300 dots per inch
// and above the drawing goes to the printer itself (one unit per dot, the
// labels at the printing font size); below, it is drawn as pixels into an
// image of the page's size that is then printed. False when the printer
// could not be opened or the page not started (nothing is reported).
bool PrintPicture(QPrinter& printer, int printQuality, const QRect& window, const QString& documentName,
                  const DrawPicture& draw);

// Writes the image with the writer format (empty: from the file name's
// extension). On failure reports 61317 with the path and the writer's
// error number (never 0) and answers false.
bool SaveImageFile(const QImage& image, const QString& path, const QString& format);

// A recording's drawing: prepare runs once before the first frame of an
// immediate recording (the view takes its settings and its start date);
// frame draws frame i into the image (immediate: at the start date plus i
// frame periods; real time, index -1: at the view's present time).
struct MovieDrawing {
    std::function<void()> prepareImmediate;
    std::function<bool(QImage& image, int64_t frameIndex)> frame;
};

// Records a movie of options.width x options.height: opens the writer
// (nothing more when that fails), sets its 32-bit format (61395 reported and
// the file deleted when that fails), then writes frames flipped bottom-up,
// immediately or in real time as the options say, until the count or
// duration is reached, stop is set, or a frame fails; then closes.
void RecordMovie(const QString& path, const SaveMovieOptions& options, ViewEvent& stop, const MovieDrawing& drawing);
