#pragma once

#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "scan/FlagSource.h"
#include "scan/FreeSpace.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace banksift {

// Several logs of one program, read as one report reads them: a bank is unused only when every
// log calls it unused by the bank rule, a byte is free only when its flag is zero in every log,
// and the longest log sets the length, a shorter log's missing bytes counting as never accessed.

// The banks of all the logs; empty maps when there are none.
BankMap CombineBanks(std::span<const BankMap> logs);

// The flags of one log from its first flag, past a header it starts with. Throws ScanError when
// the log cannot be opened or its start read.
std::shared_ptr<const FlagSource> OpenLogFlags(const std::string& path);

// The flags of several logs as one: at each offset the OR of theirs, a log shorter than the
// longest reading as zero past its end.
class CombinedFlags final : public FlagSource {
public:
    // logs holds at least one source.
    explicit CombinedFlags(std::vector<std::shared_ptr<const FlagSource>> logs);

    std::int64_t length() const noexcept override { return length_; }
    // The logs' paths, joined by ", ".
    const std::string& path() const noexcept override { return path_; }
    void read(std::int64_t offset, std::span<unsigned char> buffer) const override;
    LogFile::DataRun findData(std::int64_t from) const noexcept override;
    void checkUnchanged() const override;
    void release() const noexcept override;

private:
    std::vector<std::shared_ptr<const FlagSource>> logs_;
    std::int64_t length_ = 0;
    std::string path_;
};

// The report of several logs: each log's banks, and the free space of them all.
struct LogsReport {
    std::vector<BankMap> banks; // in the order of the logs, each as its own scan makes it
    FreeSpaceIndex freeSpace;   // of the logs' flags read as one
};

// How ScanLogs reads its logs.
enum class LogsReading {
    // Into each worker's buffers: nothing of a log stays mapped or counts in resident memory.
    Buffers,
    // On views of the logs (see FileView), unmapped by several threads at the end. A used bank
    // then costs the bytes up to its first flag, and free space from the default run size reads
    // a log only where the logs before it leave zero blocks; but every page of every log is
    // mapped and unmapped, which costs more than copying it where page faults are dear (measured
    // in a virtual machine: the whole report took 1.4 times as long as with buffers). A log with
    // holes, or one the system maps no view of, makes the report read them all into buffers.
    Views,
};

// The report of the logs at paths, from one read of each: every worker takes a piece of the
// longest log's length, reads it from each log, decides that log's banks there, and counts free
// space in the OR of the pieces. Counts free space from run size fromSize as FreeSpaceIndex::Build
// does; empty when progress asked it to stop. Throws ScanError when a log cannot be opened or read,
// or shrinks while it is read.
std::optional<LogsReport> ScanLogs(const std::vector<std::string>& paths,
                                   const ScanProgress& progress = {},
                                   int fromSize = DefaultFreeRunSize, int workers = 0,
                                   LogsReading reading = LogsReading::Buffers);

// The report of several logs as one, before each log's own banks are known.
struct CombinedReport {
    BankMap banks;            // as CombineBanks makes them of every log's own banks
    FreeSpaceIndex freeSpace; // as ScanLogs counts it
};

// As ScanLogs, the logs' banks combined, from reads of each log only where the report depends on
// it: its banks where no log before it uses them, and, counting free space from the long runs,
// where the logs before it leave rows of zero blocks. The later logs of a program played for long
// then cost a small part of their pages. Throws ScanError as ScanLogs does.
std::optional<CombinedReport> ScanCombinedLogs(const std::vector<std::string>& paths,
                                               const ScanProgress& progress = {},
                                               int fromSize = DefaultFreeRunSize, int workers = 0);

// A run of bytes by the offsets of its first and last byte, both included.
struct ByteRun {
    std::int64_t first = 0;
    std::int64_t last = 0;

    std::int64_t size() const noexcept { return last - first + 1; }
    friend bool operator==(const ByteRun&, const ByteRun&) = default;
};

// The runs of non-zero flags of the log within `within`, in order; bytes past its end count as
// zero. Throws ScanError when the log cannot be read.
std::vector<ByteRun> FindAccessedRuns(const FlagSource& log, ByteRun within);

} // namespace banksift
