#pragma once
// The process's resident memory, as the system counts it, and what of it the heaps use.
#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace quorvel::bench {

// What the C library's heaps hold for the program, in all its arenas.
inline double in_use_mb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

inline double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace quorvel::bench
