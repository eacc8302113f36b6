#pragma once
// The movie module's side (MovieModule.h): AviWriter on FFmpeg behind the
// program's interface, and what the linked FFmpeg can record. The module
// exports AviMovieModule() as its entry; programs that link this code
// themselves (tests, benchmarks) hand it to movie_module::UseLinked.

#include "ui/video/MovieModule.h"

const MovieModule& AviMovieModule();

// True when the linked libavcodec has the entry's encoder and the AVI muxer
// takes its codec.
bool EncoderAvailable(const AviCodecEntry& entry);
