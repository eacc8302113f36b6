#pragma once
// What the world maps print, save and record with: the movie writer they
// hand frames to (the AVI writer, or what tests install), and the threads
// that run those jobs.
//
// Threads: a job runs on a std::jthread of its own; the view joins every
// job when it goes. The view's job-idle event is reset while any job runs,
// so its frame waits for them before it closes.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QPainter;
class QPrinter;
class ViewEvent;
struct SaveMovieOptions;

// One movie file, frame by frame: the calls of AviWriter, each frame with
// the view time it shows. Failures are reported by the writer.
class MapMovieWriter {
public:
    virtual ~MapMovieWriter() = default;
    virtual bool Open(int framePeriodMs, int acceleration) = 0;
    virtual bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) = 0;
    // Rows bottom-up, 32 bits per pixel, blue first.
    virtual bool WriteFrame(const void* bytes, int64_t byteCount, double julianDate) = 0;
    virtual void Close() = 0;
};

using MapMovieWriterFactory = std::function<std::unique_ptr<MapMovieWriter>(const QString& path)>;
// Installs the writer the maps record with (empty: the AVI writer again).
void SetMapMovieWriterFactory(MapMovieWriterFactory factory);
std::unique_ptr<MapMovieWriter> MakeMapMovieWriter(const QString& path);

// ---- Shared by the views that print, save and record pictures ----------------------------

// The largest side a saved or recorded picture may have (at most 1 GiB).
constexpr int kMaxOutputSide = 16384;

// True when a picture of width x height can be made within limit pixels a
// side; otherwise warns, naming the file and the size.
bool CheckOutputSize(const QString& path, int width, int height, int limit = kMaxOutputSide);
// The picture the options ask for, or a warning and a null image.
QImage MakeOutputBitmap(const QString& path, int width, int height);
// One page on the printer: page draws it with the page's size in device
// pixels; a printer that cannot start is named in a warning.
void PrintOnPrinter(QPrinter& printer, const std::function<void(QPainter&, const QSize&)>& page);
// The view's aspect as large as the page allows (nearest pixels).
QSize FitToPage(const QSize& page, const QSize& client);
// Writes the picture; on failure no file stays under the name and the
// warning names the path and the writer's error.
bool WriteOutputImage(const QString& path, const QByteArray& format, const QImage& image);
// The movie opened with the options' period, speed and size, or null: a
// period that is not positive is refused before a file is made, a format
// that cannot be set deletes the file (each with its warning).
std::unique_ptr<MapMovieWriter> OpenOutputMovie(const QString& path, const SaveMovieOptions& options);
// One frame of a picture whose top row is first; the stream takes its rows
// bottom-up. False when the write failed.
bool WriteTopDownFrame(MapMovieWriter& writer, const QImage& image, double julianDate);
// The frame count of an immediate recording: 0 (until stopped) when the
// duration is not positive.
int64_t ImmediateFrameCount(const SaveMovieOptions& options);
// The status text of an immediate recording after frame (1-based) of n.
std::string RecordingFrameText(int64_t frame, int64_t n);
// Runs frame once a frame period of wall-clock time until stop is set, the
// duration is over (negative: no limit) or frame returns false.
void RunRealTimeFrames(ViewEvent& stop, const SaveMovieOptions& options, const std::function<bool()>& frame);

// The print, save and record jobs of one view.
class MapOutputJobs {
public:
    explicit MapOutputJobs(ViewEvent& jobIdle) : jobIdle_(jobIdle) {}
    ~MapOutputJobs() { JoinAll(); }
    MapOutputJobs(const MapOutputJobs&) = delete;
    MapOutputJobs& operator=(const MapOutputJobs&) = delete;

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
