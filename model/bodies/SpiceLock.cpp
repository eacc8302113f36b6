#include "model/bodies/SpiceLock.h"

std::recursive_mutex& SpiceLock()
{
    // A function-local static: ready before any other static initialiser can
    // need it, and never destroyed before them.
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}
