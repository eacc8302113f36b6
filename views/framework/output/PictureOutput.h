#pragma once
// How a view's picture leaves the screen: one page on a printer, one image
// file, one movie. Every drawing view (maps, globe, plots) prints, saves
// and records through these; the view only draws a picture of a size for a
// date. The jobs run on threads of the view's OutputJobs.
//
// Failures are reported as warnings here, each naming the file: a size no
// picture can have, a picture the memory cannot give, an image the writer
// refused (its error named, and no partial file left), a movie whose frame
// period or format cannot be used (no file left), a printer that would not
// start.
//
// Threads: any; the view's drawing callbacks run on the calling thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QPainter;
class QPrinter;
class ViewEvent;
struct SaveMovieOptions;

// One movie file, frame by frame: the calls of AviWriter, each frame with
// the view time it shows. Failures are reported by the writer.
class PictureMovieWriter {
public:
    virtual ~PictureMovieWriter() = default;
    virtual bool Open(int framePeriodMs, int acceleration) = 0;
    virtual bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) = 0;
    // Rows bottom-up, 32 bits per pixel, blue first.
    virtual bool WriteFrame(const void* bytes, int64_t byteCount, double julianDate) = 0;
    virtual void Close() = 0;
};

using PictureMovieWriterFactory = std::function<std::unique_ptr<PictureMovieWriter>(const QString& path)>;
// Installs the writer every view records with (empty: the movie module's
// AVI writer again). Set before a recording starts.
void SetPictureMovieWriterFactory(PictureMovieWriterFactory factory);
// Null, after an error naming it, when the movie module does not load.
std::unique_ptr<PictureMovieWriter> MakePictureMovieWriter(const QString& path);

// The largest side a saved or recorded picture may have (at most 1 GiB).
constexpr int kMaxOutputSide = 16384;

// True when a picture of width x height can be made within limit pixels a
// side; otherwise warns, naming the file and the size.
bool CheckOutputSize(const QString& path, int width, int height, int limit = kMaxOutputSide);
// A 32-bit picture of the size, not filled; or a warning and a null image.
QImage MakeOutputPicture(const QString& path, int width, int height);
// One page on the printer: page draws it with the page's size in device
// pixels; a printer that cannot start is named in a warning.
void PrintOnPrinter(QPrinter& printer, const std::function<void(QPainter&, const QSize&)>& page);
// The view's aspect as large as the page allows (nearest pixels).
QSize FitToPage(const QSize& page, const QSize& client);
// Writes the picture; on failure no file stays under the name and the
// warning names the path and the writer's error.
bool WriteOutputImage(const QString& path, const QByteArray& format, const QImage& image);
// A picture of the size drawn by draw, written as the image file.
bool SaveOutputPicture(const QString& path, const QByteArray& format, QSize size,
                       const std::function<void(QImage& picture)>& draw);
// The movie opened with the options' period, speed and size, or null: a
// period that is not positive is refused before a file is made, a format
// that cannot be set deletes the file (each with its warning).
std::unique_ptr<PictureMovieWriter> OpenOutputMovie(const QString& path, const SaveMovieOptions& options);
// One frame of a picture whose top row is first; the stream takes 32-bit
// rows bottom-up. False when the write failed.
bool WriteTopDownFrame(PictureMovieWriter& writer, const QImage& image, double julianDate);
// The frame count of an immediate recording: duration / period in whole
// frames, 0 when the duration is not positive.
int64_t ImmediateFrameCount(const SaveMovieOptions& options);
// The status text of an immediate recording after frame (1-based) of n.
std::string RecordingFrameText(int64_t frame, int64_t n);
// Runs frame once a frame period of wall-clock time until stop is set, the
// duration is over (negative: no limit) or frame returns false.
void RunRealTimeFrames(ViewEvent& stop, const SaveMovieOptions& options, const std::function<bool()>& frame);

// What a recording asks of its view.
struct MoviePictures {
    // Immediate recordings: fixes what every frame is drawn with (settings,
    // centre, font) and answers the start date.
    std::function<double()> startImmediate;
    // Draws the frame at the date (none: the view as it is now) and sets
    // shown to the date drawn. With a picture made by the recording (the
    // movie's size) it draws into it; without, it replaces it. False, or a
    // null picture, ends the recording.
    std::function<bool(QImage& picture, const std::optional<double>& julianDate, double& shown)> draw;
    // False when the view makes its own pictures.
    bool picturePerRecording = true;
    // The largest side the view can draw.
    int maxSide = kMaxOutputSide;
    // Every tenth frame of an immediate recording (may be empty).
    std::function<void(const std::string&)> status;
};

// Records a movie: the period and size checked before a file is made, the
// writer opened and its format set, then the frames: immediate ones a frame
// period of view time apart from the start date until the count (at least
// one frame), real-time ones at the view's present once a period; a stop,
// a failed drawing or a failed write ends it. The writer is closed.
void RecordPictureMovie(const QString& path, const SaveMovieOptions& options, ViewEvent& stop,
                        const MoviePictures& pictures);

// The print, save and record jobs of one view: each on a thread of its
// own; the view's job-idle event is reset while any runs, so its frame
// waits for them before it closes. The view joins them before it goes.
class OutputJobs {
public:
    explicit OutputJobs(ViewEvent& jobIdle) : jobIdle_(jobIdle) {}
    ~OutputJobs() { JoinAll(); }
    OutputJobs(const OutputJobs&) = delete;
    OutputJobs& operator=(const OutputJobs&) = delete;

    // Runs body on a thread of its own; jobs that ended are joined here.
    void Start(std::function<void()> body);
    // Waits for every job (the view is going; they watch its stop event).
    void JoinAll();
    int Running() const;

private:
    struct Job {
        std::jthread thread;
        std::shared_ptr<bool> done;
    };
    ViewEvent& jobIdle_;
    mutable std::mutex lock_;
    std::list<Job> jobs_;
    int running_ = 0;
};
