#pragma once

#include <cstdio>
#include <cstring>

namespace banksift::bench {

// A figure in KiB of this process's status ("VmHWM:", the peak resident memory, or "VmRSS:",
// today's); -1 where the system gives none. VmHWM counts this program alone, where a spawned
// child's ru_maxrss also counts its parent's memory.
inline long StatusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && std::sscanf(line + length, "%ld", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib;
}

inline long PeakResidentKiB() {
    return StatusKiB("VmHWM:");
}

} // namespace banksift::bench
