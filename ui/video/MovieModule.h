#pragma once
// Movies are written by a module of their own beside the program (kModuleFile),
// so that FFmpeg and the libraries it pulls in load with the first recording
// or compressor choice, not with the program. The program sees the module
// through MovieModule: the writer of one file and what the linked encoders
// can record. A module that is missing or does not load is named in an error
// and nothing is written. Plain C++ (no Qt, no FFmpeg).
//
// Threads: any. The module is loaded once under a lock and kept for the
// program's life; a failure is tried again on the next use.

#include "ui/video/AviCodecTable.h"

#include <cstdint>
#include <memory>
#include <string>

// One movie file, frame by frame (AviWriter is the module's). Frames are the
// caller's bottom-up rows; failures are reported to the message log naming
// the file. One writer is used by one thread.
class MovieFileWriter {
public:
    virtual ~MovieFileWriter() = default;
    virtual bool Open(int framePeriodMs, int acceleration) = 0;
    virtual bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) = 0;
    virtual bool WriteFrame(const void* bytes, int64_t byteCount) = 0;
    virtual void Close() = 0;
};

// What the module offers; one instance for the module's life.
class MovieModule {
public:
    // A writer that records with a copy of the application's options taken
    // at Open.
    virtual std::unique_ptr<MovieFileWriter> CreateWriter(const std::string& path) const = 0;
    // True when the linked libavcodec has the entry's encoder and the AVI
    // muxer takes its codec.
    virtual bool CodecAvailable(const AviCodecEntry& entry) const = 0;
    // libavcodec's descriptive name of the entry's encoder (its encoder name
    // when it has none).
    virtual std::string CodecLongName(const AviCodecEntry& entry) const = 0;

protected:
    ~MovieModule() = default;
};

namespace movie_module {

inline constexpr const char* kModuleFile = "skyvane_movie.so";
// The one function the module exports: its MovieModule.
inline constexpr const char* kEntrySymbol = "skyvane_movie_module";
using EntryFunction = const MovieModule* (*)();

// Loads the module at that path and asks it for its MovieModule; null, with
// the loader's reason in error, when that fails.
const MovieModule* Load(const std::string& path, std::string* error);

// Where the program looks for it: its own folder, in the build as installed.
std::string ModulePath();

// The module in use: one a program linked in itself (UseLinked), else the one
// beside the program, loaded on first use. Null when it does not load, after
// an error naming it.
const MovieModule* Get();

// For programs that link the module's code themselves (tests, benchmarks):
// Get answers this one and loads nothing. Null goes back to loading.
void UseLinked(const MovieModule* module);

} // namespace movie_module
