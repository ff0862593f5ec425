#pragma once

#include <cstdint>

namespace banksift {

// Logs longer than this are scanned by several workers; shorter ones on the calling thread, where
// starting threads and paging in their buffers would cost more than it saves.
inline constexpr std::int64_t ParallelScanAbove = std::int64_t{8} << 20;

// More workers than this only queue for the memory bus.
inline constexpr int MaxScanWorkers = 4;

// How many threads, the calling one included, scan a log of length bytes on this machine when it
// is in the system's cache.
int ScanWorkerCount(std::int64_t length) noexcept;

// A log whose first and last bytes, this many of each, are not in the system's cache is read from
// the disk by the calling thread alone: the disk sets the pace there, and the system reads ahead
// of one stream better than of several that take turns.
inline constexpr std::int64_t CacheProbeSize = 4096;

} // namespace banksift
