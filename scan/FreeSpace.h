#pragma once

#include "scan/BankScan.h"
#include "scan/FlagSource.h"
#include "scan/Rom.h"
#include "scan/RomReport.h"
#include "scan/RunRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// The smallest runs of free bytes the user may ask for, and the bank sizes runs are kept within.
inline constexpr std::array<std::int64_t, 5> FreeRunSizes = {16, 64, 256, 1024, 4096};
inline constexpr std::array<std::int64_t, 4> FreeBankSizes = {4096, 8192, 16384, 32768};
inline constexpr int DefaultFreeRunSize = 2;  // 256 bytes
inline constexpr int DefaultFreeBankSize = 0; // 4 KiB

// What the pass counts for each of its blocks, and what one of them takes to read again. Every
// bank size divides it, so no run crosses from one block into the next.
inline constexpr std::int64_t FreeBlockSize = std::int64_t{1} << 20;

// What the pass reads and counts at once, each piece at a multiple of it.
inline constexpr std::int64_t FreePieceSize = std::int64_t{256} << 10;

// Fills flags with the flags of a pass's piece from offset (FreePieceSize bytes, or the rest of the
// source); several workers call it at once, each for pieces of its own.
using PieceRead = std::function<void(std::int64_t offset, std::span<unsigned char> flags)>;

// Whether the 4 KiB bank of that index counts as used, for the free bytes said to lie in used
// banks. For several logs read as one, a bank is used when any log's bank rule says so: the rule
// over their ORed flags may say otherwise (one log's tail marker hides another's read).
using BankVerdict = std::function<bool(std::int64_t bank)>;

// The first run size whose runs a pass finds from whole 64-byte blocks of zeros alone.
inline constexpr int FirstLongFreeRunSize = 2;

// Fills piece (FreePieceSize bytes) with flags that a pass counting from run size
// FirstLongFreeRunSize counts as it counts the OR of logs (each FreePieceSize bytes) there, reading
// of the logs only what those counts depend on: the 64-byte blocks zero in every log that lie in
// three or more in a row, and the blocks next to them. Every such row holds one block of each
// three, so the others are read only next to one of those that is zero in every log, and each log
// only where the logs before it are zero. The blocks not read hold a non-zero flag.
void FillLongRunsOf(std::span<const std::span<const unsigned char>> logs,
                    std::span<unsigned char> piece) noexcept;

// Which runs are asked for: those of at least FreeRunSizes[size] bytes, split at every boundary of
// banks of FreeBankSizes[bank] bytes.
struct FreeSpaceChoice {
    int size = DefaultFreeRunSize;
    int bank = DefaultFreeBankSize;

    std::int64_t minSize() const noexcept {
        return FreeRunSizes.at(static_cast<std::size_t>(size));
    }
    std::int64_t bankSize() const noexcept {
        return FreeBankSizes.at(static_cast<std::size_t>(bank));
    }
    std::size_t slot() const noexcept {
        return static_cast<std::size_t>(bank) * FreeRunSizes.size() +
               static_cast<std::size_t>(size);
    }

    friend bool operator==(const FreeSpaceChoice&, const FreeSpaceChoice&) = default;
};

inline constexpr std::size_t FreeSpaceChoices = FreeRunSizes.size() * FreeBankSizes.size();

// A run of free bytes: offsets of its first and last flag.
struct FreeRun {
    std::int64_t first;
    std::int64_t last;
    RomBytes rom{}; // what the ROM holds there, when the runs are read with one

    std::int64_t size() const noexcept { return last - first + 1; }
    friend bool operator==(const FreeRun&, const FreeRun&) = default;
};

struct FreeSpaceTotals {
    std::int64_t runs = 0;
    std::int64_t bytes = 0;
    std::int64_t bytesInUsedBanks = 0; // in 4096-byte banks that the bank rule counts as used

    friend bool operator==(const FreeSpaceTotals&, const FreeSpaceTotals&) = default;
};

// What the free-space pass keeps of a log: for every block and every choice, how many runs it
// holds and how many bytes they cover; never a run itself. A block's runs are found again by
// reading it (ReadBlockRuns), after checking that the log has not changed.
class FreeSpaceIndex {
public:
    // Reads every flag of source, by several workers when it is long (as the bank scan does);
    // workers 0 chooses from the length and the cores. Counts the choices of run size fromSize
    // and longer, at least: runs of 256 bytes and more are found from whole blocks of zeros, at
    // little more than the cost of the read, the shorter ones byte by byte. Empty when progress
    // asked the pass to stop. Throws ScanError when the source cannot be read.
    // A read, when given, fills each piece in place of the source's own read (which may look at
    // the logs on the way); the runs are read again from the source. Runs also end at partEnd,
    // when it is above 0: the offset where a program's graphics start (a multiple of 4 KiB), so
    // that no run crosses from PRG into CHR. A verdict, when given, judges the banks in place of
    // the bank rule over the flags counted; a worker asks it for a piece's banks after its read.
    static std::optional<FreeSpaceIndex> Build(std::shared_ptr<const FlagSource> source,
                                               const ScanProgress& progress = {}, int workers = 0,
                                               int fromSize = 0, const PieceRead& read = {},
                                               std::int64_t partEnd = 0,
                                               const BankVerdict& used = {});

    const FlagSource& source() const noexcept { return *source_; }
    // Whether the pass counted the choice's runs; the counts of any other are zero.
    bool counts(FreeSpaceChoice choice) const noexcept { return choice.size >= countedFrom_; }
    std::int64_t partEnd() const noexcept { return partEnd_; }
    std::int64_t length() const noexcept { return source_->length(); }
    std::int64_t blocks() const noexcept { return static_cast<std::int64_t>(blocks_.size()); }

    const FreeSpaceTotals& totals(FreeSpaceChoice choice) const noexcept {
        return totals_.at(choice.slot());
    }
    std::int64_t runsIn(std::int64_t block, FreeSpaceChoice choice) const noexcept {
        return blocks_[static_cast<std::size_t>(block)].runs.at(choice.slot());
    }
    std::int64_t bytesIn(std::int64_t block, FreeSpaceChoice choice) const noexcept {
        return blocks_[static_cast<std::size_t>(block)].bytes.at(choice.slot());
    }

    // A block holds at most 61,696 runs of 16 bytes (241 in each 4 KiB bank).
    struct BlockCounts {
        std::array<std::uint16_t, FreeSpaceChoices> runs{};
        std::array<std::uint32_t, FreeSpaceChoices> bytes{};
    };

private:
    explicit FreeSpaceIndex(std::shared_ptr<const FlagSource> source);

    std::shared_ptr<const FlagSource> source_;
    std::int64_t partEnd_ = 0;
    std::vector<BlockCounts> blocks_;
    std::array<FreeSpaceTotals, FreeSpaceChoices> totals_{};
    int countedFrom_ = 0; // the smallest run size counted

    friend class FreeSpacePass;
};

// The runs of one block for one choice, in order, read again from the source. Throws ScanError
// when the log has changed since the index was made, or cannot be read.
std::vector<FreeRun> ReadBlockRuns(const FreeSpaceIndex& index, std::int64_t block,
                                   FreeSpaceChoice choice);

// The runs of one choice that the index counts, as a list: run r is found from the counts of the
// blocks before it and one read of its block. The last few blocks read are kept. Every member may
// be called from several threads at once.
class FreeSpaceRuns {
public:
    using BlockRuns = std::shared_ptr<const std::vector<FreeRun>>;

    // With a ROM, each run read says what the ROM holds there, and its line and CSV row give its
    // ROM offsets, and its part when the log is in parts.
    FreeSpaceRuns(std::shared_ptr<const FreeSpaceIndex> index, FreeSpaceChoice choice,
                  std::shared_ptr<const RomCheck> rom = nullptr);

    const FreeSpaceIndex& index() const noexcept { return *index_; }
    FreeSpaceChoice choice() const noexcept { return choice_; }
    std::int64_t count() const noexcept { return runsBefore_.back(); }
    const FreeSpaceTotals& totals() const noexcept { return index_->totals(choice_); }
    int offsetDigits() const noexcept { return offsetDigits_; }
    // The ROM used, or none.
    const RomCheck* rom() const noexcept { return rom_.get(); }

    // Runs in the blocks before block; block is at most the number of blocks.
    std::int64_t runsBefore(std::int64_t block) const noexcept {
        return runsBefore_[static_cast<std::size_t>(block)];
    }
    // The block that holds run r; r is below count().
    std::int64_t blockOf(std::int64_t r) const noexcept;
    // The block that holds offset.
    static std::int64_t BlockAt(std::int64_t offset) noexcept { return offset / FreeBlockSize; }

    // The runs of block, read when they are not kept; throws ScanError. Blocks on the disk.
    BlockRuns blockRuns(std::int64_t block) const;
    // The runs of block when they are kept, else nothing; never reads.
    BlockRuns keptBlockRuns(std::int64_t block) const;

    // Run r, read as blockRuns does.
    FreeRun run(std::int64_t r) const;

    // The first run that ends at or after offset, found in runs, the runs of offset's block;
    // count() when none does.
    std::int64_t runAtOrAfter(std::int64_t offset, const std::vector<FreeRun>& runs) const noexcept;

    // Free bytes in the runs of blocks fromBlock to toBlock, toBlock excluded; never reads.
    std::int64_t bytesInBlocks(std::int64_t fromBlock, std::int64_t toBlock) const noexcept;

    // The runs that start in the log's bytes from begin to end (end excluded) and the free bytes
    // that lie there, from the blocks' counts and, for a block that is not wholly inside, its runs
    // as runsOf gives them; none when runsOf gives none for such a block.
    std::optional<FreeSpaceTotals>
    totalsIn(std::int64_t begin, std::int64_t end,
             const std::function<BlockRuns(std::int64_t block)>& runsOf) const;

    // The run's line; its CSV row, without a line break; the CSV's first lines.
    void appendLine(std::string& text, const FreeRun& run) const;
    void appendCsvRow(std::string& text, const FreeRun& run) const;
    std::string csvHead(std::string_view logPath, std::string_view lineBreak) const;
    // The run as the record that its CSV row and JSON are written from, in these columns.
    RunRecord record(const FreeRun& run) const;
    const RunColumns& columns() const noexcept { return columns_; }

    // What the ROM holds at every run, from each block's runs read again with the ROM's bytes
    // (those kept are not read again); goOn is asked between blocks and stops the count (none)
    // when it says no. Only for runs with a ROM. Throws ScanError.
    std::optional<PaddingTotals>
    paddingTotals(const std::function<bool(std::int64_t blocksDone)>& goOn = {}) const;

    // The lines of runs first to last, both included, with lineBreak between two; goOn is asked
    // between blocks and stops the text (empty) when it says no. Throws ScanError.
    std::string text(std::int64_t first, std::int64_t last, std::string_view lineBreak,
                     const std::function<bool(std::int64_t runsDone)>& goOn = {}) const;
    // As text, as rows of CSV, each ended by lineBreak.
    std::string csvRows(std::int64_t first, std::int64_t last, std::string_view lineBreak,
                        const std::function<bool(std::int64_t runsDone)>& goOn = {}) const;

private:
    template <typename Write>
    std::string write(std::int64_t first, std::int64_t last, std::string_view lineBreak,
                      bool breakAfterLast, const std::function<bool(std::int64_t)>& goOn,
                      Write writeRun) const;

    static constexpr std::size_t KeptBlocks = 8;

    std::shared_ptr<const FreeSpaceIndex> index_;
    FreeSpaceChoice choice_;
    int offsetDigits_;
    std::shared_ptr<const RomCheck> rom_; // only one that has a ROM
    int romDigits_ = 0;
    RunColumns columns_;
    std::vector<std::int64_t> runsBefore_; // at the start of every block, then the total
    mutable std::mutex mutex_;             // guards kept_
    mutable std::vector<std::pair<std::int64_t, BlockRuns>> kept_; // the most recent last
};

} // namespace banksift
