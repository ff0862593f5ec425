#pragma once

#include <cstdint>

namespace banksift {

// Logs longer than this are scanned by several workers; shorter ones on the calling thread, where
// starting threads and paging in their buffers would cost more than it saves.
inline constexpr std::int64_t ParallelScanAbove = std::int64_t{8} << 20;

// More workers than this only queue for the memory bus.
inline constexpr int MaxScanWorkers = 4;

// How many threads, the calling one included, scan a log of length bytes on this machine.
int ScanWorkerCount(std::int64_t length) noexcept;

} // namespace banksift
