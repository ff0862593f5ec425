#pragma once

#include "scan/BankMap.h"
#include "scan/BankScan.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace banksift {

class LogFile;

// Several logs of one program, read as one report reads them: a bank is unused only when every
// log calls it unused by the bank rule, a byte is free only when its flag is zero in every log,
// and the longest log sets the length, a shorter log's missing bytes counting as never accessed.

// The banks of all the logs; empty maps when there are none.
BankMap CombineBanks(std::span<const BankMap> logs);

// The longest of the logs' lengths.
std::int64_t CombinedLength(std::span<const LogFile* const> logs) noexcept;

// A run of bytes by the offsets of its first and last byte, both included.
struct ByteRun {
    std::int64_t first = 0;
    std::int64_t last = 0;

    std::int64_t size() const noexcept { return last - first + 1; }
    friend bool operator==(const ByteRun&, const ByteRun&) = default;
};

// The runs of non-zero flags of the log within `within`, in order; bytes past its end count as
// zero. Throws ScanError when the log cannot be read.
std::vector<ByteRun> FindAccessedRuns(const LogFile& log, ByteRun within);

} // namespace banksift
