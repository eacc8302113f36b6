#pragma once
// What the world maps print, save and record with: the movie writer they
// hand frames to (the AVI writer, or what tests install), and the threads
// that run those jobs.
//
// Threads: a job runs on a std::jthread of its own; the view joins every
// job when it goes. The view's job-idle event is reset while any job runs,
// so its frame waits for them before it closes.

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class ViewEvent;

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
