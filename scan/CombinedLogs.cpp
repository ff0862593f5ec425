#include "scan/CombinedLogs.h"

#include "scan/AlignedBuffer.h"
#include "scan/FileView.h"
#include "scan/HelperThreads.h"
#include "scan/LogFile.h"
#include "scan/LogLayout.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>

namespace banksift {

namespace {

// This thread's scratch buffer of at least size bytes, kept for its next call. It starts on a
// page: the system copies out of its cache into such a buffer much faster.
std::span<unsigned char> Scratch(std::size_t size) {
    thread_local std::unique_ptr<AlignedBuffer> buffer;
    if (!buffer || buffer->size() < size)
        buffer = std::make_unique<AlignedBuffer>(size);
    return buffer->first(size);
}

} // namespace

BankMap CombineBanks(std::span<const BankMap> logs) {
    std::int64_t length = 0;
    for (const BankMap& log : logs)
        length = std::max(length, log.length());
    BankMap combined = BankMap::ForLog(length);
    // A shorter log reads as never accessed past its end, so its verdicts count as they stand.
    for (const BankMap& log : logs)
        combined.markUsed(log);
    // A bank unused in every log whose tail was read in any: its read bytes are all of theirs.
    std::vector<BankMap::TailRead> reads;
    for (const BankMap& log : logs)
        for (const BankMap::TailRead& read : log.tailReads())
            if (!combined.isUsed(read.bank))
                reads.push_back(read);
    std::sort(reads.begin(), reads.end(),
              [](const auto& a, const auto& b) { return a.bank < b.bank; });
    std::vector<BankMap::TailRead> merged;
    for (const BankMap::TailRead& read : reads) {
        if (!merged.empty() && merged.back().bank == read.bank) {
            merged.back().first = std::min(merged.back().first, read.first);
            merged.back().last = std::max(merged.back().last, read.last);
        } else {
            merged.push_back(read);
        }
    }
    combined.setTailReads(std::move(merged));
    return combined;
}

std::shared_ptr<const FlagSource> OpenLogFlags(const std::string& path) {
    const LogLayout layout = ReadLayout(LogFile(path));
    return std::make_shared<const LogFlags>(path, layout.flagsOffset);
}

CombinedFlags::CombinedFlags(std::vector<std::shared_ptr<const FlagSource>> logs)
    : logs_(std::move(logs)) {
    for (const auto& log : logs_) {
        length_ = std::max(length_, log->length());
        if (!path_.empty())
            path_ += ", ";
        path_ += log->path();
    }
}

void CombinedFlags::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    std::fill(buffer.begin(), buffer.end(), 0);
    const auto end = offset + static_cast<std::int64_t>(buffer.size());
    for (const auto& log : logs_) {
        const std::int64_t within = std::min(end, log->length()) - offset;
        if (within <= 0)
            continue;
        const std::span<unsigned char> scratch = Scratch(static_cast<std::size_t>(within));
        log->read(offset, scratch);
        OrFlags(buffer, scratch);
    }
}

// Holes are where every log has one; past the first byte that may hold data, all of the rest may.
LogFile::DataRun CombinedFlags::findData(std::int64_t from) const noexcept {
    std::int64_t begin = length_;
    for (const auto& log : logs_)
        if (from < log->length())
            begin = std::min(begin, std::min(log->findData(from).begin, log->length()));
    return {begin, length_};
}

void CombinedFlags::checkUnchanged() const {
    for (const auto& log : logs_)
        log->checkUnchanged();
}

void CombinedFlags::release() const noexcept {
    for (const auto& log : logs_)
        log->release();
}

namespace {

// One log of a report read in one pass, and what the pass decides of it.
struct PassLog {
    std::shared_ptr<const LogFlags> flags;
    std::int64_t flagsOffset = 0;
    bool holes = false;
    BankMap banks;
    std::vector<BankMap::TailRead> tailReads; // guarded by the pass's lock
    std::unique_ptr<const LogFile> file;      // open for its view, or for reads of its own
    std::unique_ptr<FileView> view;
    std::span<const unsigned char> viewed; // the flags on the view, when there is one

    // The flags from offset: on its own open file when it has one, which many small reads from
    // several workers then share without a lock.
    void read(std::int64_t offset, std::span<unsigned char> bytes) const {
        if (file && !holes)
            file->read(flagsOffset + offset, bytes);
        else
            ReadFlags(*flags, offset, bytes, holes);
    }
};

// Opens each log for reads of its own, but one written again since its layout was read.
void OpenAll(std::vector<PassLog>& logs) {
    for (PassLog& log : logs) {
        if (log.holes || log.flags->length() == 0)
            continue;
        log.file = std::make_unique<const LogFile>(log.flags->path());
        if (log.file->length() != log.flagsOffset + log.flags->length())
            log.file.reset();
    }
}

constexpr std::size_t PagesPerPiece = FreePieceSize / BankSize;
constexpr std::size_t BlocksPerPiece = FreePieceSize / 64;
static_assert(PagesPerPiece == 64 && BankSize / 64 == 64, "a word a piece, a word a page");

// Which 64-byte blocks of a piece may be zero in the flags read so far: bit b of word p for block
// b of 4 KiB page p. Never clear where the flags are zero.
using PieceBlocks = std::array<std::uint64_t, PagesPerPiece>;

// The bits of blocks moved by shift places towards the piece's start (shift > 0) or its end,
// the blocks past either end counting as not zero.
std::uint64_t Shifted(const PieceBlocks& blocks, std::size_t page, int shift) noexcept {
    const auto word = [&blocks](std::size_t at) {
        return at < PagesPerPiece ? blocks[at] : std::uint64_t{0};
    };
    if (shift > 0)
        return (word(page) >> shift) | (word(page + 1) << (64 - shift));
    return (word(page) << -shift) | (page > 0 ? word(page - 1) >> (64 + shift) : 0);
}

// The blocks of a row of three or more zero blocks, and the blocks next to such a row: what a
// count of runs of 256 bytes and more looks at.
PieceBlocks NearLongRows(const PieceBlocks& zeros) noexcept {
    PieceBlocks threes{};
    for (std::size_t page = 0; page < PagesPerPiece; ++page)
        threes[page] = zeros[page] & Shifted(zeros, page, 1) & Shifted(zeros, page, 2);
    // A block lies in such a row, or next to one, when a row starts from 3 blocks before it to
    // 1 after it.
    PieceBlocks near{};
    for (std::size_t page = 0; page < PagesPerPiece; ++page)
        near[page] = threes[page] | Shifted(threes, page, 1) | Shifted(threes, page, -1) |
                     Shifted(threes, page, -2) | Shifted(threes, page, -3);
    return near;
}

// Clears the bits of the whole blocks from `from` to `to` of piece that hold a flag.
void ClearSetBlocks(std::span<const unsigned char> piece, std::size_t from, std::size_t to,
                    PieceBlocks& zeros) noexcept {
    for (std::size_t block = from / 64; block < to / 64;) {
        std::uint64_t& word = zeros[block / 64];
        const std::size_t last = std::min(to / 64, (block / 64 + 1) * 64);
        if (word == 0) {
            block = last;
            continue;
        }
        if (block % 64 == 0 && last == block + 64) { // a whole page
            std::uint64_t page = 0;
            ZeroBlocks(piece.data() + block * 64, 64, &page);
            word &= page;
            block = last;
            continue;
        }
        std::uint64_t bits = word & (~std::uint64_t{0} << (block % 64));
        if (last % 64 != 0)
            bits &= ~(~std::uint64_t{0} << (last % 64));
        while (bits != 0) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            if (!IsBlockZero(piece.data() + (block / 64 * 64 + bit) * 64))
                word &= ~(std::uint64_t{1} << bit);
        }
        block = last;
    }
}

// Blocks between two runs that a read takes in one go though it need not: a call to the system
// costs about as much as copying 4 KiB (measured: 2 to 8 KiB read through cost the same).
constexpr std::size_t BlocksReadThrough = 64;

// Calls take(first, end) for each run of set bits in blocks, first to end excluded, joining runs
// that only a few clear bits part.
template <typename Take> void ForEachRun(const PieceBlocks& blocks, Take take) {
    // The first bit at or after from that is set, or clear; BlocksPerPiece when there is none.
    const auto find = [&blocks](std::size_t from, bool set) {
        while (from < BlocksPerPiece) {
            std::uint64_t word = blocks[from / 64];
            if (!set)
                word = ~word;
            word &= ~std::uint64_t{0} << (from % 64);
            if (word != 0)
                return from / 64 * 64 + static_cast<std::size_t>(std::countr_zero(word));
            from = (from / 64 + 1) * 64;
        }
        return BlocksPerPiece;
    };
    for (std::size_t first = find(0, true); first < BlocksPerPiece;) {
        std::size_t end = find(first, false);
        for (std::size_t next = find(end, true);
             next < BlocksPerPiece && next - end <= BlocksReadThrough; next = find(end, true))
            end = find(next, false);
        take(first, end);
        first = find(end, true);
    }
}

// Views of every log, when each has one; a log with holes would fault its holes' pages in.
bool ViewAll(std::vector<PassLog>& logs) {
    for (PassLog& log : logs) {
        if (log.holes)
            return false;
        if (log.flags->length() == 0)
            continue;
        log.file = std::make_unique<const LogFile>(log.flags->path());
        if (log.file->length() != log.flagsOffset + log.flags->length())
            return false; // written again since its layout was read
        log.view = std::make_unique<FileView>(*log.file);
        if (log.view->empty())
            return false;
        log.viewed = log.view->bytes().subspan(static_cast<std::size_t>(log.flagsOffset));
    }
    return true;
}

// Unmaps what the views mapped, each of threads a part of every log: unmapping 4 GiB takes one
// thread longer than reading it took all of them.
void DropViews(const std::vector<PassLog>& logs, int threads) {
    const auto drop = [&logs, threads](int part) {
        for (const PassLog& log : logs) {
            if (!log.view)
                continue;
            const std::span<const unsigned char> bytes = log.view->bytes();
            const std::size_t share = bytes.size() / static_cast<std::size_t>(threads) + 1;
            const std::size_t from = std::min(bytes.size(), share * static_cast<std::size_t>(part));
            log.view->drop(bytes.subspan(from, std::min(share, bytes.size() - from)));
        }
    };
    // What no helper drops goes with the views.
    HelperThreads helpers;
    helpers.start(threads - 1, [&drop](int helper) { drop(helper + 1); });
    drop(0);
}

// A log that is shorter now than when it was viewed, or the first one.
const std::string& ShrunkLog(const std::vector<PassLog>& logs) {
    for (const PassLog& log : logs)
        if (log.file && log.file->stamp().length < log.file->length())
            return log.flags->path();
    return logs.front().flags->path();
}

} // namespace

namespace {

// How a pass over several logs reads them: as LogsReading says, or only what the combined report
// needs, leaving each log's banks decided only where no log before it uses them.
enum class PassWay { Buffers, Views, Needed };

std::optional<LogsReport> ReadLogsOnce(const std::vector<std::string>& paths,
                                       const ScanProgress& progress, int fromSize, int workers,
                                       PassWay way) {
    static_assert(FreePieceSize % (BankSize * BankMap::BanksPerWord) == 0,
                  "each piece's verdicts fill whole words of a map, so workers never share one");
    std::vector<PassLog> logs;
    std::vector<std::shared_ptr<const FlagSource>> sources;
    logs.reserve(paths.size());
    for (const std::string& path : paths) {
        const LogLayout layout = ReadLayout(LogFile(path));
        PassLog& log = logs.emplace_back();
        log.flags = std::make_shared<const LogFlags>(path, layout.flagsOffset);
        log.flagsOffset = layout.flagsOffset;
        const LogFile::DataRun data = log.flags->findData(0);
        log.holes = data.begin > 0 || data.end < log.flags->length();
        log.banks = BankMap::ForLog(log.flags->length());
        log.banks.setLayout(layout);
        sources.push_back(log.flags);
    }
    std::mutex mutex;
    const auto keep = [&mutex](PassLog& log, const std::vector<BankMap::TailRead>& found) {
        if (found.empty())
            return;
        const std::lock_guard lock(mutex);
        log.tailReads.insert(log.tailReads.end(), found.begin(), found.end());
    };
    // Each worker reads a log's piece into its scratch buffer, but the first that reaches the
    // piece's end, read in place; the piece holds the OR of them all.
    const PieceRead read = [&logs, &keep](std::int64_t offset, std::span<unsigned char> piece) {
        thread_local std::vector<BankMap::TailRead> found;
        const auto end = offset + static_cast<std::int64_t>(piece.size());
        bool filled = false;
        for (PassLog& log : logs) {
            const std::int64_t within = std::min(end, log.flags->length()) - offset;
            if (within <= 0)
                continue;
            const bool inPlace = !filled && within == end - offset;
            const std::span<unsigned char> bytes =
                inPlace ? piece : Scratch(static_cast<std::size_t>(within));
            ReadFlags(*log.flags, offset, bytes, log.holes);
            found.clear();
            DecideBanks(bytes, offset / BankSize, log.banks, found);
            keep(log, found);
            if (!inPlace) {
                if (!filled)
                    std::fill(piece.begin(), piece.end(), 0);
                OrFlags(piece, bytes);
            }
            filled = true;
        }
        if (!filled)
            std::fill(piece.begin(), piece.end(), 0);
    };
    // On views nothing is copied: each log's banks are decided on its own bytes, and the piece is
    // filled from the views, a whole piece counted from the long runs reading only what they need.
    const bool longOnly = fromSize >= FirstLongFreeRunSize;
    const PieceRead viewedRead = [&logs, &keep, longOnly](std::int64_t offset,
                                                          std::span<unsigned char> piece) {
        thread_local std::vector<std::vector<BankMap::TailRead>> found;
        thread_local std::vector<std::span<const unsigned char>> pieces;
        // Room made before the views are read: a read cut short leaves without unwinding.
        found.resize(logs.size());
        for (auto& tailReads : found) {
            tailReads.clear();
            tailReads.reserve(FreePieceSize / BankSize);
        }
        pieces.clear();
        pieces.reserve(logs.size());
        auto visit = [&] {
            bool whole = longOnly && piece.size() == static_cast<std::size_t>(FreePieceSize);
            for (std::size_t i = 0; i < logs.size(); ++i) {
                const std::int64_t within =
                    std::min(offset + static_cast<std::int64_t>(piece.size()),
                             logs[i].flags->length()) -
                    offset;
                if (within <= 0)
                    continue;
                const auto bytes = logs[i].viewed.subspan(static_cast<std::size_t>(offset),
                                                          static_cast<std::size_t>(within));
                DecideBanks(bytes, offset / BankSize, logs[i].banks, found[i]);
                whole = whole && bytes.size() == piece.size();
                pieces.push_back(bytes);
            }
            if (whole && !pieces.empty()) {
                FillLongRunsOf(pieces, piece);
                return;
            }
            std::fill(piece.begin(), piece.end(), 0);
            for (const auto& bytes : pieces)
                OrFlags(piece, bytes);
        };
        if (!ReadViewed(visit))
            throw ScanError::Shrunk(ShrunkLog(logs));
        for (std::size_t i = 0; i < logs.size(); ++i)
            keep(logs[i], found[i]);
    };
    // Each log is read only where the combined report depends on its flags: its banks where no
    // log before it uses them, and the 64-byte blocks that lie in a row of three zero blocks of
    // the flags read so far, or next to one (a count from the long runs looks at no others).
    // A block not read keeps what the logs before gave it: a row of zero blocks that holds one
    // is short, since the blocks around it held flags then, so no long run is made up; and the
    // blocks near any later long row were read in every log.
    const PieceRead neededRead = [&logs, &keep, longOnly](std::int64_t offset,
                                                          std::span<unsigned char> piece) {
        thread_local std::vector<BankMap::TailRead> found;
        PieceBlocks zeros;
        zeros.fill(~std::uint64_t{0});
        const std::size_t size = piece.size();
        const auto end = offset + static_cast<std::int64_t>(size);
        const auto word = static_cast<std::size_t>(offset / BankSize / BankMap::BanksPerWord);
        std::uint64_t used = 0; // the piece's banks that a log read so far uses
        bool filled = false;
        for (PassLog& log : logs) {
            const std::int64_t within = std::min(end, log.flags->length()) - offset;
            if (within <= 0)
                continue;
            const auto pages = static_cast<std::size_t>((within + BankSize - 1) / BankSize);
            // Every page of the first log; then the banks that no log before uses, and the
            // blocks near long rows of zero blocks.
            std::uint64_t banks =
                pages >= PagesPerPiece ? ~std::uint64_t{0} : (std::uint64_t{1} << pages) - 1;
            PieceBlocks need{};
            if (filled) {
                banks &= ~used;
                if (longOnly)
                    need = NearLongRows(zeros);
                else
                    need.fill(~std::uint64_t{0});
            }
            // Nothing past the log's end, whose flags read as zero.
            const auto blocks = static_cast<std::size_t>((within + 63) / 64);
            for (std::size_t page = 0; page < PagesPerPiece; ++page) {
                if ((banks >> page & 1) != 0)
                    need[page] = ~std::uint64_t{0};
                if (blocks < (page + 1) * 64)
                    need[page] &=
                        blocks <= page * 64 ? 0 : ~(~std::uint64_t{0} << (blocks - page * 64));
            }
            // The first log is read in place, the others beside it and ORed into it.
            if (!filled && within < static_cast<std::int64_t>(size))
                std::fill(piece.begin(), piece.end(), 0);
            const std::span<unsigned char> bytes = filled ? Scratch(size) : piece;
            ForEachRun(need, [&](std::size_t first, std::size_t last) {
                const std::size_t from = first * 64;
                const std::size_t to = std::min(last * 64, static_cast<std::size_t>(within));
                const std::span<unsigned char> part = bytes.subspan(from, to - from);
                log.read(offset + static_cast<std::int64_t>(from), part);
                if (filled)
                    OrFlags(piece.subspan(from, to - from), part);
                ClearSetBlocks(piece, from, to, zeros);
            });
            found.clear();
            for (std::uint64_t left = banks; left != 0;) {
                const auto first = static_cast<std::size_t>(std::countr_zero(left));
                const auto count = static_cast<std::size_t>(std::countr_one(left >> first));
                const std::size_t from = first * BankSize;
                const std::size_t to =
                    std::min((first + count) * BankSize, static_cast<std::size_t>(within));
                DecideBanks(bytes.subspan(from, to - from),
                            offset / BankSize + static_cast<std::int64_t>(first), log.banks, found);
                left = first + count >= 64 ? 0 : left & (~std::uint64_t{0} << (first + count));
            }
            keep(log, found);
            if (word < log.banks.words().size())
                used |= log.banks.words()[word];
            filled = true;
        }
        if (!filled)
            std::fill(piece.begin(), piece.end(), 0);
    };
    if (way == PassWay::Needed)
        OpenAll(logs);
    const bool viewed = way == PassWay::Views && !logs.empty() && ViewAll(logs);
    // Free bytes lie in a used bank when any log's rule says so, as the combined banks say, not
    // as the rule over the piece counted says. The worker asking has just decided the piece's
    // banks in every log.
    const BankVerdict used = [&logs](std::int64_t bank) {
        return std::any_of(logs.begin(), logs.end(), [bank](const PassLog& log) {
            return bank < log.banks.size() && log.banks.isUsed(bank);
        });
    };
    std::optional<FreeSpaceIndex> freeSpace = FreeSpaceIndex::Build(
        std::make_shared<const CombinedFlags>(std::move(sources)), progress, workers, fromSize,
        way == PassWay::Needed ? neededRead
        : viewed               ? viewedRead
                               : read,
        0, used);
    if (!freeSpace)
        return std::nullopt;
    if (viewed)
        DropViews(logs, workers > 0 ? workers : ScanWorkerCount(freeSpace->length()));
    // A view reads zeros where its file shrank within its last page.
    if (viewed)
        for (const PassLog& log : logs)
            if (log.file && log.file->stamp().length < log.file->length())
                throw ScanError::Shrunk(log.flags->path());
    std::vector<BankMap> banks;
    banks.reserve(logs.size());
    for (PassLog& log : logs) {
        log.banks.setTailReads(std::move(log.tailReads));
        banks.push_back(std::move(log.banks));
    }
    return LogsReport{std::move(banks), std::move(*freeSpace)};
}

} // namespace

std::optional<LogsReport> ScanLogs(const std::vector<std::string>& paths,
                                   const ScanProgress& progress, int fromSize, int workers,
                                   LogsReading reading) {
    return ReadLogsOnce(paths, progress, fromSize, workers,
                        reading == LogsReading::Views ? PassWay::Views : PassWay::Buffers);
}

std::optional<CombinedReport> ScanCombinedLogs(const std::vector<std::string>& paths,
                                               const ScanProgress& progress, int fromSize,
                                               int workers) {
    std::optional<LogsReport> report =
        ReadLogsOnce(paths, progress, fromSize, workers, PassWay::Needed);
    if (!report)
        return std::nullopt;
    // A bank unused in every log was decided in each, its tail reads too; any other is used in
    // a log that decided it.
    return CombinedReport{CombineBanks(report->banks), std::move(report->freeSpace)};
}

std::vector<ByteRun> FindAccessedRuns(const FlagSource& log, ByteRun within) {
    std::vector<ByteRun> runs;
    const std::int64_t end = std::min(within.last + 1, log.length());
    if (within.first >= end)
        return runs;
    const auto chunk = static_cast<std::int64_t>(ReadChunkSize);
    const AlignedBuffer buffer(static_cast<std::size_t>(std::min(chunk, end - within.first)));
    for (std::int64_t at = within.first; at < end;) {
        const auto size = static_cast<std::size_t>(std::min(chunk, end - at));
        log.read(at, buffer.first(size));
        const unsigned char* const begin = buffer.data();
        const unsigned char* const stop = begin + size;
        const auto isSet = [](unsigned char flag) { return flag != 0; };
        for (const unsigned char* from = std::find_if(begin, stop, isSet); from != stop;) {
            const unsigned char* to = std::find(from, stop, 0);
            const ByteRun run{at + (from - begin), at + (to - begin) - 1};
            // A run that goes on from the chunk before is one run.
            if (!runs.empty() && runs.back().last + 1 == run.first)
                runs.back().last = run.last;
            else
                runs.push_back(run);
            from = std::find_if(to, stop, isSet);
        }
        at += static_cast<std::int64_t>(size);
    }
    return runs;
}

} // namespace banksift
