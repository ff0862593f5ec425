#pragma once

#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "scan/HelperThreads.h"
#include "scan/LogFile.h"
#include "scan/LogLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace banksift {

class AlignedBuffer;

// Logs longer than this are scanned by several workers; shorter ones on the calling thread, where
// starting and joining threads would cost more than it saves (measured in fresh processes).
inline constexpr std::int64_t ParallelScanAbove = std::int64_t{32} << 20;

// Each worker past the first pays for its start and join with at least this much of the log.
inline constexpr std::int64_t BytesPerScanWorker = std::int64_t{16} << 20;

// On a view of the log a worker copies nothing and faults in no buffer: half as much pays for it.
inline constexpr std::int64_t BytesPerViewedWorker = std::int64_t{8} << 20;

// Eight workers still read the cache faster than four; more only queue for the memory bus.
inline constexpr int MaxScanWorkers = 8;

// What a worker takes at a time and what progress is told about: whole words of the bank map.
inline constexpr std::int64_t StretchSize = static_cast<std::int64_t>(ReadChunkSize);

// What a worker reads and decides at once: small enough to stay in a core's L2 cache.
inline constexpr std::size_t PieceSize = std::size_t{256} << 10;

// Decides the banks held in bytes; firstBank is the index of the first of them. The unused banks
// whose tails were read are added to tailReads.
void DecideBanks(std::span<const unsigned char> bytes, std::int64_t firstBank, BankMap& banks,
                 std::vector<BankMap::TailRead>& tailReads);

// Whether the 64 bytes from block are all zero.
bool IsBlockZero(const unsigned char* block) noexcept;

// Bit b of words[w] set where 64-byte block w * 64 + b of the first blocks from bytes is all zero;
// one word for each 4 KiB bank.
void ZeroBlocks(const unsigned char* bytes, std::size_t blocks, std::uint64_t* words) noexcept;

// How many threads, the calling one included, scan a log of length bytes when it is in the
// system's cache.
int ScanWorkerCount(std::int64_t length, std::int64_t bytesPerWorker = BytesPerScanWorker) noexcept;

// A log whose first and last bytes, this many of each, are not in the system's cache is read from
// the disk by the calling thread alone: the disk sets the pace there, and the system reads ahead
// of one stream better than of several that take turns.
inline constexpr std::int64_t CacheProbeSize = 4096;

// The calls a scan makes to the system, each defaulting to the real one, so that a test can make
// a read fail or wait, refuse a thread or a buffer, or report holes of its choosing.
struct ScanSeams {
    // Fills buffer from offset, as LogFile::read.
    std::function<void(const LogFile& file, std::int64_t offset, std::span<unsigned char> buffer)>
        read;
    // As LogFile::findData.
    std::function<LogFile::DataRun(const LogFile& file, std::int64_t from)> findData;
    // Starts a helper; none: StartThread.
    ThreadStart startWorker;
    // A worker's buffer, called on that worker's thread; throws std::bad_alloc when refused.
    std::function<std::unique_ptr<AlignedBuffer>(std::size_t size)> getBuffer;
    // Threads to scan with, the calling one included; 0 chooses from the log and the cores.
    int workers = 0;
    // For a process that ends soon after the scan: workers that share a cached log decide it on
    // a view of it (see FileView), left for the exit to drop. Elsewhere unmapping the view would
    // cost what it saves, and the log's pages would count in the process's resident size.
    bool viewLeftToExit = false;
};

// As ScanBanks, on an open log whose flags start where layout says. Throws ScanError when the log
// cannot be read, std::bad_alloc when the calling thread alone cannot get the memory to scan.
std::optional<BankMap> ScanLog(const LogFile& file, const LogLayout& layout,
                               const ScanProgress& progress, const ScanSeams& seams);

// As ScanBanks, on an open log, its layout read from its first bytes. Throws ScanError when the log
// cannot be read, std::bad_alloc when the calling thread alone cannot get the memory to scan.
std::optional<BankMap> ScanLog(const LogFile& file, const ScanProgress& progress,
                               const ScanSeams& seams);

} // namespace banksift
