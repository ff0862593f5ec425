/*
 * Counts the cores that the process's affinity allows, and falls back to the machine's count when
 * the system gives no usable answer.
 */
#include "scan/UsableCores.h"

#include <bit>
#include <cstdint>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace banksift {

int UsableCores() noexcept {
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // Each set bit is one allowed core: a mask of 0x0F gives 4.
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<std::uint64_t>(process));
#elif defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
#endif
    // Where the system cannot say, or has more cores than a set describes.
    const unsigned cores = std::thread::hardware_concurrency();
    // The standard lets hardware_concurrency return 0 when the count is unknown.
    return cores > 0 ? static_cast<int>(cores) : 1;
}

} // namespace banksift
