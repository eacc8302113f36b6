// The movie module's one entry, found by name when the program first records
// or lists the encoders (MovieModule.h). Everything else the module needs
// from the program it takes from the program's own exported symbols.

#include "ui/video/AviMovieModule.h"

extern "C" __attribute__((visibility("default"))) const MovieModule* skyvane_movie_module()
{
    return &AviMovieModule();
}
