// The process's peak resident memory so far, for tests that bound what a flood may cost. The
// figure only grows: compare it before and after the flood.
#pragma once

#include <sys/resource.h>

inline long peakResidentMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // kilobytes on Linux
}
